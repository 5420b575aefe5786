// Launch, open location, uninstall, the running watch and update-all, end
// to end: the real maker's web server, the demo installers, quibbits and
// uninstallers, and the quibbits' windows on the X server of $DISPLAY.
#include "DemoServerWindowTest.h"
#include "Periods.h"
#include "catalogue/FileCrc32.h"
#include "platform/Opener.h"
#include "platform/Workers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <atomic>
#include <optional>

using namespace windowtest;
using testsupport::Periods;

namespace {

// Runs the window against the demo server and replaces its program starter, message boxes and
// folder opener with hooks the tests can inspect.
class QuibbitTest : public InstallTest {
protected:
    void TearDown() override
    {
        // Ends every program the recorder started before the base fixture tears down.
        started_.EndAll();
        InstallTest::TearDown();
    }
    CZendrelDlg& OpenOnServer(const testsupport::ServerProcess& server)
    {
        UseServer(server.BaseUrl());
        // Each hook looks up starter_ or opener_ when it is called, not when it is installed. A
        // test can therefore replace either one after the window is open, as later tests do. An
        // empty starter_ falls back to the recorder.
        Services().quibbitStarter = [this](const platform::StartRequest& request) {
            return starter_ ? starter_(request) : started_.Starter()(request);
        };
        Services().messageBox = [this](const QString& text, const QString& caption) {
            // Boxes are recorded as "caption: text" instead of being shown, so nothing blocks the
            // test.
            boxes_ << caption + QStringLiteral(": ") + text;
        };
        Services().opener = [this](const QString& target) { return opener_(target); };
        return OpenRefreshed();
    }
    // The window on the demo server with `game` installed through it and,
    // when asked, made outdated and found so by a rescan.
    CatalogueEntry OpenWithInstalled(const char* game, bool outdated = false)
    {
        // The server is kept in server_, so it outlives this helper and tests can still count hits
        // or set faults on it.
        server_.emplace(kSite);
        EXPECT_TRUE(server_->IsRunning());
        OpenOnServer(*server_);
        const CatalogueEntry entry = DemoEntry(QString::fromLatin1(game));
        EXPECT_TRUE(InstallThroughWindow(entry)) << InfoText().toStdString();
        if (outdated) {
            Outdate(entry);
            // The rescan is what makes the window compare the changed executable against the
            // catalogue checksum.
            Window().RescanInstalled();
        }
        return entry;
    }
    // Installs the demo quibbit through the window; it then offers Launch.
    bool InstallThroughWindow(const CatalogueEntry& entry)
    {
        Click(ControlId::kGetMoreTab);
        if (!SelectRow(entry.gameName, entry.site))
            return false;
        Click(ControlId::kInstallButton);
        return WaitFor([&] { return Shown(ControlId::kLaunchButton); });
    }
    QString Status(const CatalogueEntry& entry)
    {
        const int row = Window().ListModel().FindRow(entry.gameName, entry.site);
        // The status is read from column 2 of the view. "(not listed)" stands in when the row is
        // filtered out or missing.
        return row < 0 ? QStringLiteral("(not listed)") : Column(2)[row];
    }
    // Returns a copy of the entry as the catalogue holds it now, or nullopt. Tests dereference it
    // directly.
    std::optional<CatalogueEntry> Current(const CatalogueEntry& entry)
    {
        const EntrySequence& catalogue = Window().Catalogue();
        const qsizetype at = catalogue.IndexOf(QuibbitKey(entry.gameName, entry.site));
        return at < 0 ? std::nullopt : std::optional(catalogue.at(at));
    }
    qsizetype Started() { return started_.Count(); }
    void KillQuibbits() { started_.EndAll(); }
    static bool HasDisplay() { return !qEnvironmentVariableIsEmpty("DISPLAY"); }
    // Makes an installed quibbit's executable differ from the catalogue.
    void Outdate(const CatalogueEntry& entry)
    {
        // Appending bytes changes the file's CRC, so it no longer matches the catalogue checksum.
        // The ASSERT returns from this void helper on failure.
        QFile exe(InstallDir() + u'/' + entry.title + u'/' + entry.exeName);
        ASSERT_TRUE(exe.open(QIODevice::Append));
        exe.write("outdated");
    }
    bool UpToDate(const CatalogueEntry& entry)
    {
        std::uint32_t crc = 0;
        // FileCrc32 returns 0 on success. The CRC's text form must then equal the catalogue's
        // checksum.
        return FileCrc32(InstallDir() + u'/' + entry.title + u'/' + entry.exeName, crc) == 0 &&
               Crc32Text(crc) == entry.checksum;
    }

