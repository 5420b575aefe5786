// The Windows demo quibbits, their NSIS installers and uninstallers, run
// through the real Wine on an Xvfb of this program's own: installed with the
// switches Zendrel passes, watched by Zendrel's own running-quibbit rules,
// closed as a window manager closes a window, and uninstalled.
#include "DemoSiteSupport.h"
#include "PrivateXvfb.h"
#include "TestSupport.h"
#include "catalogue/ListFile.h"
#include "operations/QuibbitWindowTables.h"
#include "operations/RunningDetection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <memory>

using namespace demotest;

namespace {

const QString kWindowsSite = QStringLiteral(ZENDREL_WINDOWS_SITE_DIR);
const QString kRunCommandLine = QStringLiteral(ZENDREL_RUN_COMMAND_LINE);

// One Wine prefix and one display for the whole program: making a prefix
// takes 15 to 60 seconds.
class Wine : public testing::Environment {
public:
    void SetUp() override
    {
        if (kWindowsSite.isEmpty()) {
            skip_ = "the Windows demo quibbits were not built: i686-w64-mingw32-gcc, "
                    "x86_64-w64-mingw32-gcc or makensis was missing when the build was "
                    "configured, or ZENDREL_WINDOWS_DEMO was OFF (scripts/test installs "
                    "mingw-w64 and nsis)";
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("wineboot")).isEmpty()) {
            skip_ = "wine is not installed (scripts/test installs wine, wine64 and wine32:i386)";
            return;
        }
        if (!xvfb_.Start(QStringLiteral("1280x1024x24"))) {
            error_ = "Xvfb did not start";
            return;
        }
        prefix_ = std::make_unique<QTemporaryDir>();
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("WINEPREFIX"), prefix_->path());
        environment_.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        environment_.insert(QStringLiteral("WINEDLLOVERRIDES"),
                            QStringLiteral("mscoree,mshtml=;winemenubuilder.exe=d"));
        // Wine reads Unix file names in the locale's character set: the
        // folders below hold non-Latin letters.
        environment_.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        QElapsedTimer clock;
        clock.start();
        const auto boot = RunToEnd(QStringLiteral("wineboot"), {QStringLiteral("-i")}, 180000);
        const auto settle = RunToEnd(QStringLiteral("wineserver"), {QStringLiteral("-w")}, 180000);
        if (boot != 0 || settle != 0) {
            error_ = "the Wine prefix could not be made";
            return;
        }
        std::printf("Wine prefix made in %lld ms\n", static_cast<long long>(clock.elapsed()));
    }

    void TearDown() override
    {
        if (prefix_) {
            RunToEnd(QStringLiteral("wineserver"), {QStringLiteral("-k")}, 30000);
            prefix_.reset();
        }
        xvfb_.Stop();
    }

    // Exit code, or -1 when the program did not end in time. `commandLine`,
    // when given, is handed on as COMMAND_LINE.
    int RunToEnd(const QString& program, const QStringList& args, int timeoutMs,
                 const QString& commandLine = QString()) const
    {
        QProcess process;
        Prepare(process);
        if (!commandLine.isEmpty()) {
            QProcessEnvironment environment = environment_;
            environment.insert(QStringLiteral("COMMAND_LINE"), commandLine);
            process.setProcessEnvironment(environment);
        }
        process.start(program, args);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    void Prepare(QProcess& process) const
    {
        process.setProcessEnvironment(environment_);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    }

    const char* skip_ = nullptr;
    const char* error_ = nullptr;

private:
    testsupport::PrivateXvfb xvfb_;
    std::unique_ptr<QTemporaryDir> prefix_;
    QProcessEnvironment environment_;
};

Wine* const kWine = static_cast<Wine*>(testing::AddGlobalTestEnvironment(new Wine));

// The path as a Windows program of the prefix sees it (drive Z: is "/").
QString WindowsPath(const QString& path)
{
    QString windows = QStringLiteral("Z:") + path;
    windows.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return windows;
}

// The installer's switches exactly as Zendrel passes them, the folder one argument.
QStringList SwitchesFor(const QString& folder)
{
    return {QStringLiteral("/VERYSILENT"), QStringLiteral("/NOCANCEL"),
            QStringLiteral("/DIR=") + WindowsPath(folder), QStringLiteral("/NOICONS"),
            QStringLiteral("/MERGETASKS=!desktopicon")};
}

const demo::WindowsDemoQuibbit* WindowsDemoOf(const CatalogueEntry& e)
{
    for (const demo::WindowsDemoQuibbit& w : demo::kWindowsDemoQuibbits)
        if (Text(w.quibbit.gameName) == e.gameName && Text(w.quibbit.site) == e.site)
            return &w;
    return nullptr;
}

