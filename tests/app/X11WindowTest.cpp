// The real program on a real X server with a window manager: the start-up
// topmost state as the window manager sees it, and a close through it.
#include "Periods.h"
#include "ServerProcess.h"
#include "TestSupport.h"
#include "ids/TimerIds.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>
// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>

namespace {

using testsupport::Periods;
using testsupport::TempFolder;

// An Xvfb display of its own with openbox on it, so no other test's
// windows or window manager interfere. The server never resets: without
// -noreset it restarts when the probing xprop disconnects, and a client
// connecting just then (openbox, Zendrel) is refused.
class Desktop {
public:
    // Display numbers are tried until a free one yields an Xvfb that answers. A false return means
    // either Xvfb could not be launched at all, or all twenty numbers were taken or never
    // answered, or openbox did not take over the screen within ten seconds.
    bool Start()
    {
        // Each attempt moves the number on by seven, so a busy number does not stop the run.
        for (int attempt = 0; attempt < 20; ++attempt) {
            // The number stays within 300 to 899 and depends on the process id. For example, pid
            // 1000 gives 300 + 1000 % 600 = ":700" first, then 300 + 1007 % 600 = ":707".
            display_ = QStringLiteral(":%1").arg(300 + (getpid() + attempt * 7) % 600);
            // A socket under /tmp/.X11-unix means some server already holds that number, so it is
            // skipped without starting Xvfb.
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X") + display_.mid(1)))
                continue;
            xvfb_.start(QStringLiteral("Xvfb"),
                        {display_, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                         QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("800x600x24")});
            // If the Xvfb program cannot be started, another display number would not help, so the
            // method gives up at once.
            if (!xvfb_.waitForStarted(5000))
                return false;
            // The server is ready only once a client can read its root window: xprop exits with 0
            // once connections are accepted.
            if (QTest::qWaitFor([&] { return Ask({QStringLiteral("-root")}).exitCode == 0; }, 5000))
                break;
            // This server never answered, for example because another one won the race for the
            // number. It is ended and reaped before the loop tries the next number.
            xvfb_.kill();
            xvfb_.waitForFinished();
        }
        // Reached after a break or after all twenty attempts. Only a running Xvfb counts as
        // success.
        if (xvfb_.state() != QProcess::Running)
            return false;
        // openbox must run on this display, not on the $DISPLAY the test run itself inherited.
        openbox_.setProcessEnvironment(Environment());
        openbox_.start(QStringLiteral("openbox"), {});
        // A running openbox process is not enough. The window manager is in charge only once it
        // sets _NET_SUPPORTING_WM_CHECK on the root window, which xprop prints as a "window id".
        return openbox_.waitForStarted(5000) &&
               QTest::qWaitFor(
                   [&] {
                       return Ask({QStringLiteral("-root"),
                                   QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                           .out.contains("window id");
                   },
                   10000);
    }
    // trayer as the tray host, in the top right corner.
    bool StartTrayHost()
    {
        // trayer draws on this display, like openbox.
        trayer_.setProcessEnvironment(Environment());
        trayer_.start(QStringLiteral("trayer"),
                      {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                       QStringLiteral("right"), QStringLiteral("--widthtype"),
                       QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("100"),
                       QStringLiteral("--height"), QStringLiteral("24")});
        // trayer counts as ready only once it owns the tray selection, since Zendrel's tray icon
        // needs an owner to embed into.
        return trayer_.waitForStarted(5000) && QTest::qWaitFor([&] { return TrayOwned(); }, 10000);
    }
    // True once a tray host owns the tray selection of screen 0.
    bool TrayOwned() const
    {
        // Each call opens and closes its own Xlib connection. It answers false while the server is
        // not reachable, so it can be polled from qWaitFor.
        Display* display = XOpenDisplay(display_.toLocal8Bit().constData());
        if (!display)
            return false;
        // With False, the atom is created if it does not yet exist, so the owner query always has
        // an atom to ask about.
        const Atom tray = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
        const bool owned = XGetSelectionOwner(display, tray) != None;
        XCloseDisplay(display);
        return owned;
    }
    ~Desktop()
    {
        // The tray host and window manager are stopped before the server they are clients of. Each
        // gets a polite terminate, is killed after three seconds, and is then reaped.
        for (QProcess* p : {&trayer_, &openbox_, &xvfb_}) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished();
        }
    }
    // The system environment with DISPLAY pointing at this Xvfb, so every child process started
    // through it draws here.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        return env;
    }
    // A program on this display, given five seconds.
    testsupport::RunResult RunHere(const QString& program, const QStringList& args) const
    {
        // When the program does not finish within five seconds, the result keeps its default exit
        // code and empty output, and stderr is never read.
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(program, args);
        testsupport::RunResult r;
        if (p.waitForFinished(5000)) {
            r.exitCode = p.exitCode();
            r.out = p.readAllStandardOutput();
        }
        return r;
    }
    testsupport::RunResult Ask(const QStringList& args) const
    {
        return RunHere(QStringLiteral("xprop"), args);
    }
    testsupport::RunResult Xdotool(const QStringList& args) const
    {
        return RunHere(QStringLiteral("xdotool"), args);
    }
    // Zendrel's shown windows, with their id and place: by title (the main
    // window) or by class (also the tray icon, embedded deep in the tray
    // host, and menus).
    QList<std::pair<QByteArray, QRect>> ZendrelWindows(bool byClass = false) const
    {
        // Ids come from one xdotool search, one per line. Each id's geometry is then read in a
        // second xdotool call.
        QList<std::pair<QByteArray, QRect>> found;
        // The patterns are anchored, so a window called "Zendrel - something" or of class
        // "zendrel2" does not match.
        const QByteArray ids =
            Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     byClass ? QStringLiteral("--class") : QStringLiteral("--name"),
                     byClass ? QStringLiteral("^zendrel$") : QStringLiteral("^Zendrel$")})
                .out;
        for (const QByteArray& id : ids.split('\n')) {
            if (id.trimmed().isEmpty())
                continue;
            // With --shell, xdotool prints KEY=VALUE lines such as "X=10", "WIDTH=366" and
            // "HEIGHT=438". These are parsed into the map below.
            const QByteArray shell = Xdotool({QStringLiteral("getwindowgeometry"),
                                              QStringLiteral("--shell"), QString::fromLatin1(id)})
                                         .out;
            QMap<QByteArray, int> v;
            for (const QByteArray& line : shell.split('\n')) {
                // eq > 0 skips lines without '=' and lines with an empty key. A missing key reads
                // as 0 in the QRect.
                const qsizetype eq = line.indexOf('=');
                if (eq > 0)
                    v[line.left(eq)] = line.mid(eq + 1).toInt();
            }
            // The id is trimmed so it can be passed back to xdotool and compared with other ids.
            found.append({id.trimmed(),
                          QRect(v.value("X"), v.value("Y"), v.value("WIDTH"), v.value("HEIGHT"))});
        }
        return found;
    }
    // The tray icon is the small one; the main window the large one.
    static constexpr int kIconMaxSide = 64;
    // A 24x24 tray icon qualifies. A 366x438 main window, or a menu wider than 64 pixels, does
    // not.
    QList<QRect> TrayIcons() const
    {
        QList<QRect> icons;
        for (const auto& [id, rect] : ZendrelWindows(true))
            if (rect.width() <= kIconMaxSide && rect.height() <= kIconMaxSide)
                icons << rect;
        return icons;
    }
    // Ids are joined with newlines, so an empty result means the main window is hidden, and a '\n'
    // in the result means more than one window is large and titled "Zendrel".
    QByteArray MainWindowIds() const
    {
        QByteArrayList ids;
        for (const auto& [id, rect] : ZendrelWindows())
            if (rect.width() > kIconMaxSide)
                ids << id;
        return ids.join('\n');
    }
    // This is xprop's raw text for the window titled "Zendrel". Callers look inside it for atom
    // names such as _NET_WM_STATE_ABOVE.
    QByteArray MainWindowState() const
    {
        return Ask({QStringLiteral("-name"), QStringLiteral("Zendrel"),
                    QStringLiteral("_NET_WM_STATE")})
            .out;
    }

