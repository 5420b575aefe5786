// Running quibbits on real X servers: demo quibbits on the server in
// $DISPLAY, and windows made here on servers of the test's own, bare or
// with a window manager, where root properties and stacking can be set
// without disturbing other tests.
#include "TestSupport.h"
#include "Trailer.h"
#include "operations/RunningDetection.h"
#include "platform/WindowList.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

// Xlib last: its macros (None, Bool, Status) clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using operations::FindMatchingWindow;
using operations::FindWindowByTitle;
using operations::IsQuibbitRunning;
using platform::ListTopWindows;
using platform::TopWindow;

namespace {

// A word no other window of any test carries.
QByteArray UniqueWord()
{
    // The counter gives each call in this process a new number and the pid keeps processes that
    // share a server apart. The closing "z" stops one word from sitting inside a later one:
    // "w12x1z" is not part of "w12x10z", although "w12x1" is part of "w12x10".
    static std::atomic<int> counter{0};
    return "w" + QByteArray::number(getpid()) + "x" + QByteArray::number(++counter) + "z";
}

// QTest::qWaitFor keeps processing events while it polls `condition`. It returns whether the
// condition became true before the timeout, which is 10 s unless the caller gives another.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// DISPLAY for the calls of this process, restored afterwards.
class DisplayVariable {
public:
    // Both members are read from the environment before the body changes DISPLAY. A null `value`
    // unsets the variable. An empty one sets it to the empty string, which is a different case
    // from unset.
    explicit DisplayVariable(const std::optional<QByteArray>& value)
        : had_(qEnvironmentVariableIsSet("DISPLAY"))
        , old_(qgetenv("DISPLAY"))
    {
        if (value)
            qputenv("DISPLAY", *value);
        else
            qunsetenv("DISPLAY");
    }
    // Puts back exactly what was there: the old value, even an empty one, if DISPLAY was set, and
    // no variable at all if it was not.
    ~DisplayVariable()
    {
        if (had_)
            qputenv("DISPLAY", old_);
        else
            qunsetenv("DISPLAY");
    }
    // A copy would restore the variable a second time, possibly over a later change.
    DisplayVariable(const DisplayVariable&) = delete;
    DisplayVariable& operator=(const DisplayVariable&) = delete;

private:
    bool had_;
    QByteArray old_;
};

// Children get the whole environment of this process with DISPLAY replaced. They therefore reach
// the given server whatever this process's own DISPLAY is at the time.
QProcessEnvironment EnvironmentFor(const QByteArray& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    return env;
}

// A program that does not finish within 10 s yields an empty array, just as one that prints
// nothing does. Callers cannot tell the two apart. Output is trimmed, so a single id comes back
// without its newline.
QByteArray Tool(const QString& program, const QStringList& args, const QByteArray& display)
{
    QProcess p;
    p.setProcessEnvironment(EnvironmentFor(display));
    p.start(program, args);
    if (!p.waitForFinished(10000))
        return QByteArray();
    return p.readAllStandardOutput().trimmed();
}

// The id of the one window whose title holds `word`. xdotool's search gives
// up when another test's window closes under it: ask again.
QString WindowId(const QByteArray& word, const QByteArray& display)
{
    QByteArray ids;
    // The result of WaitFor is ignored. If every search comes back empty for 10 s, `ids` stays
    // empty.
    WaitFor([&] {
        ids = Tool(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--name"), QString::fromLatin1(word)},
                   display);
        return !ids.isEmpty();
    });
    // With several matches only the first id is used. With none, split gives one empty element, so
    // callers get an empty id and check for it.
    return QString::fromLatin1(ids.split('\n').first());
}

// Compares titles exactly and looks at every window ListTopWindows returns. As the unmap test
// shows, that includes windows that are not visible.
std::optional<TopWindow> ListedWithTitle(const QByteArray& title)
{
    for (const TopWindow& w : ListTopWindows()) {
        if (w.title == title)
            return w;
    }
    return std::nullopt;
}

// The second argument is the list of texts a title must not hold, left empty here. Only the title
// of the chosen window is kept, so callers can check which of two similar windows won.
std::optional<QByteArray> FoundTitle(const QList<QByteArray>& hold)
{
    const std::optional<TopWindow> found = FindWindowByTitle(hold, {});
    return found ? std::optional<QByteArray>(found->title) : std::nullopt;
}

// Demo quibbits showing the titles the tests give them.
class Quibbits {
public:
    // Every started demo is killed and reaped here. The destructor body runs before `folder_` goes
    // away, so the executables are not removed while they still run.
    ~Quibbits()
    {
        for (const auto& p : processes_) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    // Each call builds a fresh executable: the demo-quibbit program with a trailer that packs the
    // title and class strings. The file is saved as quibbitN, where N is the number of demos
    // started so far, so names never repeat. It is made owner-executable and started on `display`.
    QProcess& Start(const QByteArray& title, const QByteArray& display)
    {
        const std::string program =
            testsupport::ReadFile(testsupport::BuiltProgram(QStringLiteral("demo-quibbit")))
                .toStdString();
        const std::string payload =
            demo::PackFields({title.toStdString(), "runquibbit", "ZendrelQuibbit", "1.0"});
        const QString name = QStringLiteral("quibbit%1").arg(processes_.size());
        const std::string file = demo::WithTrailer(program, payload, demo::kQuibbitMagic);
        folder_.Write(name, QByteArray::fromStdString(file));
        QFile::setPermissions(folder_.File(name), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The QProcess sits behind a unique_ptr, so the reference returned below stays valid when
        // the vector grows on later calls.
        processes_.push_back(std::make_unique<QProcess>());
        QProcess& p = *processes_.back();
        p.setProcessEnvironment(EnvironmentFor(display));
        p.start(folder_.File(name), {});
        // EXPECT rather than ASSERT, because this function returns a value: a failed start is
        // recorded and the caller carries on.
        EXPECT_TRUE(p.waitForStarted(5000));
        return p;
    }

private:
    testsupport::TempFolder folder_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// Windows made by the test on a connection of its own.
struct WindowRecipe {
    // Each optional property is written only when present. `wmNameType` names the atom used as
    // WM_NAME's type, which decides how its bytes are decoded. A present `wmState` writes WM_STATE
    // with that state.
    std::optional<QByteArray> netWmName;
    std::optional<QByteArray> wmName;
    const char* wmNameType = "STRING";
    std::optional<QByteArray> wmClass;
    bool mapped = true;
    std::optional<long> wmState;
};

class WindowMaker {
public:
    explicit WindowMaker(const QByteArray& display)
        : display_(XOpenDisplay(display.constData()))
    {
    }
    ~WindowMaker()
    {
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }
    WindowMaker(const WindowMaker&) = delete;
    WindowMaker& operator=(const WindowMaker&) = delete;

    Display* Get() const { return display_; }
    Window Root() const { return DefaultRootWindow(display_); }
    Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

    Window Make(const WindowRecipe& recipe)
    {
        // A small window made directly on the root, so it is one of the root's children and a top
        // window of its own.
        const Window w = XCreateSimpleWindow(display_, Root(), 0, 0, 20, 20, 0, 0, 0);
        if (recipe.netWmName)
            SetText(w, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), *recipe.netWmName);
        if (recipe.wmName)
            SetText(w, XA_WM_NAME, Intern(recipe.wmNameType), *recipe.wmName);
        if (recipe.wmClass)
            SetText(w, XA_WM_CLASS, XA_STRING, *recipe.wmClass);
        if (recipe.wmState) {
            // WM_STATE holds two 32-bit items, the state and an icon window, here None. Xlib takes
            // format-32 data as an array of long.
            const long state[2] = {*recipe.wmState, None};
            XChangeProperty(display_, w, Intern("WM_STATE"), Intern("WM_STATE"), 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(state), 2);
        }
        if (recipe.mapped)
            XMapWindow(display_, w);
        // XSync returns only once the server has handled every request, so a scan on another
        // connection sees the finished window at once.
        XSync(display_, False);
        return w;
    }
    // Sets only _NET_WM_NAME, as UTF8_STRING, and maps the window.
    Window Titled(const QByteArray& title) { return Make({title, {}, "STRING", {}, true, {}}); }

    // Replaces `property` on `on` with the given ids, in order and typed WINDOW. An empty vector
    // leaves an empty property rather than none.
    void SetWindows(Window on, const char* property, const std::vector<Window>& windows)
    {
        // Xlib wants one long per item for format 32, even where long is 64 bits, so the Window
        // values are copied into a vector of long.
        const std::vector<long> ids(windows.begin(), windows.end());
        XChangeProperty(display_, on, Intern(property), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(ids.data()),
                        static_cast<int>(ids.size()));
        XSync(display_, False);
    }
    // True only if `w` is among the first 4096 entries of the root's _NET_CLIENT_LIST. A missing
    // property, another type or a format other than 32 gives false. The returned buffer is freed
    // whenever Xlib handed one out.
    bool Managed(Window w) const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool managed = false;
        if (XGetWindowProperty(display_, Root(), Intern("_NET_CLIENT_LIST"), 0, 4096, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data != nullptr && format == 32) {
            const long* ids = reinterpret_cast<const long*>(data);
            managed = std::find(ids, ids + count, static_cast<long>(w)) != ids + count;
        }
        if (data != nullptr)
            XFree(data);
        return managed;
    }
    // Synced so that the next read, on any connection, no longer sees the property.
    void Delete(Window on, const char* property)
    {
        XDeleteProperty(display_, on, Intern(property));
        XSync(display_, False);
    }
    void Destroy(Window w)
    {
        XDestroyWindow(display_, w);
        XSync(display_, False);
    }

private:
    // Writes the bytes as 8-bit data of exactly `text.size()` length, with no terminating NUL
    // added. NULs inside the text are kept, which is how the WM_CLASS recipes hold two strings.
    void SetText(Window w, Atom property, Atom type, const QByteArray& text)
    {
        XChangeProperty(display_, w, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.constData()),
                        static_cast<int>(text.size()));
    }

    // Null when the server could not be opened. Callers check Get() before relying on the
    // connection.
    Display* display_;
};

// An Xvfb server of the test's own, optionally with openbox. -displayfd lets
// the server take a free display itself; -noreset keeps it (and the root
// window's properties) when the last client leaves.
class XServer {
public:
    // Returns false if Xvfb does not start, does not report a display within 10 s, or if openbox
    // does not start or never manages a probe window. "-displayfd 1" sends the display number to
    // the server's standard output, which is read below.
    bool Start(bool windowManager)
    {
        xvfb_.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("800x600x24")});
        if (!xvfb_.waitForStarted(5000))
            return false;
        // The server writes its display number once it listens.
        const QDeadlineTimer deadline(10000);
        // Waits in 100 ms steps. It stops early if Xvfb exits, so a server that dies at once does
        // not cost the whole 10 s.
        while (!xvfb_.canReadLine() && xvfb_.state() == QProcess::Running && !deadline.hasExpired())
            xvfb_.waitForReadyRead(100);
        if (!xvfb_.canReadLine())
            return false;
        // A reported line "12\n" becomes the name ":12".
        name_ = ":" + xvfb_.readLine().trimmed();
        if (!windowManager)
            return true;
        openbox_.setProcessEnvironment(EnvironmentFor(name_));
        openbox_.start(QStringLiteral("openbox"), {});
        if (!openbox_.waitForStarted(5000))
            return false;
        // Openbox names its check window before it manages windows, and a
        // window mapped in between may stay unmanaged: wait until it has
        // taken a window of ours.
        WindowMaker probe(name_);
        // Up to 20 probes of 500 ms each, about 10 s in all, stopping at once if no connection
        // could be opened. Each probe that stays unmanaged is destroyed before the next one. The
        // managed probe goes away when `probe` closes its connection as Start returns.
        for (int attempt = 0; attempt < 20 && probe.Get() != nullptr; ++attempt) {
            const Window w = probe.Titled("probe");
            if (WaitFor([&] { return probe.Managed(w); }, 500))
                return true;
            probe.Destroy(w);
        }
        return false;
    }
    ~XServer()
    {
        // Openbox is stopped before Xvfb. Each gets a polite terminate and 3 s, then is killed if
        // needed and reaped.
        for (QProcess* p : {&openbox_, &xvfb_}) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished();
        }
    }
    const QByteArray& Name() const { return name_; }

