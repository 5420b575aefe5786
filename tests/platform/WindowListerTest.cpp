// The running watch's lister, which reads the desktop once and then follows
// the X server's events: after each change a test makes to real windows on
// an Xvfb of its own, the lister's next look must be exactly what a fresh
// full read sees, and it must have come from the events, not a new full read.
#include "PrivateXvfb.h"
#include "platform/WindowList.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Xlib last: its macros (None, Bool, Status) clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using platform::ListTopWindows;
using platform::TopWindow;
using platform::WindowLister;

namespace {

constexpr int kWaitMs = 10000;

// One line per window, topmost first: what the watch matches on.
std::string Describe(const std::vector<TopWindow>& windows)
{
    std::string text;
    for (const TopWindow& w : windows) {
        if (!text.empty())
            text += " | ";
        text += w.title.toStdString();
        if (!w.className.isEmpty())
            text += " [" + w.className.toStdString() + "]";
        if (!w.visible)
            text += " hidden";
    }
    return text;
}

// Windows of the test's own, on a connection of their own.
class Maker {
public:
    Maker()
        : display_(XOpenDisplay(nullptr))
    {
    }
    ~Maker()
    {
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }
    Maker(const Maker&) = delete;
    Maker& operator=(const Maker&) = delete;

    Display* Get() const { return display_; }
    Window Root() const { return DefaultRootWindow(display_); }
    Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

    Window Make(bool mapped = true)
    {
        const Window w = XCreateSimpleWindow(display_, Root(), 0, 0, 20, 20, 0, 0, 0);
        if (mapped)
            XMapWindow(display_, w);
        Sync();
        return w;
    }
    void SetText(Window w, const char* property, const char* type, const QByteArray& text)
    {
        XChangeProperty(display_, w, Intern(property), Intern(type), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.constData()),
                        static_cast<int>(text.size()));
        Sync();
    }
    void SetTitle(Window w, const QByteArray& title)
    {
        SetText(w, "_NET_WM_NAME", "UTF8_STRING", title);
    }
    void SetState(Window w, long state)
    {
        const long fields[2] = {state, None};
        XChangeProperty(display_, w, Intern("WM_STATE"), Intern("WM_STATE"), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(fields), 2);
        Sync();
    }
    void SetWindows(Window on, const char* property, const std::vector<Window>& windows)
    {
        const std::vector<long> ids(windows.begin(), windows.end());
        XChangeProperty(display_, on, Intern(property), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(ids.data()),
                        static_cast<int>(ids.size()));
        Sync();
    }
    void Delete(Window on, const char* property)
    {
        XDeleteProperty(display_, on, Intern(property));
        Sync();
    }
    void Sync() { XSync(display_, False); }

    // The 32-bit items of a property, empty when it is missing.
    std::vector<long> Items(Window on, const char* property) const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<long> items;
        if (XGetWindowProperty(display_, on, Intern(property), 0, 4096, False, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success &&
            data != nullptr && format == 32) {
            const long* values = reinterpret_cast<const long*>(data);
            items.assign(values, values + count);
        }
        if (data != nullptr)
            XFree(data);
        return items;
    }
    bool Managed(Window w) const
    {
        const std::vector<long> ids = Items(Root(), "_NET_CLIENT_LIST");
        return std::find(ids.begin(), ids.end(), static_cast<long>(w)) != ids.end();
    }

private:
    Display* display_;
};

// What each case starts from, bottom to top on a bare server: the watched
// quibbit (both title properties and a class), a quibbit titled only in
// Latin-1 WM_NAME, a helper never mapped, and another program's window.
struct Scene {
    Maker& maker;
    Window watched = 0;
    Window legacy = 0;
    Window helper = 0;
    Window other = 0;
    // A pretend window manager's check window, made by the cases that need one.
    Window check = 0;

    void PretendManager(const std::vector<Window>& stackingBottomFirst)
    {
        check = maker.Make(false);
        maker.SetWindows(check, "_NET_SUPPORTING_WM_CHECK", {check});
        maker.SetWindows(maker.Root(), "_NET_SUPPORTING_WM_CHECK", {check});
        maker.SetWindows(maker.Root(), "_NET_CLIENT_LIST_STACKING", stackingBottomFirst);
    }
};