    // Empty unless OpenWithInstalled started the server.
    std::optional<testsupport::ServerProcess> server_;
    StartedPrograms started_;
    QStringList boxes_;
    // A test's own starter and opener, in place of the recorder and the desktop's.
    WindowServices::Starter starter_;
    // By default the hook hands the folder to XdgOpener, the desktop's opener.
    std::function<int(const QString&)> opener_ = [](const QString& target) {
        return platform::XdgOpener().Open(target);
    };
};

// Three quibbits whose windows are found three ways: the plain watch key,
// the watch-key table and the alternative-site table.
TEST_F(QuibbitTest, LaunchShowsRunningWhileTheQuibbitsWindowIsOpen)
{
    // Each quibbit opens a real window, so the test is skipped when DISPLAY is unset.
    if (!HasDisplay())
        GTEST_SKIP() << "needs an X server for the quibbits' windows";
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning());
    OpenOnServer(server);
    for (const char* game : {"Checkers", "Mahjong Tiles", "Bingo"}) {
        SCOPED_TRACE(game);
        const CatalogueEntry entry = DemoEntry(QString::fromLatin1(game));
        ASSERT_TRUE(InstallThroughWindow(entry)) << InfoText().toStdString();
        // The status before launch, which must come back once the quibbit ends.
        const QString base = Current(entry)->baseStatus;
        Click(ControlId::kFavButton); // a favourite, so its copy is watched too
        Click(ControlId::kLaunchButton);
        // Straight after the click the button reads "Launching" and is disabled, until the watch
        // finds the quibbit's window.
        EXPECT_EQ(Caption(ControlId::kLaunchButton), QStringLiteral("Launching"));
        EXPECT_FALSE(Button(ControlId::kLaunchButton)->isEnabled());
        EXPECT_TRUE(WaitFor([&] { return Caption(ControlId::kLaunchButton) == u"Running"; }));
        EXPECT_TRUE(WaitFor([&] { return Status(entry) == u"Running"; }))
            << Status(entry).toStdString();
        EXPECT_EQ(Current(entry)->status, QStringLiteral("Running"));
        EXPECT_EQ(Window().Favorites().last().status, QStringLiteral("Running"));

        const qsizetype groups = Window().RunWatches().Groups().size();
        // A second launch while the first is running must start a program but reuse the existing
        // watch group.
        Window().OnCommand(CommandId::kLaunchCommand); // a second launch adds no watch
        EXPECT_EQ(Window().RunWatches().Groups().size(), groups);
        // Waits until the recorder counts two started programs.
        ASSERT_TRUE(WaitFor([&] { return Started() == 2; }));

        KillQuibbits();
        // Once the quibbit's window is gone, the list, the catalogue entry and the favourite copy
        // all return to the saved status.
        EXPECT_TRUE(WaitFor([&] { return Status(entry) == base; })) << Status(entry).toStdString();
        EXPECT_EQ(Current(entry)->status, base);
        EXPECT_EQ(Window().Favorites().last().status, base);
        EXPECT_TRUE(WaitFor([&] { return Caption(ControlId::kLaunchButton) == u"Launch"; }));
    }
    // One watch group per launched quibbit is left after the loop.
    EXPECT_EQ(Window().RunWatches().Groups().size(), 3);
}

