// Windows quibbits end to end through the window: the maker's web server
// serves the Windows demo installers, Zendrel runs them, the quibbit and its
// uninstaller through the real Wine, and the running watch sees the quibbit's
// window on the X server of $DISPLAY.
#include "DemoServerWindowTest.h"
#include "Periods.h"
#include "catalogue/FileCrc32.h"
#include "platform/Wine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

using namespace windowtest;
using testsupport::Periods;

namespace {

QString FileCrc(const QString& path)
{
    std::uint32_t crc = 0;
    return FileCrc32(path, crc) == 0 ? Crc32Text(crc) : QString();
}

const QString kWindowsSite = QStringLiteral(ZENDREL_WINDOWS_SITE_DIR);
const QString kWineHome = QStringLiteral(ZENDREL_TEST_WINE_HOME);
constexpr int kWineMs = 120000; // a first prefix takes up to a minute

class WineWindowTest : public InstallTest {
protected:
    void SetUp() override
    {
        InstallTest::SetUp();
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server for the quibbits' windows (scripts/test runs one)";
        if (!platform::FindWine())
            GTEST_SKIP()
                << "no wine on PATH: install wine, wine64 and wine32:i386 (scripts/test does)";
        // The run's one prefix, shared with the other Wine tests (its lock
        // too), unless a test makes its own.
        QDir().mkpath(kWineHome);
        if (SharedPrefix()) {
            for (const QString& name : {QStringLiteral("wine"), QStringLiteral("wine.lock")})
                ASSERT_TRUE(QFile::link(kWineHome + u'/' + name, ProgramFile(name)));
        }
        // The Windows demo site as the maker's: its catalogue and installers.
        ASSERT_TRUE(QDir(site_.Path()).mkpath(QStringLiteral("appdata")));
        ASSERT_TRUE(QDir(site_.Path()).mkpath(QStringLiteral("download")));
        site_.Write(
            kListPath.mid(1),
            testsupport::ReadFile(kWindowsSite + QStringLiteral("/appdata/windows.gnames.txt")));
        for (const QString& setup :
             QDir(kWindowsSite + QStringLiteral("/download")).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(kWindowsSite + QStringLiteral("/download/") + setup,
                                    site_.File(QStringLiteral("download/") + setup)));
    }
    void TearDown() override
    {
        started_.EndAll();
        InstallTest::TearDown();
    }
    virtual bool SharedPrefix() const { return true; }
    QString ExePath(const CatalogueEntry& entry) const
    {
        return InstallDir() + u'/' + entry.title + u'/' + entry.exeName;
    }
    bool InstallThroughWindow(const CatalogueEntry& entry)
    {
        Click(ControlId::kGetMoreTab);
        if (!SelectRow(entry.gameName))
            return false;
        Click(ControlId::kInstallButton);
        return WaitFor([&] { return Shown(ControlId::kLaunchButton); }, kWineMs);
    }
    CZendrelDlg& OpenOnSite()
    {
        server_.emplace(site_.Path());
        EXPECT_TRUE(server_->IsRunning());
        UseServer(server_->BaseUrl());
        Services().quibbitStarter = started_.Starter();
        CZendrelDlg& window = OpenRefreshed();
        window.activateWindow();
        return window;
    }
    CatalogueEntry Entry(const QString& game)
    {
        EntrySequence entries;
        LoadListFile(site_.File(kListPath.mid(1)), entries);
        for (const CatalogueEntry& e : entries)
            if (e.gameName == game)
                return e;
        return {};
    }
    QString Status(const CatalogueEntry& entry)
    {
        const int row = Window().ListModel().FindRow(entry.gameName, entry.site);
        return row < 0 ? QString() : Column(2)[row];
    }
    bool Installed(const CatalogueEntry& entry)
    {
        for (const CatalogueEntry& e : Window().Catalogue())
            if (e.SameQuibbit(entry.gameName, entry.site))
                return e.installed;
        return false;
    }