private:
    // The display in ":N" form, chosen by Start. Environment() passes it to every child process.
    QString display_;
    // The three processes belong to the Desktop and live until its destructor ends them.
    QProcess xvfb_;
    QProcess openbox_;
    QProcess trayer_;
};

// Each test gets its own Desktop and fresh temporary folders for the program and for HOME. Zendrel
// itself is started only by StartZendrel.
class X11WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_FAIL is fatal in SetUp, so the test body never runs without a desktop.
        if (!desktop_.Start())
            GTEST_FAIL() << "no Xvfb with openbox";
        // A one-entry list in the program folder. It has '#'-separated fields and a CRLF line
        // ending, and its third field names the install folder used by InstalledX11Test.
        program_.Write(
            QStringLiteral("gnames.txt"),
            "Chess#Arena#Chess Quibbit - Arena#Chess.exe#ArenaChessSetup#0x0#1/1/2020#Notes.\r\n");
    }
    // May be called more than once in a test. Each call rewrites Zendrel.ini, always with the
    // start sound off, followed by the test's own settings.
    void StartZendrel(const QByteArray& ini, const QString& server = {})
    {
        program_.Write(QStringLiteral("Zendrel.ini"), "[SOUND]\r\nPlaySoundOnStart:=0\r\n" + ini);
        QProcessEnvironment env = desktop_.Environment();
        // Without a server argument, ZENDREL_SERVER is simply not set.
        if (!server.isEmpty())
            env.insert(QStringLiteral("ZENDREL_SERVER"), server);
        env.insert(QStringLiteral("ZENDREL_HOME"), program_.Path());
        // A temporary HOME keeps Zendrel away from the user's own files.
        env.insert(QStringLiteral("HOME"), home_.Path());
        // The topmost period is shortened to 1500 ms, so the start-up topmost phase ends well
        // within the tests' waits.
        env.insert(QStringLiteral("ZENDREL_PERIODS"),
                   QString::fromLatin1(Periods({{TimerId::kTopmostOffTimer, 1500}})));
        // Forcing xcb makes Qt use the Xvfb display even where another platform plugin would be
        // picked.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        zendrel_.setProcessEnvironment(env);
        zendrel_.start(QStringLiteral(ZENDREL_APP), {});
        ASSERT_TRUE(zendrel_.waitForStarted(5000));
        // Qt sets the state before it maps the window: wait for both.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // This waits up to thirty seconds for the main window's state property and for a
                // visible main window.
                return desktop_.MainWindowState().contains("_NET_WM_STATE") &&
                       !desktop_.MainWindowIds().isEmpty();
            },
            30000))
            << "the main window did not appear; Zendrel printed:\n"
            << zendrel_.readAllStandardError().toStdString();
    }
    // Tests may call this themselves to end one Zendrel before starting another. A process that
    // has already exited is left alone.
    void TearDown() override
    {
        if (zendrel_.state() != QProcess::NotRunning) {
            zendrel_.kill();
            zendrel_.waitForFinished();
        }
    }

    Desktop desktop_;
    // Zendrel's program folder, given as ZENDREL_HOME. It holds gnames.txt, Zendrel.ini and any
    // files Zendrel writes there.
    TempFolder program_;
    // Serves as HOME. InstalledX11Test also puts the install folder and the uninstaller's mark
    // file here.
    TempFolder home_;
    QProcess zendrel_;
};