// 32 or 64 from the machine field of a PE file's header, else 0.
int PeBits(const QString& path)
{
    const QByteArray bytes = testsupport::ReadFile(path);
    if (bytes.size() < 0x40 || !bytes.startsWith("MZ"))
        return 0;
    const auto at = [&](qsizetype i) { return quint32(quint8(bytes[i])); };
    const qsizetype pe = qsizetype(at(0x3c) | at(0x3d) << 8 | at(0x3e) << 16 | at(0x3f) << 24);
    if (pe < 0 || pe + 6 > bytes.size() || bytes.mid(pe, 4) != QByteArray("PE\0\0", 4))
        return 0;
    switch (at(pe + 4) | at(pe + 5) << 8) {
    case 0x014c:
        return 32;
    case 0x8664:
        return 64;
    default:
        return 0;
    }
}

// The top-level X window whose _NET_WM_NAME is `title`, else 0.
Window FindWindowTitled(Display* d, const QByteArray& title)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0)
        return 0;
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, children[i], netName, 0, 1024, False, utf8, &type, &format,
                               &items, &after, &data) == Success &&
            data != nullptr && format == 8 &&
            QByteArray(reinterpret_cast<const char*>(data), qsizetype(items)) == title)
            found = children[i];
        if (data != nullptr)
            XFree(data);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// What a window manager sends when the user closes a window.
void AskToClose(Display* d, Window w)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &event);
    XFlush(d);
}

bool IsWatchedRunning(const CatalogueEntry& e)
{
    return operations::IsWatchedQuibbitRunning(operations::RunningWindows::Snapshot(),
                                               operations::WatchKeyFor(e.title).toLocal8Bit(),
                                               e.site.toLocal8Bit());
}

class WineQuibbitTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (kWine->skip_ != nullptr)
            GTEST_SKIP() << kWine->skip_;
        ASSERT_EQ(kWine->error_, nullptr) << kWine->error_;
        entries_ = ParseListText(
            testsupport::ReadFile(kWindowsSite + QStringLiteral("/appdata/windows.gnames.txt")));
        ASSERT_EQ(entries_.size(), qsizetype(demo::kWindowsDemoQuibbits.size()));
    }

    QString InstallerOf(const CatalogueEntry& e) const
    {
        return kWindowsSite + QStringLiteral("/download/") + e.setupName + QStringLiteral(".exe");
    }

    // Runs the installer through Wine as Zendrel starts it; its exit code.
    int Install(const CatalogueEntry& e, const QString& folder, const QStringList& more = {}) const
    {
        QStringList args{InstallerOf(e)};
        args += SwitchesFor(folder) + more;
        return kWine->RunToEnd(QStringLiteral("wine"), args, 60000);
    }

    // Runs the installer with this command line written out, quotes and all.
    int InstallWithLine(const CatalogueEntry& e, const QString& folder) const
    {
        const QString line = QStringLiteral("\"%1\" /VERYSILENT /NOCANCEL /DIR=\"%2\" /NOICONS "
                                            "/MERGETASKS=\"!desktopicon\" ")
                                 .arg(WindowsPath(InstallerOf(e)), WindowsPath(folder));
        return kWine->RunToEnd(QStringLiteral("wine"), {kRunCommandLine}, 60000, line);
    }

    EntrySequence entries_;
};

TEST_F(WineQuibbitTest, CatalogueListsEachWindowsQuibbitUnderATitleTheWatchMatches)
{
    QSet<int> bits;
    for (const CatalogueEntry& e : entries_) {
        SCOPED_TRACE(e.title.toStdString());
        const demo::WindowsDemoQuibbit* w = WindowsDemoOf(e);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(e.title, Text(w->quibbit.title));
        EXPECT_EQ(e.exeName, Text(w->quibbit.exeName));
        EXPECT_EQ(e.setupName, Text(w->quibbit.setupName));
        EXPECT_TRUE(QFileInfo(InstallerOf(e)).isFile());
        EXPECT_EQ(PeBits(InstallerOf(e)), 32) << "NSIS installers are 32-bit programs";
        const QString window = Text(w->quibbit.windowTitle);
        EXPECT_TRUE(window.contains(operations::WatchKeyFor(e.title))) << window.toStdString();
        EXPECT_TRUE(window.contains(e.site)) << window.toStdString();
        // The demo serves both sites' installers from one download folder.
        for (const demo::DemoQuibbit& n : demo::kDemoQuibbits) {
            EXPECT_NE(Text(n.setupName), e.setupName);
            EXPECT_NE(Text(n.title), e.title);
        }
        bits.insert(w->bits);
    }
    EXPECT_EQ(bits, (QSet<int>{32, 64}));
}