const std::string kStart = "Other | Helper hidden | Caf\xc3\xa9 Quibbit | "
                           "Chess Quibbit - Arena [chess Chess]";

struct ChangeCase {
    const char* name;
    // Done before the lister's first look, when the case needs more than the scene.
    std::function<void(Scene&)> before;
    std::function<void(Scene&)> change;
    // The full read after the change.
    std::string expected;
};

void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every case runs on a server of the program's own: no other test's
// windows come and go between the lister's look and the full read.
class BareServer : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(xvfb_.Start(QStringLiteral("640x480x24"))) << "no Xvfb"; }
    void TearDown() override { xvfb_.Stop(); }

private:
    testsupport::PrivateXvfb xvfb_;
};

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new BareServer);

class FollowedChangeTest : public ::testing::TestWithParam<ChangeCase> {
protected:
    void SetUp() override
    {
        // The last case's windows went with its connection, which the
        // server may still be closing.
        ASSERT_TRUE(QTest::qWaitFor([] { return ListTopWindows().empty(); }, kWaitMs));
        ASSERT_NE(maker_.Get(), nullptr);
        scene_.watched = maker_.Make();
        maker_.SetText(scene_.watched, "WM_NAME", "STRING", "chess (old name)");
        maker_.SetTitle(scene_.watched, "Chess Quibbit - Arena");
        maker_.SetText(scene_.watched, "WM_CLASS", "STRING", QByteArray("chess\0Chess\0", 12));
        scene_.legacy = maker_.Make();
        maker_.SetText(scene_.legacy, "WM_NAME", "STRING", "Caf\xe9 Quibbit");
        scene_.helper = maker_.Make(false);
        maker_.SetTitle(scene_.helper, "Helper");
        scene_.other = maker_.Make();
        maker_.SetTitle(scene_.other, "Other");
    }
    void TearDown() override
    {
        for (const char* p :
             {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"})
            maker_.Delete(maker_.Root(), p);
    }

    Maker maker_;
    Scene scene_{maker_};
};

TEST_P(FollowedChangeTest, NextLookIsWhatAFullReadSees)
{
    const ChangeCase& c = GetParam();
    if (c.before)
        c.before(scene_);
    WindowLister lister;
    ASSERT_EQ(Describe(lister.List()), Describe(ListTopWindows()));
    ASSERT_EQ(lister.ReadsSoFar().full, 1);

    c.change(scene_);
    const std::vector<TopWindow> followed = lister.List();
    const std::vector<TopWindow> full = ListTopWindows();
    EXPECT_EQ(Describe(full), c.expected) << "the change did not happen as the case expects";
    EXPECT_EQ(Describe(followed), Describe(full));
    EXPECT_EQ(lister.ReadsSoFar().full, 1) << "answered by a full read, not by the events";
}

// The scene as a pretend window manager lists it: the watched quibbit and
// the other window, bottom to top.
void ManagedPair(Scene& s)
{
    s.PretendManager({s.watched, s.other});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FollowedChangeTest,
    ::testing::Values(
        ChangeCase{"NothingChanged", {}, [](Scene&) {}, kStart},
        ChangeCase{"Renamed",
                   {},
                   [](Scene& s) { s.maker.SetTitle(s.watched, "Chess Quibbit - Arena, table 2"); },
                   "Other | Helper hidden | Caf\xc3\xa9 Quibbit | "
                   "Chess Quibbit - Arena, table 2 [chess Chess]"},
        ChangeCase{"NetNameRemovedShowsOldName",
                   {},
                   [](Scene& s) { s.maker.Delete(s.watched, "_NET_WM_NAME"); },
                   "Other | Helper hidden | Caf\xc3\xa9 Quibbit | chess (old name) [chess Chess]"},
        ChangeCase{
            "Latin1NameRenamed",
            {},
            [](Scene& s) { s.maker.SetText(s.legacy, "WM_NAME", "STRING", "Cr\xe8me Quibbit"); },
            "Other | Helper hidden | Cr\xc3\xa8me Quibbit | "
            "Chess Quibbit - Arena [chess Chess]"},
        ChangeCase{"ClassChanged",
                   {},
                   [](Scene& s) {
                       s.maker.SetText(s.watched, "WM_CLASS", "STRING", QByteArray("c\0C\0", 4));
                   },
                   "Other | Helper hidden | Caf\xc3\xa9 Quibbit | Chess Quibbit - Arena [c C]"},
        ChangeCase{"Unmapped",
                   {},
                   [](Scene& s) {
                       XUnmapWindow(s.maker.Get(), s.watched);
                       s.maker.Sync();
                   },
                   "Other | Helper hidden | Caf\xc3\xa9 Quibbit | "
                   "Chess Quibbit - Arena [chess Chess] hidden"},
        ChangeCase{"Mapped",
                   {},
                   [](Scene& s) {
                       XMapWindow(s.maker.Get(), s.helper);
                       s.maker.Sync();
                   },
                   "Other | Helper | Caf\xc3\xa9 Quibbit | Chess Quibbit - Arena [chess Chess]"},
        ChangeCase{"UnmappedButIconic",
                   {},
                   [](Scene& s) { s.maker.SetState(s.helper, IconicState); },
                   "Other | Helper | Caf\xc3\xa9 Quibbit | Chess Quibbit - Arena [chess Chess]"},
        ChangeCase{"Destroyed",
                   {},
                   [](Scene& s) {
                       XDestroyWindow(s.maker.Get(), s.watched);
                       s.maker.Sync();
                   },
                   "Other | Helper hidden | Caf\xc3\xa9 Quibbit"},
        ChangeCase{"NewWindowOnTop",
                   {},
                   [](Scene& s) {
                       const Window w = s.maker.Make();
                       s.maker.SetTitle(w, "Sudoku Quibbit - Puzzleport");
                   },
                   "Sudoku Quibbit - Puzzleport | " + kStart},
        ChangeCase{"Raised",
                   {},
                   [](Scene& s) {
                       XRaiseWindow(s.maker.Get(), s.watched);
                       s.maker.Sync();
                   },
                   "Chess Quibbit - Arena [chess Chess] | Other | Helper hidden | "
                   "Caf\xc3\xa9 Quibbit"},
        ChangeCase{"ReparentedAwayFromTheRoot",
                   {},
                   [](Scene& s) {
                       XReparentWindow(s.maker.Get(), s.other, s.legacy, 0, 0);
                       s.maker.Sync();
                   },
                   "Helper hidden | Caf\xc3\xa9 Quibbit | Chess Quibbit - Arena [chess Chess]"},
        ChangeCase{"ManagerStarts", {}, ManagedPair, "Other | Chess Quibbit - Arena [chess Chess]"},
        ChangeCase{"ManagersListRestacked", ManagedPair,
                   [](Scene& s) {
                       s.maker.SetWindows(s.maker.Root(), "_NET_CLIENT_LIST_STACKING",
                                          {s.other, s.legacy, s.watched});
                   },
                   "Chess Quibbit - Arena [chess Chess] | Caf\xc3\xa9 Quibbit | Other"},
        ChangeCase{"ManagedWindowUnmapped", ManagedPair,
                   [](Scene& s) {
                       XUnmapWindow(s.maker.Get(), s.other);
                       s.maker.Sync();
                   },
                   "Other hidden | Chess Quibbit - Arena [chess Chess]"},
        ChangeCase{"ManagedWindowDestroyedStillListed", ManagedPair,
                   [](Scene& s) {
                       XDestroyWindow(s.maker.Get(), s.watched);
                       s.maker.Sync();
                   },
                   "Other |  hidden"},
        ChangeCase{"ManagerGoneLeavingItsLists", ManagedPair,
                   [](Scene& s) {
                       XDestroyWindow(s.maker.Get(), s.check);
                       s.maker.Sync();
                   },
                   kStart},
        ChangeCase{"ManagerCheckNoLongerNamesItself", ManagedPair,
                   [](Scene& s) { s.maker.Delete(s.check, "_NET_SUPPORTING_WM_CHECK"); },
                   " hidden | " + kStart}),
    [](const auto& info) { return std::string(info.param.name); });

class QuietDesktopTest : public FollowedChangeTest {};

// A look at a desktop where nothing happened reads nothing again; a burst
// of events is followed, and only a backlog too long to follow starts over.
TEST_F(QuietDesktopTest, ReadsOnlyWhatEventsNameAndStartsOverAfterABacklog)
{
    WindowLister lister;
    ASSERT_EQ(Describe(lister.List()), kStart);
    for (int look = 0; look < 3; ++look)
        EXPECT_EQ(Describe(lister.List()), kStart);
    EXPECT_EQ(lister.ReadsSoFar().full, 1);
    EXPECT_EQ(lister.ReadsSoFar().windows, 0) << "a quiet look read windows again";

    const auto burst = [&](int renames) {
        for (int i = 0; i < renames; ++i)
            XChangeProperty(maker_.Get(), scene_.watched, maker_.Intern("_NET_WM_NAME"),
                            maker_.Intern("UTF8_STRING"), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>("t"), 1);
        maker_.SetTitle(scene_.watched, "Renamed " + QByteArray::number(renames));
    };
    burst(100);
    EXPECT_EQ(Describe(lister.List()), Describe(ListTopWindows()));
    EXPECT_EQ(lister.ReadsSoFar().full, 1);
    EXPECT_EQ(lister.ReadsSoFar().windows, 1) << "one window named by the events, read once";

    burst(20000);
    const std::vector<TopWindow> followed = lister.List();
    EXPECT_EQ(Describe(followed), Describe(ListTopWindows()));
    EXPECT_EQ(followed.back().title, "Renamed 20000");
    EXPECT_EQ(lister.ReadsSoFar().full, 2);
    EXPECT_EQ(Describe(lister.List()), Describe(followed));
    EXPECT_EQ(lister.ReadsSoFar().full, 2) << "the backlog was not all taken";
}

// A watch that keeps its last answer is told whether the desktop changed,
// and is given the new list only then.
TEST_F(QuietDesktopTest, AnUnchangedDesktopIsNotCopiedAgain)
{
    WindowLister lister;
    std::vector<TopWindow> windows;
    EXPECT_TRUE(lister.ListIfChanged(windows)) << "the first look";
    EXPECT_EQ(Describe(windows), kStart);
    for (int look = 0; look < 3; ++look) {
        EXPECT_FALSE(lister.ListIfChanged(windows)) << "a quiet look";
        EXPECT_EQ(Describe(windows), kStart);
    }
    maker_.SetTitle(scene_.watched, "Chess Quibbit - Arena, table 2");
    EXPECT_TRUE(lister.ListIfChanged(windows)) << "renamed";
    EXPECT_EQ(Describe(windows), Describe(ListTopWindows()));
    EXPECT_FALSE(lister.ListIfChanged(windows));
    // Answers kept elsewhere, or none, are brought up to date.
    std::vector<TopWindow> stale = windows;
    stale.pop_back();
    EXPECT_TRUE(lister.ListIfChanged(stale));
    EXPECT_EQ(Describe(stale), Describe(windows));
}

// ---------------------------------------------------------------------------

// The same under a real window manager, which reparents, frames, iconifies
// and restacks on its own time: each case waits until the full read shows
// the change and has settled, then the lister must see exactly that.
class OpenboxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bareDisplay_ = new QByteArray(qgetenv("DISPLAY"));
        xvfb_ = new testsupport::PrivateXvfb;
        if (!xvfb_->Start(QStringLiteral("640x480x24")))
            return;
        auto* openbox = new QProcess;
        openbox->start(QStringLiteral("openbox"), {});
        if (!openbox->waitForStarted(5000)) {
            delete openbox;
            return;
        }
        openbox_ = openbox;
    }
    static void TearDownTestSuite()
    {
        if (openbox_ != nullptr) {
            openbox_->terminate();
            if (!openbox_->waitForFinished(3000))
                openbox_->kill();
            openbox_->waitForFinished();
        }
        delete openbox_;
        openbox_ = nullptr;
        delete xvfb_;
        xvfb_ = nullptr;
        qputenv("DISPLAY", *bareDisplay_);
        delete bareDisplay_;
        bareDisplay_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(openbox_, nullptr) << "openbox did not start";
        ASSERT_NE(maker_.Get(), nullptr);
    }