TEST_F(QuibbitTest, LaunchFailureShowsItsStartText)
{
    const CatalogueEntry checkers = OpenWithInstalled("Checkers");
    ASSERT_FALSE(HasFailure());
    std::atomic<int> attempts{0};
    // Uses the real detached start so the missing file produces the system's failure text.
    // attempts counts each start request.
    starter_ = [&](const platform::StartRequest& request) {
        ++attempts; // the worker has ended before the failure text is shown
        return platform::StartDetached(request);
    };
    // The executable vanished after the selection found it. A double click
    // on the row launches while the button offers Launch.
    ASSERT_TRUE(QFile::remove(Current(checkers)->installedPath));
    auto* list = Window().findChild<QTableView*>(QString::number(ControlId::kList));
    // The centre of the selected row's first cell, which the window selected after the install.
    const QPoint row = list->visualRect(Window().ListModel().index(SelectedRow(), 0)).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
    EXPECT_TRUE(
        WaitFor([&] { return InfoText() == u"Launch: The specified file was not found."; }, 5000))
        << InfoText().toStdString();
    EXPECT_EQ(attempts, 1);
    // After a failed start the button stays at "Launching" and disabled, which is why the next
    // double click is ignored.
    EXPECT_EQ(Caption(ControlId::kLaunchButton), QStringLiteral("Launching"));
    EXPECT_FALSE(Button(ControlId::kLaunchButton)->isEnabled());
    // While it reads "Launching", a double click does nothing.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
    // Gives any queued launch time to reach the starter before the count is checked.
    QTest::qWait(300);
    EXPECT_EQ(attempts, 1);
}

TEST_F(QuibbitTest, UninstallWaitsForTheQuibbitThenRefreshesTheCatalogue)
{
    const CatalogueEntry checkers = OpenWithInstalled("Checkers");
    ASSERT_FALSE(HasFailure());
    CZendrelDlg& window = Window();

    // Marking the entry Running makes uninstall refuse with a message box and leave its watch
    // timer unarmed.
    window.ChangeEntry(checkers.gameName, checkers.site,
                       [](CatalogueEntry& e) { e.status = QStringLiteral("Running"); });
    window.OnCommand(CommandId::kUninstallCommand);
    EXPECT_EQ(boxes_, QStringList{QStringLiteral("The quibbit is currently running: Please close "
                                                 "the quibbit before uninstalling")});
    EXPECT_FALSE(window.Timers().IsArmed(TimerId::kUninstallWatchTimer));

    window.ChangeEntry(checkers.gameName, checkers.site,
                       [](CatalogueEntry& e) { e.status = e.baseStatus; });
    ASSERT_TRUE(SelectRow(checkers.gameName, checkers.site));
    window.OnCommand(CommandId::kUninstallCommand);
    EXPECT_EQ(boxes_.size(), 1);
    const QString folder = InstallDir() + u'/' + checkers.title;
    // Uninstalling removes the quibbit's folder, then refreshes the catalogue so the entry is no
    // longer installed.
    EXPECT_TRUE(WaitFor([&] { return !QFileInfo::exists(folder); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return !Current(checkers)->installed; }, 10000))
        << "the refresh after the uninstall";
    EXPECT_FALSE(window.Timers().IsArmed(TimerId::kUninstallWatchTimer));
    Click(ControlId::kGetMoreTab);
    EXPECT_TRUE(Games().contains(checkers.gameName)) << "back on Get more";
}