private:
    QByteArray name_;
    QProcess xvfb_;
    QProcess openbox_;
};

// Keeps the listing's order, so the tests can compare stacking as a list of titles.
std::vector<QByteArray> Titles(const std::vector<TopWindow>& windows)
{
    std::vector<QByteArray> titles;
    for (const TopWindow& w : windows)
        titles.push_back(w.title);
    return titles;
}

using TitleList = std::vector<QByteArray>;

// ---------------------------------------------------------------------------

class NoServerTest : public ::testing::TestWithParam<std::optional<QByteArray>> {};

// Runs for an unset DISPLAY, an empty one and a display no server answers. In each case the
// listing, the running check (even with empty texts) and a snapshot all come back empty.
TEST_P(NoServerTest, NothingIsFound)
{
    const DisplayVariable display(GetParam());
    EXPECT_TRUE(ListTopWindows().empty());
    EXPECT_FALSE(IsQuibbitRunning("", ""));
    EXPECT_TRUE(operations::RunningWindows::Snapshot().Windows().empty());
}

INSTANTIATE_TEST_SUITE_P(Displays, NoServerTest,
                         ::testing::Values(std::nullopt, QByteArray(""), QByteArray(":99999")));

// ---------------------------------------------------------------------------

class DemoQuibbitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // qEnvironmentVariableIsEmpty is true both for an unset and for an empty DISPLAY, so both
        // skip.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (DISPLAY is not set)";
        display_ = qgetenv("DISPLAY");
    }

    QByteArray display_;
    // Destroyed with the fixture, which kills any demo a test left running.
    Quibbits quibbits_;
};

