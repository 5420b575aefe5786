// The catalogue refresh and the install, end to end: the real maker's web
// server on 127.0.0.1 with the demo site, the demo installers run detached.
#include "DemoServerWindowTest.h"
#include "Periods.h"
#include "catalogue/FileCrc32.h"
#include "catalogue/ListFile.h"
#include "platform/Workers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

using namespace windowtest;
using testsupport::Periods;

namespace {

TEST_F(InstallTest, RefreshFillsTheListFromTheServer)
{
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    UseServer(server.BaseUrl());
    // The window starts from kOldList and refreshes. The 12 rows afterwards come from the server's
    // list.
    CZendrelDlg& window = OpenRefreshed(kOldList);
    EXPECT_EQ(window.ListModel().rowCount(), 12);
    // An empty info text means no failure was reported.
    EXPECT_EQ(window.InfoText(), QString());
    EXPECT_TRUE(ControlsEnabled());
    // The periodic refresh is armed again after a successful run.
    EXPECT_TRUE(window.Timers().IsArmed(TimerId::kRefreshTimer));
    // The downloaded list is stored byte for byte as gnames.txt.
    EXPECT_EQ(testsupport::ReadFile(ProgramFile(QStringLiteral("gnames.txt"))),
              testsupport::ReadFile(kSite + kListPath));
}

TEST_F(InstallTest, FailedRefreshKeepsTheOldListAndSaysWhy)
{
    testsupport::TempFolder garbage;
    QDir().mkpath(garbage.File(QStringLiteral("appdata")));
    // Three binary bytes, which cannot parse as a list.
    garbage.Write(QStringLiteral("appdata/zendrel.gnames.txt"), QByteArray("\x00\x01\x02", 3));
    // What a Wi-Fi sign-in page sends for every address, with status 200.
    testsupport::TempFolder signIn;
    QDir().mkpath(signIn.File(QStringLiteral("appdata")));
    signIn.Write(QStringLiteral("appdata/zendrel.gnames.txt"),
                 "<!DOCTYPE html>\n<html><head><style>body{color:#333}</style></head>\n"
                 "<body>Sign in to use the Wi-Fi</body></html>\n");
    testsupport::ServerProcess server(kSite);
    // Besides the demo site, two more servers each serve one of the bad files as their list.
    testsupport::ServerProcess garbageServer(garbage.Path());
    testsupport::ServerProcess signInServer(signIn.Path());
    ASSERT_TRUE(server.IsRunning() && garbageServer.IsRunning() && signInServer.IsRunning());
    struct Case {
        const char* name;
        QString base;
        const char* fault;
        const char* message;
    } cases[] = {
        {"refused", QStringLiteral("http://127.0.0.1:9"), nullptr,
         "Failed to load updated list! - blocked by antivirus or firewall\r\n\r\nUsing default "
         "list"},
        {"404", server.BaseUrl(), "status:404",
         "Failed to load updated list! - blocked by antivirus or firewall\r\n\r\nUsing default "
         "list"},
        {"short", server.BaseUrl(), "short:100",
         "Failed to load updated list! - transfer stopped\r\n\r\nUsing default list"},
        {"stall", server.BaseUrl(), "stall:0",
         "Failed to load updated list! - transfer stopped\r\n\r\nUsing default list"},
        {"not a list", garbageServer.BaseUrl(), nullptr,
         "Failed to load updated list! - the server sent no quibbit list\r\n\r\nUsing default "
         "list"},
        {"a sign-in page", signInServer.BaseUrl(), nullptr,
         "Failed to load updated list! - the server sent no quibbit list\r\n\r\nUsing default "
         "list"},
        {"the list sent as a page", server.BaseUrl(), "type:text/html",
         "Failed to load updated list! - the server sent no quibbit list\r\n\r\nUsing default "
         "list"},
        {"endless", server.BaseUrl(), "endless",
         "Failed to load updated list! - the server sent more than a list can be (over 64 MiB), "
         "so the download was stopped\r\n\r\nUsing default list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The one shared server is cleared for each case, so a fault set for an earlier case does
        // not carry over.
        server.Clear();
        if (c.fault) {
            ASSERT_TRUE(server.SetFault(kListPath, QString::fromLatin1(c.fault)));
        }
        UseServer(c.base);
        CZendrelDlg& window = OpenRefreshed(kOldList);
        EXPECT_EQ(window.InfoText(), QString::fromLatin1(c.message));
        // Whatever the failure, the old single-entry list stays in view.
        EXPECT_EQ(Games(), QStringList{QStringLiteral("Old Game")});
        // The stored list file is left untouched.
        EXPECT_EQ(testsupport::ReadFile(ProgramFile(QStringLiteral("gnames.txt"))), kOldList);
        EXPECT_TRUE(ControlsEnabled());
        Close();
    }
}

TEST_F(InstallTest, FreshInstallEndsWithLaunchAndTheQuibbitInPlace)
{
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    OpenRefreshed();
    const CatalogueEntry checkers = DemoEntry(QStringLiteral("Checkers"));
    ASSERT_TRUE(SelectRow(checkers.gameName));
    ASSERT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Install"));
    Click(ControlId::kInstallButton);
    // While downloading, the caption changes and the list is disabled.
    EXPECT_TRUE(Caption(ControlId::kInstallButton).contains(QStringLiteral("Downloading")));
    EXPECT_FALSE(Control(ControlId::kList)->isEnabled());
    // The Launch button appears only once the install has finished. On timeout, the info text is
    // printed to show why.
    ASSERT_TRUE(WaitFor([&] { return Shown(ControlId::kLaunchButton); }))
        << InfoText().toStdString();
    EXPECT_EQ(Caption(ControlId::kLaunchButton), QStringLiteral("Launch"));
    EXPECT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Install"));
    EXPECT_TRUE(ControlsEnabled());
    // The executable is expected at install folder, then title, then exeName.
    const QString exe =
        InstallDir() + QLatin1Char('/') + checkers.title + QLatin1Char('/') + checkers.exeName;
    EXPECT_TRUE(QFileInfo(exe).isFile());
    // The setup file is downloaded exactly once.
    EXPECT_EQ(
        server.Hits(QStringLiteral("/download/") + checkers.setupName + QStringLiteral(".exe")), 1);
}

TEST_F(InstallTest, UpdateReplacesTheOutdatedQuibbitAndClearsUpdate)
{
    const CatalogueEntry chess = DemoEntry(QStringLiteral("Chess"));
    const QString folder = InstallDir() + QLatin1Char('/') + chess.title;
    // The outdated executable is placed at the installed path before the window opens, so the
    // catalogue shows this quibbit as needing an update.
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(kSite + QStringLiteral("/outdated/") + chess.title + QLatin1Char('/') +
                                chess.exeName,
                            folder + QLatin1Char('/') + chess.exeName));
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    OpenRefreshed();
    Click(ControlId::kInstalledTab);
    ASSERT_TRUE(SelectRow(chess.gameName));
    // Column 2 holds the row's status, here "Update".
    EXPECT_EQ(Column(2)[SelectedRow()], QStringLiteral("Update"));
    ASSERT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Update"));
    Click(ControlId::kInstallButton);
    ASSERT_TRUE(WaitFor([&] { return Shown(ControlId::kLaunchButton); }))
        << InfoText().toStdString();
    std::uint32_t crc = 0;
    // FileCrc32 answers 0 on success and writes the checksum into `crc`.
    ASSERT_EQ(FileCrc32(folder + QLatin1Char('/') + chess.exeName, crc), 0);
    // The new file's checksum, as text, must equal the catalogue's, which shows the update
    // replaced the file.
    EXPECT_EQ(Crc32Text(crc), chess.checksum);
    // The status is cleared on the row found by name and site.
    EXPECT_EQ(Column(2)[Window().ListModel().FindRow(chess.gameName, chess.site)], QString());
}

TEST_F(InstallTest, UpdateOfAFileThatAlreadyMatchesDownloadsButDoesNotRunTheInstaller)
{
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    CZendrelDlg& window = OpenRefreshed();
    const CatalogueEntry checkers = DemoEntry(QStringLiteral("Checkers"));
    ASSERT_TRUE(SelectRow(checkers.gameName));
    Click(ControlId::kInstallButton);
    ASSERT_TRUE(WaitFor([&] { return Shown(ControlId::kLaunchButton); }));
    // The catalogue still asks for an update the file already has.
    window.ChangeEntry(checkers.gameName, checkers.site, [](CatalogueEntry& e) {
        e.updateAvailable = true;
        e.updateNotes = QStringLiteral("Already current.");
    });
    // Selecting another row and then coming back makes the button caption reflect the edited
    // entry.
    ASSERT_TRUE(SelectRow(QStringLiteral("Hearts")));
    ASSERT_TRUE(SelectRow(checkers.gameName));
    ASSERT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Update"));
    Click(ControlId::kInstallButton);
    ASSERT_TRUE(WaitFor([&] { return Shown(ControlId::kLaunchButton); }));
    // No "Installing..." line: the installer is not run when the file already matches.
    EXPECT_FALSE(InfoText().contains(QStringLiteral("Installing...")));
    EXPECT_EQ(
        server.Hits(QStringLiteral("/download/") + checkers.setupName + QStringLiteral(".exe")), 2);
}

TEST_F(InstallTest, DownloadFailuresShowTheirTextAndRestoreTheWindow)
{
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    const CatalogueEntry bingo = DemoEntry(QStringLiteral("Bingo"));
    const QString setup = QStringLiteral("/download/") + bingo.setupName + QStringLiteral(".exe");
    struct Case {
        const char* fault;
        QString text;
    } cases[] = {
        {"status:404",
         QStringLiteral(
             "Download failed: during install: \r\nBlocked blocked by antivirus or firewall")},
        {"refuse",
         QStringLiteral(
             "Download failed: during install: \r\nBlocked blocked by antivirus or firewall")},
        {"stall:0",
         QStringLiteral(
             "Download failed: transfer stopped: Last status - begin\r\nNo data recieved "
             "after 30 seconds\r\n\r\nCheck your internet or restart your computer")},
        {"short:1000",
         QStringLiteral(
             "Download failed: transfer stopped: Last status - downloading\r\nNo new data "
             "recieved after 30 seconds\r\n\r\nCheck your internet or restart your computer")},
    };
    // One window serves all four cases, which also checks that each failure leaves it ready for
    // the next install.
    OpenRefreshed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(server.SetFault(setup, QString::fromLatin1(c.fault)));
        ASSERT_TRUE(SelectRow(bingo.gameName));
        Click(ControlId::kInstallButton);
        // Up to ten seconds for the failure text, since the stall cases wait out the server's
        // silence.
        EXPECT_TRUE(WaitFor([&] { return InfoText() == c.text; }, 10000))
            << InfoText().toStdString();
        EXPECT_TRUE(WaitFor([&] { return ControlsEnabled(); }, 5000));
        EXPECT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Install"));
        EXPECT_TRUE(Shown(ControlId::kInstallButton));
        // The download animation is stopped once the failure is shown.
        EXPECT_FALSE(Window().Timers().IsArmed(TimerId::kDownloadAnimTimer));
        // The fault is cleared before the next case sets its own.
        server.Clear();
    }
}

