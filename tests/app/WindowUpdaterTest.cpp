// The self-update check at start, against the real web server.
#include "DemoServerWindowTest.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QDir>

using namespace windowtest;

namespace {

const QString kVersionPath = QStringLiteral("/downloadverfiles/zendrelmainapp.txt");
const QString kSetupPath = QStringLiteral("/download/DIREDURORAZIvazu.exe");

QWidget* QuestionWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == QStringLiteral("updater-question"))
            return window;
    return nullptr;
}

class UpdaterStartTest : public InstallTest {
protected:
    void SetUp() override
    {
        InstallTest::SetUp();
        // One check runs at a time: the last test's ends at once.
        qputenv("ZENDREL_PERIODS", "stall=600,updatestatus=0");
    }
};

TEST_F(UpdaterStartTest, SameVersionStartsQuietlyAndRemovesALeftoverSetup)
{
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    UseServer(server.BaseUrl());
    testsupport::WriteFile(ProgramFile(QStringLiteral("Setup.exe")), "left from an update");
    CZendrelDlg& window = OpenRefreshed(kOldList);
    EXPECT_FALSE(QFile::exists(ProgramFile(QStringLiteral("Setup.exe"))));
    ASSERT_TRUE(WaitFor([&] { return server.Hits(kVersionPath) == 1; }));
    // The answer "3.3" is the program's own version: nothing is asked.
    QTest::qWait(300);
    EXPECT_EQ(QuestionWindow(), nullptr);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(UpdaterStartTest, DifferentVersionAsksOverTheMainWindow)
{
    testsupport::TempFolder site;
    ASSERT_TRUE(QDir().mkpath(site.File(QStringLiteral("downloadverfiles"))));
    site.Write(kVersionPath.mid(1), "3.4\n");
    testsupport::ServerProcess server(site.Path());
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    UseServer(server.BaseUrl());
    // The question runs its own loop: it is answered from inside it.
    updatertest::WindowDriver driver(updatertest::Answer::No);
    CZendrelDlg& window = Open(kOldList);
    ASSERT_TRUE(WaitFor([&] { return !driver.Result().question.isEmpty(); }));
    EXPECT_EQ(driver.Result().questionOwner, &window);
    EXPECT_EQ(
        driver.Result().question,
        QStringLiteral("A new version of Zendrel was found. Do you want to download it now?"));
    ASSERT_TRUE(WaitFor([] { return QuestionWindow() == nullptr; }));
    EXPECT_EQ(server.Hits(kSetupPath), 0);
    EXPECT_TRUE(window.isVisible());
}

} // namespace