    // A titled window, once the manager lists it.
    Window Open(const QByteArray& title)
    {
        const Window w = maker_.Make(false);
        maker_.SetTitle(w, title);
        XMapWindow(maker_.Get(), w);
        maker_.Sync();
        EXPECT_TRUE(SettlesTo([&] { return maker_.Managed(w); }))
            << "never managed: " << title.constData();
        return w;
    }
    // Waits until the full read meets `done` and two reads in a row agree.
    bool SettlesTo(const std::function<bool()>& done)
    {
        std::string previous;
        return QTest::qWaitFor(
            [&] {
                const std::string now = Describe(ListTopWindows());
                const bool settled = done() && now == previous;
                previous = now;
                return settled;
            },
            kWaitMs);
    }

    // A server of the suite's own, so the manager stays off the bare one.
    static inline QByteArray* bareDisplay_ = nullptr;
    static inline testsupport::PrivateXvfb* xvfb_ = nullptr;
    static inline QProcess* openbox_ = nullptr;
    Maker maker_;
};

struct ManagedCase {
    const char* name;
    std::function<void(Maker&, Window)> change;
    // The manager has done its part.
    std::function<bool(const Maker&, Window)> done;
};

void PrintTo(const ManagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpenboxChangeTest : public OpenboxTest, public ::testing::WithParamInterface<ManagedCase> {};

TEST_P(OpenboxChangeTest, NextLookIsWhatAFullReadSees)
{
    const ManagedCase& c = GetParam();
    Open("Other window");
    const Window watched = Open("Hearts Quibbit - Card Hall");
    WindowLister lister;
    ASSERT_EQ(Describe(lister.List()), Describe(ListTopWindows()));

    c.change(maker_, watched);
    ASSERT_TRUE(SettlesTo([&] { return c.done(maker_, watched); })) << Describe(ListTopWindows());
    // The manager works on its own time: the look must match a full read
    // just before or just after it (on a settled desktop, both).
    const std::string before = Describe(ListTopWindows());
    const std::string followed = Describe(lister.List());
    const std::string after = Describe(ListTopWindows());
    EXPECT_TRUE(followed == before || followed == after)
        << "followed: " << followed << "\nfull read: " << after;
    EXPECT_EQ(lister.ReadsSoFar().full, 1);
}

bool TitleIs(const Maker& m, Window w, const QByteArray& title)
{
    for (const TopWindow& listed : ListTopWindows())
        if (listed.title == title)
            return m.Managed(w);
    return false;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OpenboxChangeTest,
    ::testing::Values(
        ManagedCase{
            "Renamed", [](Maker& m, Window w) { m.SetTitle(w, "Hearts Quibbit - Card Hall 2"); },
            [](const Maker& m, Window w) { return TitleIs(m, w, "Hearts Quibbit - Card Hall 2"); }},
        ManagedCase{"Minimised",
                    [](Maker& m, Window w) {
                        XIconifyWindow(m.Get(), w, DefaultScreen(m.Get()));
                        m.Sync();
                    },
                    [](const Maker& m, Window w) {
                        const std::vector<long> state = m.Items(w, "WM_STATE");
                        return !state.empty() && state[0] == IconicState;
                    }},
        ManagedCase{"Withdrawn",
                    [](Maker& m, Window w) {
                        XWithdrawWindow(m.Get(), w, DefaultScreen(m.Get()));
                        m.Sync();
                    },
                    [](const Maker& m, Window w) { return !m.Managed(w); }},
        ManagedCase{"Closed",
                    [](Maker& m, Window w) {
                        XDestroyWindow(m.Get(), w);
                        m.Sync();
                    },
                    [](const Maker& m, Window w) { return !m.Managed(w); }},
        ManagedCase{"AnotherOpens",
                    [](Maker& m, Window) {
                        const Window w = m.Make(false);
                        m.SetTitle(w, "Bingo Quibbit - PlayHub Live");
                        XMapWindow(m.Get(), w);
                        m.Sync();
                    },
                    [](const Maker& m, Window) {
                        return m.Items(m.Root(), "_NET_CLIENT_LIST").size() == 3;
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