TEST_F(QuibbitTest, OpenLocationAndUninstallNeedTheirFilesUnderTheInstallFolder)
{
    // Found installed under ~/Games, not under the install folder.
    const CatalogueEntry sudoku = DemoEntry(QStringLiteral("Sudoku"));
    // Sudoku's executable is placed under ~/Games, outside the install folder, so both commands
    // below must fail with a message box.
    InstallExecutable(Home() + QStringLiteral("/Games"), sudoku.title, sudoku.exeName);
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning());
    CZendrelDlg& window = OpenOnServer(server);
    QStringList opened;
    // Replaced after the window opened. This works because the opener hook looks up opener_ at
    // call time.
    opener_ = [&](const QString& folder) {
        opened << folder;
        return 0;
    };
    Click(ControlId::kInstalledTab);
    ASSERT_TRUE(SelectRow(sudoku.gameName));
    window.OnCommand(CommandId::kOpenLocationCommand);
    window.OnCommand(CommandId::kUninstallCommand);
    EXPECT_EQ(boxes_,
              (QStringList{QStringLiteral("Open location failed: Cannot locate quibbit file"),
                           QStringLiteral("Uninstall failed: Uninstaller file missing")}));

    const CatalogueEntry checkers = DemoEntry(QStringLiteral("Checkers"));
    ASSERT_TRUE(InstallThroughWindow(checkers));
    window.OnCommand(CommandId::kOpenLocationCommand);
    EXPECT_TRUE(WaitFor([&] { return !opened.isEmpty(); }, 5000));
    // For Checkers, installed through the window, the opener gets its folder under the install
    // folder, and no further box appears.
    EXPECT_EQ(opened, QStringList{InstallDir() + u'/' + checkers.title});
    EXPECT_EQ(boxes_.size(), 2);
}