TEST_F(X11WindowTest, TopmostForTheFirstPeriodThenNormalWithoutBeingRemapped)
{
    StartZendrel("");
    // The id is taken while the window is still topmost. It is compared again at the end to prove
    // no second window replaced it.
    const QByteArray ids = desktop_.MainWindowIds();
    ASSERT_FALSE(ids.isEmpty());
    EXPECT_FALSE(ids.contains('\n')) << "one main window";
    // Right after start-up, the window manager must already report the window as above the others.
    EXPECT_TRUE(desktop_.MainWindowState().contains("_NET_WM_STATE_ABOVE"));
    // After the 1500 ms period, the ABOVE state must be dropped within ten seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !desktop_.MainWindowState().contains("_NET_WM_STATE_ABOVE"); }, 10000));
    // WM_STATE is set by the window manager. "Normal" means the window is shown, not iconic or
    // withdrawn, after the ABOVE state was dropped.
    const QByteArray mapState =
        desktop_
            .Ask({QStringLiteral("-name"), QStringLiteral("Zendrel"), QStringLiteral("WM_STATE")})
            .out;
    EXPECT_TRUE(mapState.contains("Normal")) << mapState.constData();
    EXPECT_EQ(desktop_.MainWindowIds(), ids) << "the same window, never re-created";
    EXPECT_EQ(zendrel_.state(), QProcess::Running);
}

