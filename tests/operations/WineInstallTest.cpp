// A Windows installer downloaded from the test server and started by the
// install worker through the real Wine: it gets the install folder in
// Windows form as one argument, and the install time-out starts after it.
#include "RecordingPort.h"
#include "ServerProcess.h"
#include "SharedWinePrefix.h"
#include "TestSupport.h"
#include "ids/TimerIds.h"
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

// Upper bound for waiting on the installer's output: InstallThread returns once the installer is
// started, so the file it writes appears later, through Wine.
constexpr int kRunTimeoutMs = 60000;

TEST(WineInstallTest, AWindowsInstallerRunsThroughWineWithItsFolderInWindowsForm)
{
    testsupport::TempFolder home;
    if (const QString why = UseSharedWinePrefix(home); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (QString::fromUtf8(ZENDREL_ARGDUMP32).isEmpty())
        GTEST_SKIP() << "no mingw-w64 compiler: install mingw-w64 (scripts/test does)";

    testsupport::TempFolder site;
    ASSERT_TRUE(QDir().mkpath(site.File(QStringLiteral("download"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZENDREL_ARGDUMP32),
                            site.File(QStringLiteral("download/Setup.exe"))));
    testsupport::ServerProcess server(site.Path());
    ASSERT_TRUE(server.IsRunning());

    // The install folder holds non-ASCII letters and the name holds quotes and a percent sign, so
    // the test checks that both reach the installer unchanged inside one /DIR= argument.
    const QString quibbits = home.File(QStringLiteral("Quibbits Ωμέγα"));
    operations::InstallJob job;
    job.setupUrl = server.Url(QStringLiteral("/download/Setup.exe"));
    job.localFile = home.File(QStringLiteral("ZNSetup.exe"));
    job.installerArguments =
        operations::InstallerArguments(quibbits, QStringLiteral("Chess \"Quibbit\" Arena 100%"));
    RecordingPort port;
    EXPECT_EQ(operations::InstallThread(job, port), 1);
    EXPECT_TRUE(port.info.endsWith(QStringLiteral("\r\nInstalling..."))) << port.info.toStdString();
    ASSERT_FALSE(port.events.isEmpty());
    // Only the last event is checked, so nothing may follow the setting of the install time-out
    // timer.
    EXPECT_TRUE(
        port.events.last().startsWith(QStringLiteral("set %1 ").arg(TimerId::kInstallTimeoutTimer)))
        << port.events.join(u',').toStdString();

    const QString written = home.File(QStringLiteral("argdump.txt"));
    // Polls every 20 ms until the file exists or 60 s pass; the ASSERT after the loop tells the
    // two outcomes apart.
    QDeadlineTimer deadline(kRunTimeoutMs);
    while (!QFileInfo::exists(written) && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(written));
    const QStringList lines =
        QString::fromUtf8(testsupport::ReadFile(written)).split(u'\n', Qt::SkipEmptyParts);
    const QString windowsQuibbits = operations::WindowsPath(quibbits);
    // Expected lines: the home folder in Windows form first, then each installer argument in
    // order, with the /DIR= value made of the Windows install folder, a backslash and the name
    // exactly as given.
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