TEST_F(QuibbitTest, ARightClickOffersUninstallForInstalledRowsAndAnyChoiceRunsIt)
{
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning());
    CZendrelDlg& window = OpenOnServer(server);
    window.activateWindow();
    QStringList offered;
    int menus = 0;
    // Arms a handler for the next menu that opens. The handler counts menus, records the items
    // offered and runs `choose`. `choose` is captured by value because it is a parameter that is
    // gone once offerOnce returns.
    const auto offerOnce = [&](std::function<void(QMenu*)> choose) {
        WhenMenuOpens(&window, [&, choose](QMenu* menu) {
            ++menus;
            offered = SpokenItems(menu);
            choose(menu);
        });
    };
    // Not installed: a right click selects the row and offers nothing.
    const CatalogueEntry bingo = DemoEntry(QStringLiteral("Bingo"));
    ASSERT_TRUE(RightClickRow(bingo.gameName));
    EXPECT_EQ(Window().ListModel().Row(SelectedRow()).game, bingo.gameName);
    // Gives a menu time to appear. None must open for a row that is not installed.
    QTest::qWait(200);
    EXPECT_EQ(menus, 0);

    // Installed: the menu opens on the right click; Escape chooses nothing.
    const CatalogueEntry checkers = DemoEntry(QStringLiteral("Checkers"));
    ASSERT_TRUE(InstallThroughWindow(checkers));
    offerOnce([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
    ASSERT_TRUE(RightClickRow(checkers.gameName));
    EXPECT_TRUE(WaitFor([&] { return menus == 1; }, 5000));
    EXPECT_EQ(offered, QStringList{QStringLiteral("Uninstall")});
    // Escape closes the menu without running Uninstall, so the quibbit stays installed.
    QTest::qWait(300);
    EXPECT_TRUE(Current(checkers)->installed);

    // A screen reader's press on the item runs it and closes the menu.
    offerOnce([](QMenu* menu) { EXPECT_TRUE(PressAccessibly(menu, QStringLiteral("Uninstall"))); });
    ASSERT_TRUE(RightClickRow(checkers.gameName));
    EXPECT_TRUE(WaitFor([&] { return menus == 2; }, 5000));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closed";
    EXPECT_TRUE(WaitFor([&] { return !Current(checkers)->installed; }, 10000))
        << "the menu's Uninstall ran";

    // Chosen with the keyboard.
    const CatalogueEntry sudoku = DemoEntry(QStringLiteral("Sudoku"));
    ASSERT_TRUE(InstallThroughWindow(sudoku));
    offerOnce([](QMenu* menu) {
        // Uninstall is the only item, so Down moves to it and Return triggers it.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    ASSERT_TRUE(RightClickRow(sudoku.gameName));
    EXPECT_TRUE(WaitFor([&] { return menus == 3; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return !Current(sudoku)->installed; }, 10000));
}

TEST_F(QuibbitTest, UpdateAllUpdatesEveryOutdatedQuibbitInTurn)
{
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning());
    CZendrelDlg& window = OpenOnServer(server);
    const CatalogueEntry checkers = DemoEntry(QStringLiteral("Checkers"));
    const CatalogueEntry hearts = DemoEntry(QStringLiteral("Hearts"));
    for (const CatalogueEntry* e : {&checkers, &hearts}) {
        ASSERT_TRUE(InstallThroughWindow(*e));
        // Each quibbit is installed, then its executable is changed, so the rescan marks both as
        // outdated.
        Outdate(*e);
    }
    window.RescanInstalled();
    Click(ControlId::kInstalledTab);
    ASSERT_TRUE(Current(checkers)->updateAvailable && Current(hearts)->updateAvailable);
    ASSERT_TRUE(Shown(ControlId::kUpdateAllButton));
    Click(ControlId::kUpdateAllButton);
    // While update-all runs, Stop replaces Update all.
    EXPECT_FALSE(Shown(ControlId::kUpdateAllButton));
    EXPECT_TRUE(Shown(ControlId::kStopButton));
    EXPECT_TRUE(WaitFor([&] { return InfoText() == u"Update all complete"; }, 30000))
        << InfoText().toStdString();
    EXPECT_FALSE(Shown(ControlId::kStopButton));
    EXPECT_FALSE(window.UpdateAllRunning());
    EXPECT_FALSE(window.Timers().IsArmed(TimerId::kUpdateAllTimer));
    for (const CatalogueEntry* e : {&checkers, &hearts}) {
        SCOPED_TRACE(e->gameName.toStdString());
        EXPECT_FALSE(Current(*e)->updateAvailable);
        EXPECT_TRUE(UpToDate(*e));
        // Each setup is downloaded twice: once for the first install and once for the update.
        EXPECT_EQ(server.Hits(QStringLiteral("/download/") + e->setupName + QStringLiteral(".exe")),
                  2);
    }
}

// A step whose install cannot start ends update-all with the reason in view,
// instead of taking the same quibbit again and again.
TEST_F(QuibbitTest, UpdateAllEndsAtAStepThatCannotStartAndKeepsItsReason)
{
    const CatalogueEntry checkers = OpenWithInstalled("Checkers", true);
    ASSERT_FALSE(HasFailure());
    CZendrelDlg& window = Window();
    Click(ControlId::kInstalledTab);
    ASSERT_TRUE(Shown(ControlId::kUpdateAllButton));
    // Makes starting a worker fail, so the first update step cannot start its install.
    platform::SetWorkerStartFailureForTesting(true);
    Click(ControlId::kUpdateAllButton);
    const bool ended = WaitFor([&] { return !window.UpdateAllRunning(); }, 5000);
    // Cleared before the ASSERT, so a failed wait cannot leave worker starts failing for later
    // tests.
    platform::SetWorkerStartFailureForTesting(false);
    ASSERT_TRUE(ended);
    EXPECT_EQ(InfoText(), QStringLiteral("Failed to create install thread"));
    EXPECT_FALSE(Shown(ControlId::kStopButton));
    EXPECT_FALSE(window.Timers().IsArmed(TimerId::kUpdateAllTimer));
    EXPECT_TRUE(ControlsEnabled());
    // One hit means the update step never downloaded; the only download was the first install.
    EXPECT_EQ(
        server_->Hits(QStringLiteral("/download/") + checkers.setupName + QStringLiteral(".exe")),
        1)
        << "only the first install downloaded";
}

TEST_F(QuibbitTest, UpdateAllWithNothingToUpdateCompletesAtOnce)
{
    testsupport::ServerProcess server(kSite);
    ASSERT_TRUE(server.IsRunning());
    CZendrelDlg& window = OpenOnServer(server);
    // With nothing outdated, Stop still shows at first. Update all then completes on its own
    // without the button being clicked.
    window.OnUpdateAll();
    EXPECT_TRUE(Shown(ControlId::kStopButton));
    EXPECT_TRUE(WaitFor([&] { return InfoText() == u"Update all complete"; }, 5000));
    EXPECT_FALSE(Shown(ControlId::kStopButton));
    EXPECT_FALSE(window.Timers().IsArmed(TimerId::kUpdateAllTimer));
}

// Stop, and Launch while update-all runs, end the update at its download.
TEST_F(QuibbitTest, StopDuringAnUpdateDownloadRestoresTheWindowWithoutAFailureText)
{
    // Set before the window opens, this makes the stall period 30,000.
    qputenv("ZENDREL_PERIODS", "stall=30000");
    const CatalogueEntry checkers = OpenWithInstalled("Checkers", true);
    ASSERT_FALSE(HasFailure());
    CZendrelDlg& window = Window();
    testsupport::ServerProcess& server = *server_;
    // The server stalls the setup download, so the update is still downloading when it is stopped.
    ASSERT_TRUE(
        server.SetFault(QStringLiteral("/download/") + checkers.setupName + QStringLiteral(".exe"),
                        QStringLiteral("stall:1000")));
    // Two ways to end the update are tried: the Stop button and the Launch command. The control
    // and command ids are stored together as plain ints.
    for (const int stopper :
         std::initializer_list<int>{ControlId::kStopButton, CommandId::kLaunchCommand}) {
        SCOPED_TRACE(stopper);
        Click(ControlId::kInstalledTab);
        window.OnUpdateAll();
        ASSERT_TRUE(
            WaitFor([&] { return window.Timers().IsArmed(TimerId::kDownloadAnimTimer); }, 5000));
        EXPECT_TRUE(WaitFor([&] { return !Shown(ControlId::kInstallButton); }, 5000))
            << "update-all's animation hides the Install button";
        if (stopper == ControlId::kStopButton)
            Click(ControlId::kStopButton);
        else
            window.OnCommand(CommandId::kLaunchCommand);
        // The info text is empty as soon as the stop returns, and it must still be empty once the
        // controls come back.
        EXPECT_EQ(InfoText(), QString());
        EXPECT_FALSE(window.UpdateAllRunning());
        EXPECT_FALSE(Shown(ControlId::kStopButton));
        EXPECT_TRUE(
            WaitFor([&] { return ControlsEnabled() && Shown(ControlId::kInstallButton); }, 5000));
        EXPECT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Install"));
        EXPECT_EQ(InfoText(), QString()) << "no failure text after a stop";
        EXPECT_FALSE(window.Timers().IsArmed(TimerId::kUpdateAllTimer));
    }
}

TEST_F(QuibbitTest, UpdateAllStopsAndNamesTheQuibbitWhoseInstallTimedOut)
{
    const CatalogueEntry checkers = OpenWithInstalled("Checkers", true);
    ASSERT_FALSE(HasFailure());
    CZendrelDlg& window = Window();
    // The demo installer is held for 60,000 ms, far longer than the 1,500 ms install timeout set
    // next, so the timeout fires first.
    qputenv("ZENDREL_DEMO_INSTALL_DELAY_MS", "60000");
    qputenv("ZENDREL_PERIODS", Periods({{"stall", 600}, {TimerId::kInstallTimeoutTimer, 1500}}));
    Click(ControlId::kInstalledTab);
    window.OnUpdateAll();
    EXPECT_TRUE(WaitFor([&] { return !window.UpdateAllRunning(); }, 15000));
    // The install's own failure text comes first. Then, after a blank line, comes the update-all
    // message naming the quibbit as "<game> - <site>".
    EXPECT_EQ(InfoText(), QStringLiteral("Install failed: timed out - during update attempt\r\n\r\n"
                                         "Update all stopped: Checkers - Arena did not finish "
                                         "updating."));
    EXPECT_FALSE(Shown(ControlId::kStopButton));
    EXPECT_FALSE(window.Timers().IsArmed(TimerId::kUpdateAllTimer));
    EXPECT_TRUE(Shown(ControlId::kInstallButton));
    // The quibbit is still outdated, so the button offers Update instead of Install.
    EXPECT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Update"));
    EXPECT_TRUE(ControlsEnabled());
}

} // namespace
