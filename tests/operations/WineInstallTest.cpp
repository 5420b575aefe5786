// A Windows installer downloaded from the test server and started by the
// install worker through the real Wine: it gets the install folder in
// Windows form as one argument, and the install time-out starts after it.
#include "ServerProcess.h"
#include "TestSupport.h"
#include "operations/InstallThread.h"
#include "platform/Wine.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr int kRunTimeoutMs = 60000;

class Port final : public operations::InstallPort {
public:
    void SetInfoText(const QString& text) override
    {
        QMutexLocker lock(&mutex_);
        info = text;
    }
    QString InfoText() override
    {
        QMutexLocker lock(&mutex_);
        return info;
    }
    void SetInstallCaption(const QString&) override {}
    void SetTimer(int id, int) override
    {
        QMutexLocker lock(&mutex_);
        timers << id;
    }
    void KillTimer(int) override {}
    QString info;
    QList<int> timers;

private:
    QMutex mutex_;
};

TEST(WineInstallTest, AWindowsInstallerRunsThroughWineWithItsFolderInWindowsForm)
{
    testsupport::TempFolder home;
    qputenv("HOME", QFile::encodeName(home.Path()));
    qputenv("ZENDREL_HOME", ZENDREL_TEST_WINE_HOME);
    qunsetenv(platform::kWineVariable);
    if (!platform::FindWine())
        GTEST_SKIP() << "no wine on PATH: install wine and wine32:i386 (scripts/test does)";
    if (QString::fromUtf8(ZENDREL_ARGDUMP32).isEmpty())
        GTEST_SKIP() << "no mingw-w64 compiler: install mingw-w64 (scripts/test does)";
    QDir().mkpath(QStringLiteral(ZENDREL_TEST_WINE_HOME));

    testsupport::TempFolder site;
    ASSERT_TRUE(QDir().mkpath(site.File(QStringLiteral("download"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZENDREL_ARGDUMP32),
                            site.File(QStringLiteral("download/Setup.exe"))));
    testsupport::ServerProcess server(site.Path());
    ASSERT_TRUE(server.IsRunning());

    const QString quibbits = home.File(QStringLiteral("Quibbits Ωμέγα"));
    operations::InstallJob job;
    job.setupUrl = server.Url(QStringLiteral("/download/Setup.exe"));
    job.localFile = home.File(QStringLiteral("ZNSetup.exe"));
    job.installerArguments =
        operations::InstallerArguments(quibbits, QStringLiteral("Chess \"Quibbit\" Arena 100%"));
    Port port;
    EXPECT_EQ(operations::InstallThread(job, port), 1);
    EXPECT_TRUE(port.info.endsWith(QStringLiteral("\r\nInstalling..."))) << port.info.toStdString();
    EXPECT_EQ(port.timers.last(), operations::kInstallTimeoutTimer);

    const QString written = home.File(QStringLiteral("argdump.txt"));
    QDeadlineTimer deadline(kRunTimeoutMs);
    while (!QFileInfo::exists(written) && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(written));
    const QStringList lines =
        QString::fromUtf8(testsupport::ReadFile(written)).split(u'\n', Qt::SkipEmptyParts);
    const QString windowsQuibbits = operations::WindowsPath(quibbits);
    EXPECT_EQ(lines, (QStringList{operations::WindowsPath(home.Path()),
                                  QStringLiteral("/VERYSILENT"), QStringLiteral("/NOCANCEL"),
                                  QStringLiteral("/DIR=") + windowsQuibbits +
                                      QStringLiteral("\\Chess \"Quibbit\" Arena 100%"),
                                  QStringLiteral("/NOICONS"),
                                  QStringLiteral("/MERGETASKS=!desktopicon")}));
    // The download stays where it came, as for any installer.
    EXPECT_TRUE(QFileInfo::exists(job.localFile));
}

} // namespace