TEST_F(InstallTest, InstallerThatNeverFinishesEndsByTimeOutKeepingItsLine)
{
    // The demo installer is held back far longer than the install timeout of 1500, so only the
    // timeout can end the wait.
    qputenv("ZENDREL_DEMO_INSTALL_DELAY_MS", "60000");
    qputenv("ZENDREL_PERIODS", Periods({{"stall", 600}, {TimerId::kInstallTimeoutTimer, 1500}}));
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    OpenRefreshed();
    ASSERT_TRUE(SelectRow(QStringLiteral("Hearts")));
    Click(ControlId::kInstallButton);
    ASSERT_TRUE(WaitFor(
        [&] { return Caption(ControlId::kInstallButton).contains(QStringLiteral("Installing")); }));
    // The controls coming back within ten seconds shows the timeout ended the wait.
    ASSERT_TRUE(WaitFor([&] { return ControlsEnabled(); }, 10000));
    EXPECT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Install"));
    // The last line reported before the timeout stays in the info text.
    EXPECT_TRUE(InfoText().endsWith(QStringLiteral("\r\nInstalling...")))
        << InfoText().toStdString();
    EXPECT_FALSE(Window().Timers().IsArmed(TimerId::kInstallAnimTimer));
}

TEST_F(InstallTest, InstallFolderTheInstallerCannotWriteEndsByTimeOut)
{
    if (!testsupport::CanDropPrivileges())
        GTEST_SKIP() << "needs root and setpriv to run the installer as an unprivileged user";
    qputenv("ZENDREL_PERIODS", Periods({{"stall", 600}, {TimerId::kInstallTimeoutTimer, 1500}}));
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    // The install folder belongs to root (0755); the installer runs as nobody.
    QDir().mkpath(InstallDir());
    int started = 0;
    // The downloaded installer gets exec bits for everyone, since it is run as nobody. It is then
    // launched through setpriv with AsNobody's arguments in front of the original program and
    // arguments.
    Services().installerStarter = [&](const platform::StartRequest& request) {
        ++started;
        QFile::setPermissions(request.program, QFile::permissions(request.program) |
                                                   QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                   QFileDevice::ExeOther);
        platform::StartRequest asNobody;
        asNobody.program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        asNobody.arguments =
            testsupport::AsNobody() + QStringList{request.program} + request.arguments;
        return platform::StartDetached(asNobody);
    };
    OpenRefreshed();
    const CatalogueEntry hearts = DemoEntry(QStringLiteral("Hearts"));
    ASSERT_TRUE(SelectRow(hearts.gameName, hearts.site));
    Click(ControlId::kInstallButton);
    ASSERT_TRUE(WaitFor(
        [&] { return Caption(ControlId::kInstallButton).contains(QStringLiteral("Installing")); }));
    ASSERT_TRUE(WaitFor([&] { return ControlsEnabled(); }, 10000));
    // The installer was started exactly once.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Install"));
    EXPECT_TRUE(InfoText().endsWith(QStringLiteral("\r\nInstalling...")))
        << InfoText().toStdString();
    // The installer could not write into the root-owned folder, so no quibbit folder appears.
    EXPECT_FALSE(QFileInfo::exists(InstallDir() + u'/' + hearts.title)) << "nothing was written";
    EXPECT_FALSE(Shown(ControlId::kLaunchButton));
}