TEST_F(DemoQuibbitTest, FoundByTitleWithItsClassUntilClosed)
{
    const QByteArray word = UniqueWord();
    const QByteArray title = "Chess Quibbit - Arena " + word;
    QProcess& p = quibbits_.Start(title, display_);
    ASSERT_TRUE(WaitFor([&] { return IsQuibbitRunning(word, "Chess Quibbit"); }));

    const std::optional<TopWindow> found = FindWindowByTitle({"Arena", word}, {});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->title, title);
    EXPECT_TRUE(found->className.contains("runquibbit"));
    EXPECT_TRUE(found->className.contains("ZendrelQuibbit"));
    EXPECT_TRUE(found->visible);
    // The same window that matched above is rejected once "Arena" is among the texts it must not
    // hold.
    EXPECT_FALSE(FindWindowByTitle({word}, {"Arena"}).has_value());
    EXPECT_FALSE(IsQuibbitRunning(word, "Playhub"));

    p.terminate();
    // The demo must have ended before the wait below starts, or the window could still be there
    // for reasons unrelated to the listing.
    ASSERT_TRUE(p.waitForFinished(5000));
    // The server destroys the window once it has read the quibbit's last requests.
    EXPECT_TRUE(WaitFor([&] { return !ListedWithTitle(title).has_value(); }));
    EXPECT_FALSE(IsQuibbitRunning(word, "Chess Quibbit"));
}