TEST_F(X11WindowTest, AlwaysOnTopStaysAbove)
{
    StartZendrel("[GENERAL]\r\nAlwaysOnTop2:=1\r\n");
    // With AlwaysOnTop2 set, the window starts above, the same as in a normal start.
    EXPECT_TRUE(desktop_.MainWindowState().contains("_NET_WM_STATE_ABOVE"));
    // Past the start's topmost period (112=1500, armed before the window
    // maps) the window must still be above: watch for the state to drop.
    EXPECT_FALSE(QTest::qWaitFor(
        [&] { return !desktop_.MainWindowState().contains("_NET_WM_STATE_ABOVE"); }, 2500))
        << "always on top, yet no longer above";
}

// Chess installed under the install folder, with an uninstaller that leaves
// a mark when it runs and removes itself, as the maker's do.
class InstalledX11Test : public X11WindowTest {
protected:
    // The folder name matches the third field of the gnames.txt entry, so Zendrel finds Chess
    // installed under InstallDir.
    void SetUp() override
    {
        X11WindowTest::SetUp();
        const QString folder = home_.File(QStringLiteral("Quibbits/Chess Quibbit - Arena"));
        ASSERT_TRUE(QDir().mkpath(folder));
        // Only the executable's presence matters here. Its content is a placeholder.
        testsupport::WriteFile(folder + QStringLiteral("/Chess.exe"), "quibbit");
        uninstaller_ = folder + QStringLiteral("/unins000.exe");
        mark_ = home_.File(QStringLiteral("uninstalled"));
        // The uninstaller is a shell script. It writes "ran" into the mark file, then deletes its
        // own file through $0.
        testsupport::WriteFile(uninstaller_, "#!/bin/sh\necho ran > '" + mark_.toLocal8Bit() +
                                                 "'\nrm -f \"$0\"\n");
        // It gets the owner's execute bit so it can be started directly.
        QFile::setPermissions(uninstaller_, QFile::permissions(uninstaller_) | QFile::ExeOwner);
    }
    QByteArray InstallDirSetting() const
    {
        // Opens on the Installed tab, where the installed quibbit is listed.
        return "[GENERAL]\r\nStarttab:=1\r\nInstallDir:=" +
               home_.File(QStringLiteral("Quibbits")).toLocal8Bit() + "\r\n";
    }
    // Zendrel's shown windows other than the main window: its menus.
    QList<QRect> Menus() const
    {
        // Main-window ids are read once per call. Every other visible window of class zendrel
        // counts as a menu; no tray host runs in this fixture, so no tray icon is among them.
        QList<QRect> menus;
        const QByteArray main = desktop_.MainWindowIds();
        for (const auto& [id, rect] : desktop_.ZendrelWindows(true))
            if (!main.contains(id))
                menus << rect;
        return menus;
    }
    void Keys(const QStringList& keys)
    {
        // Keys are sent one at a time, with 100 ms between them, so Zendrel handles each one
        // before the next arrives.
        for (const QString& key : keys) {
            desktop_.Xdotool({QStringLiteral("key"), key});
            QTest::qWait(100);
        }
    }

    // Path of the script written in SetUp.
    QString uninstaller_;
    // The file the script creates when it runs. Its presence is the only sign that Uninstall
    // started the uninstaller.
    QString mark_;
};