    testsupport::TempFolder site_;
    std::optional<testsupport::ServerProcess> server_;
    StartedPrograms started_;
};

TEST_F(WineWindowTest, InstallLaunchRunningAndUninstallOfWindowsQuibbits)
{
    CZendrelDlg& window = OpenOnSite();
    // Backgammon is a 32-bit quibbit, Reversi a 64-bit one; both installers
    // are 32-bit Windows programs.
    for (const QString& game : {QStringLiteral("Backgammon"), QStringLiteral("Reversi")}) {
        SCOPED_TRACE(game.toStdString());
        const CatalogueEntry entry = Entry(game);
        ASSERT_FALSE(entry.title.isEmpty());
        ASSERT_TRUE(InstallThroughWindow(entry)) << InfoText().toStdString();
        EXPECT_EQ(FileCrc(ExePath(entry)), entry.checksum);

        // Made outdated, it offers Update, which runs the installer over it.
        {
            QFile exe(ExePath(entry));
            ASSERT_TRUE(exe.open(QIODevice::Append));
            exe.write("outdated");
        }
        window.RescanInstalled();
        Click(ControlId::kInstalledTab);
        EXPECT_TRUE(WaitFor([&] { return Status(entry) == u"Update"; }, 10000));
        ASSERT_TRUE(SelectRow(entry.gameName));
        ASSERT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Update"));
        Click(ControlId::kInstallButton);
        EXPECT_TRUE(WaitFor([&] { return FileCrc(ExePath(entry)) == entry.checksum; }, kWineMs))
            << InfoText().toStdString();
        EXPECT_TRUE(
            WaitFor([&] { return Shown(ControlId::kLaunchButton) && Status(entry) != u"Update"; },
                    kWineMs));

        // Launched, it shows "Running" while its window is open.
        Click(ControlId::kInstalledTab);
        ASSERT_TRUE(SelectRow(entry.gameName));
        Click(ControlId::kLaunchButton);
        EXPECT_TRUE(WaitFor([&] { return Status(entry) == u"Running"; }, 60000))
            << InfoText().toStdString();
        ASSERT_TRUE(started_.EndLast());
        EXPECT_TRUE(WaitFor([&] { return Status(entry) != u"Running"; }, 30000));

        // Its Windows uninstaller, from the list's menu, removes it.
        ASSERT_TRUE(SelectRow(entry.gameName));
        WhenMenuOpens(&window, [](QMenu* menu) {
            EXPECT_TRUE(PressAccessibly(menu, QStringLiteral("Uninstall")));
        });
        ASSERT_TRUE(RightClickRow(entry.gameName));
        EXPECT_TRUE(WaitFor([&] { return !Installed(entry); }, 60000)) << InfoText().toStdString();
        EXPECT_FALSE(QFileInfo::exists(ExePath(entry)));
    }
}

// A program folder without a prefix: the first install makes it, which takes
// far longer than the install time-out, and still no time-out is seen.
class FirstPrefixTest : public WineWindowTest {
protected:
    bool SharedPrefix() const override { return false; }
};

TEST_F(FirstPrefixTest, MakingThePrefixIsNotCountedAsTheInstallTakingTooLong)
{
    qputenv("ZENDREL_PERIODS", Periods({{"stall", 600}, {TimerId::kInstallTimeoutTimer, 3000}}));
    CZendrelDlg& window = OpenOnSite();
    (void)window;
    const CatalogueEntry entry = Entry(QStringLiteral("Backgammon"));
    ASSERT_FALSE(QFileInfo::exists(ProgramFile(QStringLiteral("wine"))));
    QStringList texts;
    QElapsedTimer clock;
    clock.start();
    Click(ControlId::kGetMoreTab);
    ASSERT_TRUE(SelectRow(entry.gameName));
    Click(ControlId::kInstallButton);
    EXPECT_TRUE(WaitFor(
        [&] {
            if (texts.isEmpty() || texts.back() != InfoText())
                texts << InfoText();
            return Shown(ControlId::kLaunchButton);
        },
        kWineMs))
        << texts.join(u'|').toStdString();
    std::printf("first install with a new prefix: %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_GT(clock.elapsed(), 3000) << "the prefix took longer than the time-out";
    EXPECT_TRUE(QFileInfo::exists(ProgramFile(QStringLiteral("wine/system.reg"))));
    EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("Preparing Wine")))
        << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.join(u'|').contains(QStringLiteral("timed out")))
        << texts.join(u'|').toStdString();
    EXPECT_EQ(FileCrc(ExePath(entry)), entry.checksum);
}

} // namespace