TEST_F(InstallTest, UnsafeCatalogueNamesAreRefusedWithoutDownloading)
{
    testsupport::TempFolder root;
    QDir().mkpath(root.File(QStringLiteral("appdata")));
    // Two '#'-separated entries: one names ".." as its folder, and the other has a setup name
    // containing path steps.
    root.Write(QStringLiteral("appdata/zendrel.gnames.txt"),
               "Escape#Arena#..#evil.exe#EvilSetup#0x0#1/1/2020#x\r\n"
               "Climb#Arena#Climb Quibbit#Climb.exe#../../etc/passwd#0x0#1/1/2020#x\r\n");
    testsupport::ServerProcess server(root.Path());
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    OpenRefreshed();
    for (const char* game : {"Escape", "Climb"}) {
        SCOPED_TRACE(game);
        ASSERT_TRUE(SelectRow(QString::fromLatin1(game)));
        Click(ControlId::kInstallButton);
        // Each entry is refused before anything starts, and the controls stay usable.
        EXPECT_TRUE(InfoText().startsWith(QStringLiteral("Install: the catalogue names")))
            << InfoText().toStdString();
        EXPECT_TRUE(ControlsEnabled());
    }
    // No request for the setup file ever reached the server.
    EXPECT_EQ(server.Hits(QStringLiteral("/download/EvilSetup.exe")), 0);
    // No setup file was written into the program folder.
    EXPECT_FALSE(QFile::exists(ProgramFile(QStringLiteral("ZNSetup.exe"))));
}

} // namespace