TEST_F(InstalledX11Test, RightClickAndTheMenuKeyOfferUninstallOnAnInstalledRow)
{
    StartZendrel(InstallDirSetting());
    const QString id = QString::fromLatin1(desktop_.MainWindowIds());
    ASSERT_FALSE(id.isEmpty());
    // Activating the window makes xdotool's key presses go to Zendrel.
    desktop_.Xdotool({QStringLiteral("windowactivate"), id});
    // The list sits at (15, 102) of the window; its one row lies below the
    // header, whose height depends on the font: try down the first rows.
    bool menuShown = false;
    // The clicks are tried at y = 122, 130, 138, 146, 154 and 162, relative to the window,
    // stopping at the first one that opens a menu.
    for (int y = 102 + 20; y <= 102 + 60 && !menuShown; y += 8) {
        // --window makes the coordinates relative to the main window. Button 3 is the right
        // button.
        desktop_.Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id,
                          QStringLiteral("75"), QString::number(y), QStringLiteral("click"),
                          QStringLiteral("3")});
        menuShown = QTest::qWaitFor([&] { return !Menus().isEmpty(); }, 1500);
    }
    ASSERT_TRUE(menuShown) << "a right click on the installed row opens the list's menu";
    // Escape must close the menu without running anything.
    Keys({QStringLiteral("Escape")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Menus().isEmpty(); }, 5000));
    EXPECT_FALSE(QFile::exists(mark_)) << "closing the menu chooses nothing";

    // The keyboard's menu key opens it on the selected row; Uninstall runs.
    Keys({QStringLiteral("Menu")});
    // The row stays selected from the right click, so the menu key has a row to open the menu on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Menus().isEmpty(); }, 5000))
        << "the menu key opens the list's menu";
    // Down highlights a menu entry and Return activates it. The test expects this to be Uninstall.
    Keys({QStringLiteral("Down"), QStringLiteral("Return")});
    // The mark is written by the script itself, so its appearance proves Zendrel executed the
    // uninstaller.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(mark_); }, 10000))
        << "Uninstall started the quibbit's uninstaller";
}

// The maker's web server with the list and a due news entry.
class ServedX11Test : public X11WindowTest {
protected:
    void SetUp() override
    {
        X11WindowTest::SetUp();
        // The news window runs from yesterday 12:00 AM to tomorrow 11:59 PM, so the entry is due
        // whatever time the test runs.
        const QDate today = QDate::currentDate();
        const QByteArray from = today.addDays(-1).toString(QStringLiteral("M/d/yyyy")).toLatin1();
        const QByteArray to = today.addDays(1).toString(QStringLiteral("M/d/yyyy")).toLatin1();
        ASSERT_TRUE(QDir(site_.Path()).mkpath(QStringLiteral("appdata")));
        ASSERT_TRUE(QDir(site_.Path()).mkpath(QStringLiteral("tickertext")));
        // The served list holds the same one entry as the program folder's gnames.txt.
        site_.Write(QStringLiteral("appdata/zendrel.gnames.txt"), kChess);
        site_.Write(QStringLiteral("tickertext/ticker.txt"),
                    from + " 12:00 AM\n" + to + " 11:59 PM\n600\nZENDRELMAIN\nNews!\n");
        // The server serves site_'s folder. Tests read its per-path hit counts.
        server_ = std::make_unique<testsupport::ServerProcess>(site_.Path());
        ASSERT_TRUE(server_->IsRunning()) << server_->Error().toStdString();
    }
    // Pure red pixels where the news strip sits, from a screenshot.
    int RedStripPixels()
    {
        // The screenshot is written into the temporary HOME.
        const QString shot = home_.File(QStringLiteral("shot.png"));
        QProcess p;
        p.setProcessEnvironment(desktop_.Environment());
        p.start(testsupport::BuiltProgram(QStringLiteral("zendrel-shot")),
                {QStringLiteral("--title"), QStringLiteral("Zendrel"), QStringLiteral("--out"),
                 shot, QStringLiteral("--settle-ms"), QStringLiteral("300")});
        // -1 stands for a failed or timed-out screenshot, and it can never pass the "> 1000"
        // check.
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return -1;
        const QImage image(shot);
        int red = 0;
        // Only rows 400 to 439 are counted, or fewer if the image is shorter. Every column in them
        // is checked.
        for (int y = 400; y < std::min(image.height(), 440); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += image.pixel(x, y) == qRgb(255, 0, 0);
        return red;
    }
    void Click(const QPoint& at, int button, int times = 1)
    {
        // The coordinates are absolute screen positions. --repeat sends `times` clicks 80 ms
        // apart, so times = 2 makes a double click. Button 1 is left and 3 is right.
        desktop_.Xdotool(
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(times),
             QStringLiteral("--delay"), QStringLiteral("80"), QString::number(button)});
    }