// The folder as one argument that Wine quotes when it holds blanks, or
// leaves bare, or quoted after "/DIR=" in a command line written out;
// every way the installer puts the quibbit there. The first
// folder already holds an older build, as for an update; switches it does
// not know are ignored.
TEST_F(WineQuibbitTest, InstallerPutsTheQuibbitAndUninstallerIntoTheFolderOfDir)
{
    const struct {
        const char* name;
        QString folder;
        bool outdated;
        QStringList more;
        bool writtenOut;
    } cases[] = {
        {"blanks and non-Latin letters, an update",
         QStringLiteral("Quibbits Ærø Жук/{title}"),
         true,
         {},
         false},
        {"no blank, so not quoted", QStringLiteral("Quibbits/{base}"), false, {}, false},
        {"percent and exclamation signs, unknown switches",
         QStringLiteral("100% Quibbits!/{title} (2)"),
         false,
         {QStringLiteral("/SUPPRESSMSGBOXES"), QStringLiteral("/LANG=fr"),
          QStringLiteral("/DIRECTORY=Z:\\elsewhere")},
         false},
        {"the value alone quoted", QStringLiteral("Quibbits Ærø Жук/{title}"), false, {}, true},
    };
    for (const CatalogueEntry& e : entries_) {
        const demo::WindowsDemoQuibbit* w = WindowsDemoOf(e);
        ASSERT_NE(w, nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(e.title.toStdString() + ": " + c.name);
            testsupport::TempFolder root;
            const QString folder =
                root.File(QString(c.folder)
                              .replace(QStringLiteral("{title}"), e.title)
                              .replace(QStringLiteral("{base}"), e.exeName.chopped(4)));
            const QString exe = folder + QLatin1Char('/') + e.exeName;
            if (c.outdated) {
                ASSERT_TRUE(QDir().mkpath(folder));
                testsupport::WriteFile(exe, QByteArray("an older build"));
            }
            QElapsedTimer clock;
            clock.start();
            ASSERT_EQ(c.writtenOut ? InstallWithLine(e, folder) : Install(e, folder, c.more), 0);
            std::printf("%s installed in %lld ms\n", qPrintable(e.title),
                        static_cast<long long>(clock.elapsed()));
            EXPECT_EQ(CrcText(exe), e.checksum);
            EXPECT_EQ(PeBits(exe), w->bits);
            EXPECT_EQ(PeBits(folder + QStringLiteral("/unins000.exe")), 32);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                      (QStringList{e.exeName, QStringLiteral("unins000.exe")}));
        }
    }
}

// Launched, the quibbit's window shows a title Zendrel's watch counts as the
// quibbit running; closed, the program ends and the watch no longer sees
// it; its uninstaller then removes the folder, the first process ending at
// once while its copy carries on.
TEST_F(WineQuibbitTest, QuibbitShowsAWatchedWindowUntilClosedAndTheUninstallerRemovesIt)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    for (const CatalogueEntry& e : entries_) {
        SCOPED_TRACE(e.title.toStdString());
        const demo::WindowsDemoQuibbit* w = WindowsDemoOf(e);
        ASSERT_NE(w, nullptr);
        testsupport::TempFolder root;
        const QString folder = root.File(QStringLiteral("Quibbits Жук/") + e.title);
        ASSERT_EQ(Install(e, folder), 0);

        EXPECT_FALSE(IsWatchedRunning(e));
        QProcess quibbit;
        kWine->Prepare(quibbit);
        QElapsedTimer clock;
        clock.start();
        quibbit.start(QStringLiteral("wine"), {folder + QLatin1Char('/') + e.exeName});
        ASSERT_TRUE(quibbit.waitForStarted(10000));
        const QByteArray title = Text(w->quibbit.windowTitle).toUtf8();
        Window window = 0;
        for (QDeadlineTimer deadline(60000); !deadline.hasExpired(); QThread::msleep(100)) {
            if (IsWatchedRunning(e) && (window = FindWindowTitled(display, title)) != 0)
                break;
        }
        ASSERT_NE(window, Window(0)) << "no window titled " << title.toStdString();
        std::printf("%s: window up %lld ms after the start\n", qPrintable(e.title),
                    static_cast<long long>(clock.elapsed()));
        EXPECT_EQ(quibbit.state(), QProcess::Running);

        AskToClose(display, window);
        ASSERT_TRUE(quibbit.waitForFinished(30000)) << "the quibbit did not end on WM_CLOSE";
        EXPECT_EQ(quibbit.exitCode(), 0);
        EXPECT_FALSE(IsWatchedRunning(e));
        EXPECT_EQ(FindWindowTitled(display, title), Window(0));

        clock.restart();
        // Started as Zendrel starts it, without arguments.
        ASSERT_EQ(kWine->RunToEnd(QStringLiteral("wine"),
                                  {folder + QStringLiteral("/unins000.exe")}, 30000),
                  0);
        bool gone = false;
        for (QDeadlineTimer deadline(30000); !gone && !deadline.hasExpired(); QThread::msleep(100))
            gone = !QFileInfo::exists(folder);
        EXPECT_TRUE(gone)
            << QDir(folder).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
        std::printf("%s: uninstalled in %lld ms\n", qPrintable(e.title),
                    static_cast<long long>(clock.elapsed()));
        EXPECT_TRUE(QFileInfo(root.File(QStringLiteral("Quibbits Жук"))).isDir());
    }
    XCloseDisplay(display);
}

} // namespace