TEST_F(DemoQuibbitTest, UnmappedWindowDoesNotRunUntilMappedAgain)
{
    const QByteArray word = UniqueWord();
    const QByteArray title = "Sudoku Quibbit - Puzzleport " + word;
    quibbits_.Start(title, display_);
    ASSERT_TRUE(WaitFor([&] { return IsQuibbitRunning(word, "Sudoku Quibbit"); }));
    const QString id = WindowId(word, display_);
    ASSERT_FALSE(id.isEmpty());

    // "--sync" makes xdotool wait until the window is unmapped, so the checks below need no wait.
    Tool(QStringLiteral("xdotool"), {QStringLiteral("windowunmap"), QStringLiteral("--sync"), id},
         display_);
    const std::optional<TopWindow> listed = ListedWithTitle(title);
    ASSERT_TRUE(listed.has_value()) << "an unmapped window is still listed";
    EXPECT_FALSE(listed->visible);
    EXPECT_FALSE(IsQuibbitRunning(word, "Sudoku Quibbit"));

    Tool(QStringLiteral("xdotool"), {QStringLiteral("windowmap"), QStringLiteral("--sync"), id},
         display_);
    EXPECT_TRUE(IsQuibbitRunning(word, "Sudoku Quibbit"));
}

TEST_F(DemoQuibbitTest, TopmostOfTwoMatchingWindowsIsFound)
{
    const QByteArray word = UniqueWord();
    const QByteArray first = UniqueWord();
    const QByteArray second = UniqueWord();
    quibbits_.Start("Spades Quibbit - Card Hall " + word + " " + first, display_);
    quibbits_.Start("Spades Quibbit - Card Hall " + word + " " + second, display_);
    ASSERT_TRUE(WaitFor([&] {
        return FindWindowByTitle({word, first}, {}) && FindWindowByTitle({word, second}, {});
    }));
    const QList<QByteArray> both{"Spades Quibbit", word};
    // Raising first, then second, then first again checks both orders and that a window raised
    // back wins again. windowraise has no --sync here, so each check waits for the new order.
    for (const QByteArray& top : {first, second, first}) {
        const QString id = WindowId(top, display_);
        Tool(QStringLiteral("xdotool"), {QStringLiteral("windowraise"), id}, display_);
        EXPECT_TRUE(WaitFor([&] { return FoundTitle(both).value_or("").endsWith(top); }))
            << "raised " << top.constData() << ", found "
            << FoundTitle(both).value_or("nothing").constData();
    }
}

// ---------------------------------------------------------------------------