    // Identical to the entry that SetUp of X11WindowTest writes to gnames.txt, which tests compare
    // files against.
    static constexpr char kChess[] =
        "Chess#Arena#Chess Quibbit - Arena#Chess.exe#ArenaChessSetup#0x0#1/1/2020#Notes.\r\n";
    TempFolder site_;
    std::unique_ptr<testsupport::ServerProcess> server_;
};

TEST_F(ServedX11Test, CtrlHeldAtStartSwitchesTheNewsOff)
{
    // The first start runs without Ctrl. Its news strip proves the ticker is served and drawn, so
    // the later zero count is meaningful.
    StartZendrel("", server_->BaseUrl());
    EXPECT_TRUE(QTest::qWaitFor([&] { return RedStripPixels() > 1000; }, 15000))
        << "without CTRL the news strip shows";
    // Ends the first Zendrel. The fixture's own TearDown later ends the second one.
    TearDown();

    // Ctrl is pressed on this X server before Zendrel starts and stays down while it starts up.
    desktop_.Xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")});
    StartZendrel("", server_->BaseUrl());
    QTest::qWait(1500);
    const int red = RedStripPixels();
    // Ctrl is released right after the screenshot, before any check, so the key is not left down.
    desktop_.Xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")});
    EXPECT_EQ(red, 0) << "no news strip with CTRL held";
    // One hit in total, from the first start, means the second start never fetched the ticker.
    EXPECT_EQ(server_->Hits(QStringLiteral("/tickertext/ticker.txt")), 1) << "nor its download";
}

TEST_F(ServedX11Test, MinimiseHidesInTheTrayDoubleClickRestoresExitEndsWithOne)
{
    // Without a tray host owning the selection, there would be no tray to minimise into.
    ASSERT_TRUE(desktop_.StartTrayHost()) << "no trayer";
    // The favourites file starts with the full entry. The final check shows what Zendrel writes on
    // exit.
    program_.Write(QStringLiteral("gnamesfav.txt"), kChess);
    StartZendrel("[GENERAL]\r\nMinimizeToTray:=1\r\n", server_->BaseUrl());
    // Minimising only begins after the list download has reached the server.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server_->Hits(QStringLiteral("/appdata/zendrel.gnames.txt")) > 0; }, 10000));
    EXPECT_TRUE(desktop_.TrayIcons().isEmpty()) << "no icon before minimising";

    // A diagnostic for failures: each visible zendrel-class window, with its id, position and
    // size.
    const auto windows = [&] {
        QString text;
        for (const auto& [id, rect] : desktop_.ZendrelWindows(true))
            text += QStringLiteral("%1 %2,%3 %4x%5; ")
                        .arg(QString::fromLatin1(id))
                        .arg(rect.x())
                        .arg(rect.y())
                        .arg(rect.width())
                        .arg(rect.height());
        return text.toStdString();
    };
    // Minimises the first main window and waits until no main window is visible and exactly one
    // tray icon is.
    const auto minimise = [&] {
        desktop_.Xdotool({QStringLiteral("windowminimize"),
                          QString::fromLatin1(desktop_.MainWindowIds().split('\n').value(0))});
        return QTest::qWaitFor(
            [&] { return desktop_.MainWindowIds().isEmpty() && desktop_.TrayIcons().size() == 1; },
            10000);
    };
    ASSERT_TRUE(minimise()) << "hidden, with the icon in the tray: " << windows()
                            << zendrel_.readAllStandardError().toStdString();
    // A left double click at the icon's centre.
    Click(desktop_.TrayIcons().value(0).center(), 1, 2);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !desktop_.MainWindowIds().isEmpty() && desktop_.TrayIcons().isEmpty(); },
        10000))
        << "a double click restores the window and removes the icon";

    ASSERT_TRUE(minimise());
    // With the file removed, the favourites found at the end can only have been written by Zendrel
    // as it exits.
    QFile::remove(program_.File(QStringLiteral("gnamesfav.txt")));
    const QRect icon = desktop_.TrayIcons().value(0);
    Click(icon.center(), 3);
    // The tray menu (kTrayMenu) opens by the icon: "Open Zendrel", a separator, "Exit" last.
    QRect menu;
    // The main window is hidden, so the only zendrel-class window larger than the icon in both
    // directions and under 200 pixels tall is the tray menu.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& [id, rect] : desktop_.ZendrelWindows(true))
                if (rect.height() > icon.height() && rect.width() > icon.width() &&
                    rect.height() < 200)
                    menu = rect;
            return menu.isValid();
        },
        10000));
    // 8 pixels above the menu's bottom edge falls on its last entry, Exit.
    Click(QPoint(menu.center().x(), menu.bottom() - 8), 1);
    ASSERT_TRUE(zendrel_.waitForFinished(10000));
    EXPECT_EQ(zendrel_.exitStatus(), QProcess::NormalExit);
    // A normal exit with exit code 1 is what this path is expected to end with.
    EXPECT_EQ(zendrel_.exitCode(), 1);
    // The written favourites keep the first five fields, each followed by '#', and drop the rest
    // of the entry.
    EXPECT_EQ(testsupport::ReadFile(program_.File(QStringLiteral("gnamesfav.txt"))),
              QByteArray("Chess#Arena#Chess Quibbit - Arena#Chess.exe#ArenaChessSetup#\r\n"))
        << "the favourites are written";
}

