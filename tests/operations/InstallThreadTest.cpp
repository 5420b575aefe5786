// The install worker without a window: its texts and timers against the real
// test server, the caption animation, and requests from workers.
#include "operations/InstallThread.h"

#include "RecordingPort.h"
#include "ServerProcess.h"
#include "TestSupport.h"
#include "ids/TimerIds.h"
#include "operations/InstallTexts.h"
#include "platform/ErrorCodes.h"
#include "platform/StartErrors.h"
#include "platform/Workers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <gtest/gtest.h>
#include <thread>

using namespace operations;

namespace {

// Creates the one QCoreApplication the tests share on the first call, and later calls reuse the
// function-local static. argc and argv are static because Qt needs them to stay valid for the
// application's whole life. The object is never deleted.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "operations_install_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
}

// Gives each test a fresh temporary folder whose download/Setup.exe (200000 bytes of 'x') is what
// the test server serves. The services' start hook records the request instead of running
// anything.
class InstallThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        // The served file must lie under download/ because Job asks the server for
        // /download/Setup.exe.
        QDir().mkpath(folder_.File(QStringLiteral("download")));
        folder_.Write(QStringLiteral("download/Setup.exe"), QByteArray(200000, 'x'));
        // Set for the code under test during each test; TearDown removes it so it does not reach
        // tests outside this fixture.
        qputenv("ZENDREL_PERIODS", "stall=500");
        // Cleared before every test, since the user-stop case sets it from another thread.
        control_.stopRequested.store(false);
        services_.control = &control_;
        // The stub copies the request into started_ and returns startResult_. Tests read an empty
        // started_.program as the installer never having been started, and
        // OutcomesGiveTheirTextsAndTimers sets startResult_.error to fake start failures.
        services_.start = [this](const platform::StartRequest& request) {
            started_ = request;
            return startResult_;
        };
    }
    void TearDown() override { qunsetenv("ZENDREL_PERIODS"); }
    // Builds a job for the served Setup.exe, saved as ZNSetup.exe in the temporary folder. The
    // folder "/q" and a title holding quotes and a slash show how InstallerArguments joins them:
    // the first test expects "/DIR=/q/T \"x\" /S", with no quoting or escaping added.
    InstallJob Job(const testsupport::ServerProcess& server)
    {
        InstallJob job;
        job.setupUrl = server.Url(QStringLiteral("/download/Setup.exe"));
        job.localFile = folder_.File(QStringLiteral("ZNSetup.exe"));
        job.installerArguments =
            InstallerArguments(QStringLiteral("/q"), QStringLiteral("T \"x\" /S"));
        return job;
    }

    testsupport::TempFolder folder_;
    // Stop flag for the worker; the stopper thread in OutcomesGiveTheirTextsAndTimers sets it
    // during a download.
    TransferControl control_;
    InstallServices services_;
    // Last request seen by the start stub; tests reset it to {} before a run so a stale request
    // cannot satisfy a check.
    platform::StartRequest started_;
    platform::StartResult startResult_;
    // Used by tests that make one run; looping tests make a fresh RecordingPort per case so texts
    // and events of cases do not mix.
    RecordingPort port_;
};

// Info starts as "before" so the checks only pass once the worker writes its own text. The events
// must be exactly the download start, its end and the installer step, in that order, with no
// failure event.
TEST_F(InstallThreadTest, CompleteDownloadStartsTheInstallerWithItsArgumentsAsGiven)
{
    testsupport::ServerProcess server(folder_.Path());
    ASSERT_TRUE(server.IsRunning());
    port_.info = QStringLiteral("before");
    // This path returns 1, as do the download, checksum and Wine failures below; only the
    // over-limit test expects 0.
    EXPECT_EQ(InstallThread(Job(server), port_, services_), 1);
    EXPECT_EQ(started_.program, folder_.File(QStringLiteral("ZNSetup.exe")));
    EXPECT_TRUE(started_.makeExecutable);
    EXPECT_EQ(started_.arguments,
              (QStringList{QStringLiteral("/VERYSILENT"), QStringLiteral("/NOCANCEL"),
                           QStringLiteral("/DIR=/q/T \"x\" /S"), QStringLiteral("/NOICONS"),
                           QStringLiteral("/MERGETASKS=!desktopicon")}));
    // Confirms that all 200000 bytes reached the file that was started.
    EXPECT_EQ(testsupport::ReadFile(started_.program).size(), 200000);
    EXPECT_TRUE(port_.info.endsWith(QStringLiteral("\r\nInstalling...")));
    EXPECT_EQ(port_.captions.last(), QStringLiteral("Installing"));
    EXPECT_EQ(port_.events, (QStringList{QString::fromUtf16(RecordingPort::kDownloadStarted),
                                         QString::fromUtf16(RecordingPort::kDownloadEnded),
                                         QString::fromUtf16(RecordingPort::kInstallerStepDone)}));
}