// A bare server of the suite's own: only the test's windows are on it, and
// the test may set the root window's properties as a window manager would.
// An X server of the suite's own, started once for all its tests: bare, or
// with openbox managing its windows.
template <bool kWithWindowManager> class OwnServerTest : public ::testing::Test {
protected:
    // The fixtures that share this template instantiation also share the static pointer. Each
    // suite starts its own server here and deletes it in TearDownTestSuite. Without DISPLAY no
    // server is made and SetUp skips. A failed start leaves null, and every test then fails in
    // SetUp.
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        server_ = new XServer;
        if (!server_->Start(kWithWindowManager)) {
            delete server_;
            server_ = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (DISPLAY is not set)";
        ASSERT_NE(server_, nullptr) << "no Xvfb of our own";
        // DISPLAY points at the suite's own server for the length of the test and is restored when
        // the fixture goes away.
        display_.emplace(server_->Name());
    }

    static inline XServer* server_ = nullptr;
    std::optional<DisplayVariable> display_;
};

class BareServerTest : public OwnServerTest<false> {
protected:
    void SetUp() override
    {
        // A skip or a failed ASSERT in the base SetUp only returns from that function, so this
        // SetUp has to check before it opens a connection.
        OwnServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        maker_ = std::make_unique<WindowMaker>(server_->Name());
        ASSERT_NE(maker_->Get(), nullptr);
    }
    // The server outlives the test, and -noreset keeps root properties, so the root's manager
    // properties are deleted first. The next test then starts bare.
    void TearDown() override
    {
        if (maker_ == nullptr || maker_->Get() == nullptr)
            return;
        for (const char* p :
             {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"})
            maker_->Delete(maker_->Root(), p);
        // Closing the connection destroys its windows.
        maker_.reset();
        // The closed connection's windows are destroyed on the server's side; waiting here keeps
        // them out of the next test's listing.
        EXPECT_TRUE(WaitFor([] { return ListTopWindows().empty(); }));
    }

    // Makes `check` a running window manager's check window.
    void PretendWindowManager(Window check)
    {
        // A manager's check window names itself in _NET_SUPPORTING_WM_CHECK, and the root names it
        // too; both are set.
        maker_->SetWindows(check, "_NET_SUPPORTING_WM_CHECK", {check});
        maker_->SetWindows(maker_->Root(), "_NET_SUPPORTING_WM_CHECK", {check});
    }

    std::unique_ptr<WindowMaker> maker_;
};

struct WindowCase {
    const char* name;
    WindowRecipe recipe;
    TopWindow expected;
};

class WindowPropertiesTest : public BareServerTest,
                             public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowPropertiesTest, TitleClassAndVisibility)
{
    const WindowCase& c = GetParam();
    maker_->Make(c.recipe);
    const std::vector<TopWindow> windows = ListTopWindows();
    // The bare server holds only the recipe's window, so exactly one window must be listed.
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].title, c.expected.title);
    EXPECT_EQ(windows[0].className, c.expected.className);
    EXPECT_EQ(windows[0].visible, c.expected.visible);
}

// Longer than the lister keeps, so the cases below see the cut at platform::kMaxTitleBytes and
// platform::kMaxClassBytes.
const QByteArray kLongTitle = QByteArray(20000, 'T');
const QByteArray kLongClass = QByteArray(150, 'c');