// A start removes what a killed Zendrel left in the program folder; a close
// while the list is still being downloaded leaves nothing of it there.
TEST_F(ServedX11Test, StartRemovesLeftoversAndACloseMidDownloadLeavesNone)
{
    // kChess is 81 bytes, so 12346 copies, or 1,000,026 bytes, end the loop.
    QByteArray bigList;
    while (bigList.size() < 1000000)
        bigList += kChess;
    site_.Write(QStringLiteral("appdata/zendrel.gnames.txt"), bigList);
    // The fault on the list's path keeps its download running long enough for the close below to
    // land mid-download.
    ASSERT_TRUE(server_->SetFault(QStringLiteral("/appdata/zendrel.gnames.txt"),
                                  QStringLiteral("drip:20000")));
    // These names look like temporary files from a process 4242 that was killed. The start must
    // remove both.
    const QStringList leftovers{QStringLiteral(".gnames.txt.download.part-4242-3"),
                                QStringLiteral(".version.txt.check-4242-0")};
    for (const QString& name : leftovers)
        program_.Write(name, "left behind");
    // Only the program folder's dot files. Hidden is needed, or QDir would not list them.
    const auto hidden = [&] {
        return QDir(program_.Path())
            .entryList(QDir::Files | QDir::Hidden)
            .filter(QRegularExpression(QStringLiteral("^\\.")));
    };

    StartZendrel("", server_->BaseUrl());
    // The part file of this Zendrel's own list download, named by its pid.
    const QString running = QStringLiteral(".gnames.txt.part-%1-").arg(zendrel_.processId());
    // Exactly one dot file, and that one this run's, proves both that the leftovers are gone and
    // that the download is under way.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return hidden().size() == 1 && hidden()[0].startsWith(running); }, 15000))
        << hidden().join(u' ').toStdString();

    const QString window = QString::fromLatin1(desktop_.MainWindowIds().split('\n').value(0));
    // --sync waits for the activation to finish, and --clearmodifiers stops held modifiers from
    // changing the keys. alt+F4 then closes the window through openbox.
    desktop_.Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                      QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                      QStringLiteral("alt+F4")});
    ASSERT_TRUE(zendrel_.waitForFinished(15000)) << "the window closed";
    EXPECT_EQ(zendrel_.exitStatus(), QProcess::NormalExit);
    // The close left no part file behind.
    EXPECT_TRUE(hidden().isEmpty()) << hidden().join(u' ').toStdString();
    // gnames.txt still holds the one entry, so the unfinished download did not replace it.
    EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), QByteArray(kChess));
}

} // namespace