namespace {

TEST_F(InstallTest, RefreshesAskedForDuringOneRunAsOneFollowUp)
{
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    CZendrelDlg& window = OpenRefreshed();
    ASSERT_EQ(server.Hits(kListPath), 1);
    // Each list response is held back for 400 ms, so the two extra requests arrive while a run is
    // still going.
    ASSERT_TRUE(server.SetFault(kListPath, QStringLiteral("delay:400")));
    window.OnTimer(TimerId::kRefreshTimer); // the four-hourly branch
    EXPECT_TRUE(window.ListLoading());
    EXPECT_EQ(InfoText(), QStringLiteral("Searching for quibbits... please wait...."));
    EXPECT_FALSE(Control(ControlId::kList)->isEnabled());
    // Two requests made during the same run.
    window.StartListDownload();
    window.StartListDownload();
    // Three hits: the refresh on open, the timer's run, and a single follow-up for both requests.
    EXPECT_TRUE(WaitFor([&] { return server.Hits(kListPath) == 3 && !window.ListLoading(); }));
    QTest::qWait(600); // room for a wrong third run to show up
    EXPECT_EQ(server.Hits(kListPath), 3);
    // The periodic timer is armed again after the follow-up.
    EXPECT_TRUE(window.Timers().IsArmed(TimerId::kRefreshTimer));
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_EQ(window.ListModel().rowCount(), 12);
}

TEST_F(InstallTest, FindMyQuibbitsRescansTheChosenFolderUnlessCancelled)
{
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    QString picked; // what the folder picker answers
    // The folder picker answers with `picked`, where empty means cancelled.
    Services().folderPicker = [&] { return picked; };
    CZendrelDlg& window = OpenRefreshed();
    const CatalogueEntry sudoku = DemoEntry(QStringLiteral("Sudoku"));
    const QString old = Home() + QStringLiteral("/Old quibbits");
    InstallExecutable(old, sudoku.title, sudoku.exeName);
    const QByteArray settingsBefore =
        testsupport::ReadFile(ProgramFile(QStringLiteral("Zendrel.ini")));

    // A cancelled pick leaves the settings file unchanged and finds nothing.
    picked.clear();
    window.FindMyQuibbits();
    EXPECT_EQ(testsupport::ReadFile(ProgramFile(QStringLiteral("Zendrel.ini"))), settingsBefore);
    Click(ControlId::kInstalledTab);
    EXPECT_FALSE(Games().contains(sudoku.gameName));

    // Choosing the old folder stores it as PrevInstallDir and rescans it.
    picked = old;
    window.FindMyQuibbits();
    EXPECT_TRUE(testsupport::ReadFile(ProgramFile(QStringLiteral("Zendrel.ini")))
                    .contains("PrevInstallDir:=" + old.toUtf8()));
    EXPECT_TRUE(ControlsEnabled());
    // Leaving the Installed tab and coming back reloads its list after the scan.
    Click(ControlId::kGetMoreTab);
    Click(ControlId::kInstalledTab);
    EXPECT_TRUE(Games().contains(sudoku.gameName));
}

// No thread for the work: each operation says so and leaves the window usable.
TEST_F(InstallTest, OperationsSayWhenNoWorkerCanBeStarted)
{
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    const CatalogueEntry sudoku = DemoEntry(QStringLiteral("Sudoku"));
    // Sudoku is installed so that Open Location has a row to act on later.
    InstallExecutable(InstallDir(), sudoku.title, sudoku.exeName);
    CZendrelDlg& window = OpenRefreshed();
    const CatalogueEntry bingo = DemoEntry(QStringLiteral("Bingo"));
    ASSERT_TRUE(SelectRow(bingo.gameName));
    // Every worker start fails until reset, so install, list download and launch all take their
    // failure paths.
    platform::SetWorkerStartFailureForTesting(true);
    Click(ControlId::kInstallButton);
    EXPECT_EQ(InfoText(), QStringLiteral("Failed to create install thread"));
    EXPECT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Install"));
    EXPECT_TRUE(ControlsEnabled());
    // With no worker available, no list download is underway afterwards.
    window.StartListDownload();
    EXPECT_EQ(InfoText(), QStringLiteral("Failed to create list download thread"));
    EXPECT_FALSE(window.ListLoading());
    EXPECT_TRUE(ControlsEnabled());
    Click(ControlId::kInstalledTab);
    ASSERT_TRUE(SelectRow(sudoku.gameName));
    window.OnCommand(CommandId::kOpenLocationCommand);
    EXPECT_EQ(InfoText(), QStringLiteral("Failed to create launch thread"));
    platform::SetWorkerStartFailureForTesting(false);
    // The install never reached the server.
    EXPECT_EQ(server.Hits(QStringLiteral("/download/") + bingo.setupName + QStringLiteral(".exe")),
              0);
}

TEST_F(InstallTest, AnEmptyOrRelativeInstallFolderIsRefusedBeforeAnyDownload)
{
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    struct Case {
        QByteArray folder;
        const char* text;
    };
    const Case cases[] = {
        {"", "Install: no install folder is set. Choose the install folder in Settings; nothing "
             "was downloaded."},
        {"Games/Quibbits",
         "Install: the install folder \"Games/Quibbits\" is not a full path (one that starts "
         "with \"/\"). Choose the install folder in Settings; nothing was downloaded."},
    };
    const CatalogueEntry hearts = DemoEntry(QStringLiteral("Hearts"));
    const QString setupPath =
        QStringLiteral("/download/") + hearts.setupName + QStringLiteral(".exe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // The settings are rewritten for each case before OpenRefreshed, so the window reads that
        // case's folder.
        WriteSettings("[SOUND]\r\nPlaySoundOnStart:=0\r\n[GENERAL]\r\nInstallDir:=" + c.folder +
                      "\r\n");
        int started = 0;
        // A starter that only counts its calls. The count must stay at zero.
        Services().installerStarter = [&](const platform::StartRequest&) {
            ++started;
            return platform::StartResult{};
        };
        OpenRefreshed();
        ASSERT_TRUE(SelectRow(hearts.gameName, hearts.site));
        Click(ControlId::kInstallButton);
        EXPECT_EQ(InfoText(), QString::fromLatin1(c.text));
        // Time for a late download or installer start to show up.
        QTest::qWait(300);
        EXPECT_EQ(server.Hits(setupPath), 0);
        EXPECT_EQ(started, 0);
        EXPECT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Install"));
        EXPECT_TRUE(ControlsEnabled());
        Close();
    }
}

} // namespace