// Expected values are listed as title, class and visibility. WM_NAME of type STRING is converted
// from Latin-1, so byte E9 comes back as C3 A9. In the long Latin-1 case the cut comes after
// conversion: 20000 bytes grow to 40000 before being cut. WM_CLASS's two NUL-ended strings are
// joined with a space. A window counts as visible when mapped, or when unmapped but in the Iconic
// or Normal state. An unmapped window with no state or the Withdrawn state does not.
INSTANTIATE_TEST_SUITE_P(
    Windows, WindowPropertiesTest,
    ::testing::Values(
        WindowCase{"NetNameAsItIs",
                   {"Chess Quibbit \xe2\x80\x93 Arena", {}, "STRING", {}, true, {}},
                   {"Chess Quibbit \xe2\x80\x93 Arena", "", true}},
        WindowCase{"NetNameNotUtf8",
                   {"\xff\xfe Quibbit\x80", {}, "STRING", {}, true, {}},
                   {"\xff\xfe Quibbit\x80", "", true}},
        WindowCase{"NetNameBeforeName",
                   {"Net title", "Old title", "STRING", {}, true, {}},
                   {"Net title", "", true}},
        WindowCase{"NameWhenNetNameEmpty",
                   {"", "Old title", "STRING", {}, true, {}},
                   {"Old title", "", true}},
        WindowCase{"NameInLatin1",
                   {{}, "Caf\xe9 Quibbit", "STRING", {}, true, {}},
                   {"Caf\xc3\xa9 Quibbit", "", true}},
        WindowCase{"NameInUtf8",
                   {{}, "Caf\xc3\xa9 Quibbit", "UTF8_STRING", {}, true, {}},
                   {"Caf\xc3\xa9 Quibbit", "", true}},
        WindowCase{"NameInCompoundText",
                   {{},
                    "Caf\xe9 \x1b-B\xe8"
                    "ern\xfd",
                    "COMPOUND_TEXT",
                    {},
                    true,
                    {}},
                   {"Caf\xc3\xa9 \xc4\x8d"
                    "ern\xc3\xbd",
                    "", true}},
        WindowCase{"NoTitle", {{}, {}, "STRING", {}, true, {}}, {"", "", true}},
        WindowCase{"TitleEndsAtNul",
                   {QByteArray("Shown\0Not shown", 15), {}, "STRING", {}, true, {}},
                   {"Shown", "", true}},
        WindowCase{"LongTitleCut",
                   {kLongTitle, {}, "STRING", {}, true, {}},
                   {kLongTitle.left(platform::kMaxTitleBytes), "", true}},
        WindowCase{
            "LongLatin1NameCutAfterConversion",
            {{}, QByteArray(20000, '\xe9'), "STRING", {}, true, {}},
            {QByteArray("\xc3\xa9").repeated(20000).left(platform::kMaxTitleBytes), "", true}},
        WindowCase{"ClassInstanceAndName",
                   {"t", {}, "STRING", QByteArray("chessquibbit\0ZendrelQuibbit\0", 28), true, {}},
                   {"t", "chessquibbit ZendrelQuibbit", true}},
        WindowCase{"ClassInstanceOnly",
                   {"t", {}, "STRING", QByteArray("solo\0", 5), true, {}},
                   {"t", "solo", true}},
        WindowCase{"LongClassCut",
                   {"t", {}, "STRING", kLongClass + '\0' + "Cls", true, {}},
                   {"t", kLongClass.left(platform::kMaxClassBytes), true}},
        WindowCase{"UnmappedHelper", {"t", {}, "STRING", {}, false, {}}, {"t", "", false}},
        WindowCase{"UnmappedIconic", {"t", {}, "STRING", {}, false, IconicState}, {"t", "", true}},
        WindowCase{"UnmappedNormal", {"t", {}, "STRING", {}, false, NormalState}, {"t", "", true}},
        WindowCase{
            "UnmappedWithdrawn", {"t", {}, "STRING", {}, false, WithdrawnState}, {"t", "", false}},
        WindowCase{
            "MappedWithdrawn", {"t", {}, "STRING", {}, true, WithdrawnState}, {"t", "", true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BareServerTest, WindowManagersClientListTopFirst)
{
    // An empty recipe gives a mapped window with no title or class, later used as the manager's
    // check window.
    const Window check = maker_->Make({});
    const Window a = maker_->Titled("A");
    const Window b = maker_->Titled("B");
    const Window c = maker_->Titled("C");
    // After the raise the root's children, bottom to top, are check, b, c, a; the listing gives
    // them top first.
    XRaiseWindow(maker_->Get(), a);
    XSync(maker_->Get(), False);
    // The root's children, bottom to top: check, b, c, a.
    EXPECT_EQ(Titles(ListTopWindows()), (TitleList{"A", "C", "B", ""}));

    PretendWindowManager(check);
    // With a live check window the stacking list is used instead of the root's children. {c, a, b}
    // bottom to top reads B, A, C top first, and the check window, absent from it, is not listed.
    maker_->SetWindows(maker_->Root(), "_NET_CLIENT_LIST_STACKING", {c, a, b});
    maker_->SetWindows(maker_->Root(), "_NET_CLIENT_LIST", {a, c, b});
    EXPECT_EQ(Titles(ListTopWindows()), (TitleList{"B", "A", "C"}));

    // Without a stacking list, _NET_CLIENT_LIST is read in reverse: {a, c, b} becomes B, C, A.
    maker_->Delete(maker_->Root(), "_NET_CLIENT_LIST_STACKING");
    EXPECT_EQ(Titles(ListTopWindows()), (TitleList{"B", "C", "A"}));

    // A manager that has gone leaves its properties behind.
    maker_->Destroy(check);
    // Once the check window is destroyed, the properties left behind are ignored and the root's
    // children are listed again, without the destroyed check window.
    EXPECT_EQ(Titles(ListTopWindows()), (TitleList{"A", "C", "B"}));
}

// Counts only errors that reach this process's handler; returning 0 lets Xlib carry on.
int countedErrors = 0;

int CountError(Display*, XErrorEvent*)
{
    ++countedErrors;
    return 0;
}

TEST_F(BareServerTest, WindowsGoneBeforeTheyAreReadAreIgnoredQuietly)
{
    const Window check = maker_->Make({});
    const Window a = maker_->Titled("A");
    const Window gone = maker_->Titled("gone");
    const Window b = maker_->Titled("B");
    maker_->Destroy(gone);
    PretendWindowManager(check);
    // The stacking list still names `gone`, whose window no longer exists when the scan reads it.
    maker_->SetWindows(maker_->Root(), "_NET_CLIENT_LIST_STACKING", {a, gone, b});

    countedErrors = 0;
    const XErrorHandler programs = XSetErrorHandler(CountError);
    const std::vector<TopWindow> windows = ListTopWindows();
    // XSetErrorHandler returns the handler it replaces. Getting CountError back shows the scan put
    // back the handler it found.
    EXPECT_EQ(XSetErrorHandler(programs), &CountError) << "the program's handler is back";
    EXPECT_EQ(countedErrors, 0) << "the scan's errors are its own";

    // The destroyed window keeps its place in the stacking order, read in reverse, as an entry
    // with an empty title that is not visible.
    EXPECT_EQ(Titles(windows), (TitleList{"B", "", "A"}));
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_FALSE(windows[1].visible);
    EXPECT_TRUE(FindMatchingWindow(windows, {{"A"}, {}}).has_value());

    // The handler also ignores a stale manager's check window.
    maker_->Destroy(check);
    // With the check window gone, the root's children (a and b only) are listed.
    EXPECT_EQ(Titles(ListTopWindows()), (TitleList{"B", "A"}));
}

TEST_F(BareServerTest, FiveHundredWindowsAreScannedForTheTopmostMatch)
{
    const QByteArray word = UniqueWord();
    for (int i = 0; i < 500; ++i) {
        const QByteArray n = QByteArray::number(i);
        WindowRecipe recipe;
        // Even i (250 windows) get an unmapped chess title. 101 and 401 get a mapped one. The
        // other 248 odd windows get a checkers WM_NAME and class. So exactly 250 are hidden.
        if (i == 101 || i == 401) {
            recipe.netWmName = "Chess Quibbit - Arena " + word + (i == 101 ? " early" : " late");
        } else if (i % 2 == 0) {
            // Qt's helper windows: never mapped, never managed.
            recipe.netWmName = "Chess Quibbit - Arena " + word + " hidden " + n;
            recipe.mapped = false;
        } else {
            recipe.wmName = "Checkers Quibbit - Arena " + word + " " + n;
            recipe.wmClass = QByteArray("checkers\0Checkers\0", 18);
        }
        maker_->Make(recipe);
    }
    const std::vector<TopWindow> windows = ListTopWindows();
    ASSERT_EQ(windows.size(), 500u);
    int hidden = 0;
    for (const TopWindow& w : windows)
        hidden += w.visible ? 0 : 1;
    EXPECT_EQ(hidden, 250);

    const operations::WindowMatch chess{{"Chess Quibbit", "Arena", word}, {}};
    const std::optional<std::size_t> found = FindMatchingWindow(windows, chess);
    ASSERT_TRUE(found.has_value());
    // Window 401 was made later and sits higher among the root's children, so it is the topmost
    // match.
    EXPECT_TRUE(windows[*found].title.endsWith(" late"));
    const std::optional<std::size_t> other =
        FindMatchingWindow(windows, {chess.textsToHold, {"late"}});
    ASSERT_TRUE(other.has_value());
    EXPECT_TRUE(windows[*other].title.endsWith(" early"));
    // Hidden titles hold "Chess", checkers titles lack "hidden", so no title holds both texts.
    EXPECT_FALSE(FindMatchingWindow(windows, {{"Checkers", "hidden"}, {}}).has_value());
    EXPECT_TRUE(operations::RunningWindows(windows).IsQuibbitRunning("Checkers Quibbit", "Arena"));
}

// ---------------------------------------------------------------------------

class WindowManagerTest : public OwnServerTest<true> {
protected:
    // The display name of the suite's own server, the one openbox manages.
    QByteArray Name() const { return server_->Name(); }
    void Xdotool(const QStringList& args) const { Tool(QStringLiteral("xdotool"), args, Name()); }

    Quibbits quibbits_;
};

TEST_F(WindowManagerTest, MinimisedQuibbitStillRuns)
{
    const QByteArray word = UniqueWord();
    QProcess& p = quibbits_.Start("Hearts Quibbit - Card Hall " + word, Name());
    ASSERT_TRUE(WaitFor([&] { return IsQuibbitRunning(word, "Card Hall"); }));
    const QString id = WindowId(word, Name());
    ASSERT_FALSE(id.isEmpty());

    Xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), id});
    // Waits until openbox has set the Iconic state before checking that the window is no longer
    // viewable.
    ASSERT_TRUE(WaitFor([&] {
        return Tool(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), id, QStringLiteral("WM_STATE")}, Name())
            .contains("Iconic");
    }));
    WindowMaker viewer(Name());
    XWindowAttributes attributes{};
    // Base 0 lets toULong read xdotool's decimal id, and would also take a 0x-prefixed one.
    ASSERT_NE(XGetWindowAttributes(viewer.Get(), id.toULong(nullptr, 0), &attributes), 0);
    EXPECT_NE(attributes.map_state, IsViewable) << "the manager hid the window";

    const std::optional<TopWindow> found = FindWindowByTitle({word, "Hearts Quibbit"}, {});
    ASSERT_TRUE(found.has_value());
    // Counted as visible even though the manager unmapped it, since its state is Iconic.
    EXPECT_TRUE(found->visible);

    p.terminate();
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_TRUE(WaitFor([&] { return !IsQuibbitRunning(word, "Card Hall"); }));
}