// A Windows installer: Wine is made ready after the download, while the box
// says so, and the install time-out starts only with the installer.
TEST_F(InstallThreadTest, WindowsInstallerGetsWineReadyFirstAndItsFolderInWindowsForm)
{
    testsupport::ServerProcess server(folder_.Path());
    ASSERT_TRUE(server.IsRunning());
    // examine is stubbed to report an i386 Windows executable, so the same served file takes the
    // Wine path.
    services_.examine = [](const QString&) {
        return platform::ExecutableInfo{platform::ExecutableKind::kWindows, platform::kMachineI386,
                                        0};
    };
    // Both cases still call prepareWine with the installer's machine; only when wineReady is false
    // does the box show kPreparingWine meanwhile.
    struct Case {
        const char* name;
        bool ready;
    } cases[] = {{"first time", false}, {"prefix made before", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPort port;
        port.info = QStringLiteral("before");
        QString infoWhilePreparing;
        QStringList eventsWhilePreparing;
        std::uint16_t preparedFor = 0;
        services_.wineReady = [&] { return c.ready; };
        services_.prepareWine = [&](std::uint16_t machine) {
            preparedFor = machine;
            // InfoText locks port.mutex itself, so it is read before the QMutexLocker below;
            // locking the same QMutex twice on one thread would deadlock.
            infoWhilePreparing = port.InfoText();
            QMutexLocker lock(&port.mutex);
            // Copied under the port's mutex like every RecordingPort member; the installer step
            // must not be recorded yet at this point.
            eventsWhilePreparing = port.events;
            return 0;
        };
        started_ = {};
        EXPECT_EQ(InstallThread(Job(server), port, services_), 1);
        EXPECT_EQ(preparedFor, platform::kMachineI386);
        EXPECT_EQ(infoWhilePreparing == QString::fromUtf16(installtext::kPreparingWine), !c.ready)
            << infoWhilePreparing.toStdString();
        EXPECT_FALSE(
            eventsWhilePreparing.contains(QString::fromUtf16(RecordingPort::kInstallerStepDone)));
        // The native "/DIR=/q/T \"x\" /S" gets a Z: prefix and every '/' turned into '\', the
        // title's own slash included, while the quotes stay.
        EXPECT_EQ(started_.arguments[2], QStringLiteral("/DIR=Z:\\q\\T \"x\" \\S"));
        // The download's last text comes back, and the installer's follows it.
        EXPECT_TRUE(port.info.startsWith(QStringLiteral("Download progress: ")));
        EXPECT_TRUE(port.info.endsWith(QStringLiteral("%\r\nInstalling...")))
            << port.info.toStdString();
        EXPECT_EQ(port.events.last(), QString::fromUtf16(RecordingPort::kInstallerStepDone));
    }
}

TEST_F(InstallThreadTest, WindowsInstallerThatWineCannotRunIsNotStartedAndKept)
{
    testsupport::ServerProcess server(folder_.Path());
    ASSERT_TRUE(server.IsRunning());
    services_.examine = [](const QString&) {
        return platform::ExecutableInfo{platform::ExecutableKind::kWindows, platform::kMachineI386,
                                        0};
    };
    // wineReady false makes the worker call prepareWine. Its kStartNoWine32 result must leave the
    // installer unstarted, put the prefixed failure text in place of the info, and keep the full
    // download.
    services_.wineReady = [] { return false; };
    services_.prepareWine = [](std::uint16_t) { return int{platform::kStartNoWine32}; };
    port_.info = QStringLiteral("before");
    started_ = {};
    EXPECT_EQ(InstallThread(Job(server), port_, services_), 1);
    EXPECT_TRUE(started_.program.isEmpty());
    EXPECT_EQ(port_.info, StartFailureText(u"Install: ", platform::kStartNoWine32));
    EXPECT_EQ(port_.events.last(), QString::fromUtf16(RecordingPort::kFailed));
    EXPECT_FALSE(port_.events.contains(QString::fromUtf16(RecordingPort::kInstallerStepDone)));
    EXPECT_EQ(testsupport::ReadFile(folder_.File(QStringLiteral("ZNSetup.exe"))).size(), 200000);
}

TEST(InstallerArgumentsTest, WindowsInstallersGetTheFolderAsWineSeesIt)
{
    // Quotes, spaces, percent signs such as %PATH% and non-Latin characters all pass through as
    // written; only the slashes change.
    struct Case {
        QString folder;
        QString title;
        QString dir;
    } cases[] = {
        {QStringLiteral("/home/u/Quibbits"), QStringLiteral("Chess \"Quibbit\" Arena"),
         QStringLiteral("/DIR=Z:\\home\\u\\Quibbits\\Chess \"Quibbit\" Arena")},
        {QStringLiteral("/q"), QStringLiteral("100% Done %PATH%"),
         QStringLiteral("/DIR=Z:\\q\\100% Done %PATH%")},
        {QStringLiteral("/home/Ünïcødé user/Игры"), QStringLiteral("象棋 Шахматы"),
         QStringLiteral("/DIR=Z:\\home\\Ünïcødé user\\Игры\\象棋 Шахматы")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const QStringList native = InstallerArguments(c.folder, c.title);
        const QStringList windows = WindowsInstallerArguments(native);
        ASSERT_EQ(windows.size(), native.size());
        // Only the /DIR= entry may differ after conversion; every other argument must be copied
        // unchanged, and the list keeps its length.
        for (qsizetype i = 0; i < native.size(); ++i) {
            if (native[i].startsWith(QStringLiteral("/DIR=")))
                EXPECT_EQ(windows[i], c.dir);
            else
                EXPECT_EQ(windows[i], native[i]);
        }
    }
    // The root maps to "Z:\" with its backslash kept.
    EXPECT_EQ(WindowsPath(QStringLiteral("/")), QStringLiteral("Z:\\"));
}

TEST_F(InstallThreadTest, OutcomesGiveTheirTextsAndTimers)
{
    testsupport::ServerProcess server(folder_.Path());
    ASSERT_TRUE(server.IsRunning());
    // fault is the server fault set on the served path (null for none), and startError is what the
    // start stub returns. stop asks for a helper thread to raise the stop flag during the
    // download, and an empty info means only the download progress text is expected.
    struct Case {
        const char* name;
        const char* fault;
        bool runInstaller;
        // Code 2 is expected to give its system message after "Install: ". 10000 + ELOOP gives the
        // errno description after "the file could not be started: ".
        int startError;
        bool stop;
        QString info; // empty: only the download's progress text
        QString lastEvent;
    } cases[] = {
        {"404", "status:404", true, 0, false, QString::fromUtf16(installtext::kFirewall),
         QString::fromUtf16(RecordingPort::kFailed)},
        {"stall without data", "stall:0", true, 0, false,
         TransferStoppedText(QStringLiteral("begin"), false),
         QString::fromUtf16(RecordingPort::kFailed)},
        {"cut short", "short:5000", true, 0, false,
         TransferStoppedText(QStringLiteral("downloading"), true),
         QString::fromUtf16(RecordingPort::kFailed)},
        {"stopped by the user", "stall:1000", true, 0, true, QString(),
         QString::fromUtf16(RecordingPort::kFailed)},
        {"donotinstall", nullptr, false, 0, false, QString(),
         QString::fromUtf16(RecordingPort::kInstallerStepDone)},
        {"installer missing", nullptr, true, 2, false,
         QStringLiteral("Install: The specified file was not found."),
         QString::fromUtf16(RecordingPort::kInstallerStepDone)},
        {"start error without a system code", nullptr, true, 10000 + ELOOP, false,
         QStringLiteral(
             "Install: the file could not be started: too many levels of symbolic links."),
         QString::fromUtf16(RecordingPort::kInstallerStepDone)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clear drops the previous case's fault, so each case sees only its own.
        server.Clear();
        if (c.fault) {
            ASSERT_TRUE(server.SetFault(QStringLiteral("/download/Setup.exe"),
                                        QString::fromLatin1(c.fault)));
        }
        RecordingPort port;
        port.info = QStringLiteral("before");
        InstallJob job = Job(server);
        job.runInstaller = c.runInstaller;
        // The stub records the request before returning this error, so the two start-error cases
        // still count as started in the last check.
        startResult_.error = c.startError;
        started_ = {};
        std::thread stopper;
        if (c.stop)
            stopper = std::thread([this] {
                QThread::msleep(200);
                control_.stopRequested.store(true);
            });
        InstallThread(job, port, services_);
        // Joined before the checks so the flag write is done, then cleared so the next case's
        // download is not stopped.
        if (stopper.joinable())
            stopper.join();
        control_.stopRequested.store(false);
        if (c.info.isEmpty())
            EXPECT_TRUE(port.info.startsWith(QStringLiteral("Download progress: ")))
                << port.info.toStdString();
        else
            EXPECT_EQ(port.info, c.info);
        EXPECT_EQ(port.events.last(), c.lastEvent);
        // An installer is started exactly when the job asks for one and the server had no fault; a
        // start error does not change this, because the request was already recorded.
        EXPECT_EQ(started_.program.isEmpty(), !c.runInstaller || c.fault != nullptr);
    }
}

// With no checksum listed the installer runs. A listed one must match the download, or the file is
// deleted, the info shows kChecksumMismatch and the last event is a failure; every case still
// returns 1.
TEST_F(InstallThreadTest, AListedChecksumDecidesWhetherTheInstallerRuns)
{
    testsupport::ServerProcess server(folder_.Path());
    ASSERT_TRUE(server.IsRunning());
    // Hex SHA-256 of the same 200000 'x' bytes the server sends, used by the matching case.
    const QString served = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(200000, 'x'), QCryptographicHash::Sha256).toHex());
    struct Case {
        const char* name;
        QString sha256;
        bool runs;
    } cases[] = {
        {"no checksum listed", QString(), true},
        {"matching", served, true},
        {"another file's", QString(64, u'0'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPort port;
        InstallJob job = Job(server);
        job.installerSha256 = c.sha256;
        started_ = {};
        EXPECT_EQ(InstallThread(job, port, services_), 1);
        EXPECT_EQ(!started_.program.isEmpty(), c.runs);
        EXPECT_EQ(QFile::exists(job.localFile), c.runs) << "a mismatching download is removed";
        if (!c.runs) {
            EXPECT_EQ(port.info, QString::fromUtf16(installtext::kChecksumMismatch));
            EXPECT_EQ(port.events.last(), QString::fromUtf16(RecordingPort::kFailed));
        }
    }
}

// The next install continues a stalled installer download; the joined file
// passes the completion test and the listed checksum, and the installer runs.
TEST_F(InstallThreadTest, NextInstallContinuesAStalledDownload)
{
    const QString path = QStringLiteral("/download/Setup.exe");
    // The server starts with a stall fault on the installer, so the first run ends with the
    // "downloading" stopped text and no installer start.
    testsupport::ServerProcess server(folder_.Path(), {path + QStringLiteral("=stall:50000")});
    ASSERT_TRUE(server.IsRunning());
    InstallJob job = Job(server);
    job.installerSha256 = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(200000, 'x'), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(InstallThread(job, port_, services_), 1);
    // The same job and local file are reused, so the second run finds what the first kept.
    EXPECT_EQ(port_.info, TransferStoppedText(QStringLiteral("downloading"), true));
    EXPECT_TRUE(started_.program.isEmpty());

    // Removing the fault lets the second run finish, and the fresh port holds no text from the
    // first run.
    ASSERT_TRUE(server.Clear());
    RecordingPort port;
    EXPECT_EQ(InstallThread(job, port, services_), 1);
    EXPECT_EQ(started_.program, job.localFile);
    // The exact text shows the progress line reaching 100 % with the installer line after it, and
    // nothing of the first run's stopped text.
    EXPECT_EQ(port.info, QStringLiteral("Download progress: 100 %\r\nInstalling..."));
    EXPECT_EQ(testsupport::ReadFile(job.localFile), QByteArray(200000, 'x'));
    // The second request asks for a range from byte 50000 and is answered with 206, so the
    // download continued rather than restarting. value(1) gives an empty string if the log has
    // fewer than two lines, so the check then fails instead of reading past the end.
    EXPECT_TRUE(server.Log(path).value(1).startsWith(QStringLiteral("206 bytes=50000- \"")))
        << server.Log(path).join(u'|').toStdString();
}

TEST_F(InstallThreadTest, FailedDownloadLeavesThePreviousInstallerFile)
{
    testsupport::ServerProcess server(folder_.Path(),
                                      {QStringLiteral("/download/Setup.exe=short:10")});
    ASSERT_TRUE(server.IsRunning());
    folder_.Write(QStringLiteral("ZNSetup.exe"), "old");
    InstallThread(Job(server), port_, services_);
    // The earlier ZNSetup.exe is unchanged after the failed download, and no installer was
    // started.
    EXPECT_EQ(folder_.Read(QStringLiteral("ZNSetup.exe")), QByteArray("old"));
    EXPECT_TRUE(started_.program.isEmpty());
}

// A ZNSetup.exe planted as a link to another file: the installer replaces the
// link and is what gets started; the file the link named is not touched.
TEST_F(InstallThreadTest, PlantedLinkAtTheInstallerIsReplacedNotWrittenThrough)
{
    testsupport::ServerProcess server(folder_.Path());
    ASSERT_TRUE(server.IsRunning());
    testsupport::TempFolder elsewhere;
    elsewhere.Write(QStringLiteral("victim"), "precious");
    // QFile::link turns ZNSetup.exe into a symbolic link to a file in another folder before the
    // install runs.
    ASSERT_TRUE(QFile::link(elsewhere.File(QStringLiteral("victim")),
                            folder_.File(QStringLiteral("ZNSetup.exe"))));
    EXPECT_EQ(InstallThread(Job(server), port_, services_), 1);
    EXPECT_EQ(started_.program, folder_.File(QStringLiteral("ZNSetup.exe")));
    // The started path must now be a regular file holding the download, while the linked file
    // keeps "precious".
    EXPECT_FALSE(QFileInfo(started_.program).isSymLink());
    EXPECT_EQ(testsupport::ReadFile(started_.program), QByteArray(200000, 'x'));
    EXPECT_EQ(elsewhere.Read(QStringLiteral("victim")), QByteArray("precious"));
}

// An installer larger than one can be is refused as soon as the server
// announces it, and says so; nothing of it stays, not even a part to resume.
TEST_F(InstallThreadTest, InstallerOverTheLimitIsStoppedWithAText)
{
    {
        // The inner scope closes the file before the server starts; resize makes it one byte over
        // kMaxProgramBytes without the test writing its contents.
        QFile sparse(folder_.File(QStringLiteral("download/Huge.exe")));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(platform::kMaxProgramBytes + 1));
    }
    testsupport::ServerProcess server(folder_.Path());
    ASSERT_TRUE(server.IsRunning());
    folder_.Write(QStringLiteral("ZNSetup.exe"), "old");
    InstallJob job = Job(server);
    job.setupUrl = server.Url(QStringLiteral("/download/Huge.exe"));
    // Returns 0 here, unlike the other failures, which return 1.
    EXPECT_EQ(InstallThread(job, port_, services_), 0);
    EXPECT_EQ(port_.info, QString::fromUtf16(installtext::kTooLarge));
    EXPECT_TRUE(port_.events.contains(QString::fromUtf16(RecordingPort::kFailed)));
    EXPECT_TRUE(started_.program.isEmpty());
    EXPECT_EQ(folder_.Read(QStringLiteral("ZNSetup.exe")), QByteArray("old"));
    // Only the old ZNSetup.exe remains, hidden files included, so no partial file was kept. The
    // download subfolder is a directory and is not listed.
    EXPECT_EQ(QDir(folder_.Path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ZNSetup.exe")});
}

// Steps come every 500 ms from 5000. Frames 0 to 7 appear from 5000 to 8500, frame n having n
// leading spaces and n dots. The step at 9000 returns nothing, shown as "-", and 9500 shows frame
// 1 again, not frame 0.
TEST(InstallTextsTest, CaptionAnimationRunsItsFramesAndStartsOverAfterAPause)
{
    CaptionAnimation animation(QStringLiteral("Downloading"));
    QStringList shown;
    std::uint32_t now = 5000;
    for (int tick = 0; tick < 10; ++tick, now += 500)
        shown << animation.Step(now).value_or(QStringLiteral("-"));
    EXPECT_EQ(
        shown,
        (QStringList{QStringLiteral("Downloading"), QStringLiteral(" Downloading."),
                     QStringLiteral("  Downloading.."), QStringLiteral("   Downloading..."),
                     QStringLiteral("    Downloading...."), QStringLiteral("     Downloading....."),
                     QStringLiteral("      Downloading......"),
                     QStringLiteral("       Downloading......."), QStringLiteral("-"),
                     QStringLiteral(" Downloading.")}));
    // The last frame came at now - 500.
    EXPECT_EQ(animation.Step(now + 2500).value(), QStringLiteral("  Downloading.."))
        << "a pause of 3000 ms continues";
    // now is 10000 after the loop. The step at 12500 comes 3000 ms after the frame at 9500 and
    // goes on to frame 2, while 15501 comes 3001 ms after 12500 and restarts at frame 0.
    EXPECT_EQ(animation.Step(now + 2500 + 3001).value(), QStringLiteral("Downloading"))
        << "a longer one starts over";
}

// With updating set, both texts tried, even "abc", become kTimedOutUpdate. Without it, an empty
// info gets kTimedOutInstall, while an install text, or a long text that merely ends in
// "**UPDATING**", is left alone (nullopt).
TEST(InstallTextsTest, TimeOutTextOnlyReplacesNearlyEmptyOrUpdateAllTexts)
{
    struct Case {
        QString info;
        bool updating;
        std::optional<QString> text;
    } cases[] = {
        {QString(), false, QString::fromUtf16(installtext::kTimedOutInstall)},
        {QStringLiteral("abc"), true, QString::fromUtf16(installtext::kTimedOutUpdate)},
        {QStringLiteral("**UPDATING** (1... of 2)\r\nDownload progress: 100 %"), true,
         QString::fromUtf16(installtext::kTimedOutUpdate)},
        {QStringLiteral("Download progress: 100 %\r\nInstalling..."), false, std::nullopt},
        {QString(99, QLatin1Char('x')) + QStringLiteral("**UPDATING**"), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info.toStdString());
        EXPECT_EQ(TimeoutText(c.info, c.updating), c.text);
    }
}

TEST(InstallTextsTest, StartFailureTextsByCode)
{
    // The system codes tried give their system messages after the caller's prefix; code 4 has no
    // text and yields nullopt.
    EXPECT_EQ(StartFailureText(u"Launch: ", 32),
              QStringLiteral("Launch: A sharing violation occurred."));
    EXPECT_EQ(StartFailureText(u"Uninstall: ", 3),
              QStringLiteral("Uninstall: The specified path was not found."));
    EXPECT_EQ(
        StartFailureText(u"Install: ", 1155),
        QStringLiteral(
            "Install: There is no application associated with the specified file name extension."));
    EXPECT_EQ(StartFailureText(u"Install: ", 4), std::nullopt);
    // What to install is named where Wine cannot run a Windows program.
    const QString noWine =
        StartFailureText(u"Launch: ", platform::kStartNoWine).value_or(QString());
    EXPECT_TRUE(noWine.startsWith(QStringLiteral("Launch: this quibbit is a Windows program")));
    EXPECT_TRUE(noWine.contains(QStringLiteral("\"wine\"")));
    EXPECT_TRUE(noWine.contains(QStringLiteral("\"wine32\"")));
    EXPECT_TRUE(StartFailureText(u"Install: ", platform::kStartNoWine32)
                    .value_or(QString())
                    .contains(QStringLiteral("wine32:i386")));
    // Each of the platform's own start codes gives a text with the caller's prefix and without the
    // generic "could not be started" wording. The last check expects that wording for an errno
    // passed through WinErrorFromErrno.
    for (const int code : {platform::kStartNotAProgram, platform::kStartCutShort,
                           platform::kStartHeaderPastEnd, platform::kStartUnknownMachine,
                           platform::kStartNoWine64, platform::kStartWinePrefixFailed}) {
        SCOPED_TRACE(code);
        const std::optional<QString> text = StartFailureText(u"Uninstall: ", code);
        ASSERT_TRUE(text.has_value());
        EXPECT_TRUE(text->startsWith(QStringLiteral("Uninstall: ")));
        EXPECT_FALSE(text->contains(QStringLiteral("could not be started")));
    }
    EXPECT_EQ(StartFailureText(u"Launch: ", platform::WinErrorFromErrno(EIO)),
              QStringLiteral("Launch: the file could not be started: an input/output error "
                             "occurred."));
}

} // namespace