TEST_F(WindowManagerTest, ActiveWindowIsTheTopmostMatch)
{
    const QByteArray word = UniqueWord();
    const QByteArray first = UniqueWord();
    const QByteArray second = UniqueWord();
    quibbits_.Start("Gin Rummy Quibbit - Card Hall " + word + " " + first, Name());
    quibbits_.Start("Gin Rummy Quibbit - Card Hall " + word + " " + second, Name());
    ASSERT_TRUE(WaitFor([&] {
        return FindWindowByTitle({word, first}, {}) && FindWindowByTitle({word, second}, {});
    }));
    const QList<QByteArray> both{"Gin Rummy Quibbit", word};
    for (const QByteArray& top : {first, second, first}) {
        // windowactivate with --sync brings the chosen demo to the top of the manager's stacking
        // before the wait below.
        Xdotool(
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), WindowId(top, Name())});
        EXPECT_TRUE(WaitFor([&] { return FoundTitle(both).value_or("").endsWith(top); }))
            << "activated " << top.constData() << ", found "
            << FoundTitle(both).value_or("nothing").constData();
    }
}

} // namespace

namespace {

// The watch's lister keeps one connection from look to look.
TEST(WindowListerTest, KeptConnectionSeesChangesOutlivesItsServerAndFollowsDisplay)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (DISPLAY is not set)";
    // Held by pointer so this server can be ended halfway through, while the lister still keeps
    // its connection to it.
    auto first = std::make_unique<XServer>();
    ASSERT_TRUE(first->Start(false));
    XServer second;
    ASSERT_TRUE(second.Start(false));
    platform::WindowLister lister;
    {
        const DisplayVariable display(first->Name());
        {
            WindowMaker maker(first->Name());
            const Window a = maker.Titled("A");
            // The one lister is asked again and again. Each answer must reflect windows made,
            // renamed and destroyed on the same server since the last answer.
            EXPECT_EQ(Titles(lister.List()), (TitleList{"A"}));
            const Window b = maker.Titled("B");
            EXPECT_EQ(Titles(lister.List()), (TitleList{"B", "A"})) << "a window opened since";
            const QByteArray renamed = "A renamed";
            // Not synced by itself: the XSync in Destroy below flushes the rename and the destroy
            // together, in order.
            XChangeProperty(maker.Get(), a, maker.Intern("_NET_WM_NAME"),
                            maker.Intern("UTF8_STRING"), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(renamed.data()),
                            static_cast<int>(renamed.size()));
            maker.Destroy(b);
            EXPECT_EQ(Titles(lister.List()), (TitleList{"A renamed"})) << "renamed, one closed";
        }
        // The server ends under the kept connection: nothing is found, and
        // nothing breaks.
        first.reset();
        // A kept connection whose server has ended gives an empty list rather than an error.
        EXPECT_TRUE(lister.List().empty());
    }
    // The first DisplayVariable has already restored DISPLAY, so this one saves and later restores
    // the test's own value.
    const DisplayVariable display(second.Name());
    WindowMaker maker(second.Name());
    maker.Titled("On the second server");
    // After DISPLAY changes, the lister reports the second server's window and nothing from the
    // first.
    EXPECT_EQ(Titles(lister.List()), (TitleList{"On the second server"}));
}

} // namespace
