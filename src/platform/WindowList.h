#pragma once

#include <QByteArray>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// A top-level client window of the desktop as the running-quibbit watch sees
// it. Texts are local 8-bit (UTF-8) bytes.
struct TopWindow {
    QByteArray title;
    // The WM_CLASS instance and class names, joined by a space.
    QByteArray className;
    // Mapped, or minimised by a window manager.
    bool visible = false;

    friend bool operator==(const TopWindow&, const TopWindow&) = default;
};

// The program reads titles into a buffer of this size and class names into
// one of 100 bytes; longer texts are cut to fit with their terminating NUL.
inline constexpr qsizetype kMaxTitleBytes = 16767;
inline constexpr qsizetype kMaxClassBytes = 99;

// Lists the desktop's top-level client windows, topmost first: the window
// manager's client list when one runs, else the root window's children.
// Keeps one connection to the X server in $DISPLAY from call to call (the
// watch asks twice a second), opening a new one when $DISPLAY names another
// server or the old one broke; empty without a server.
//
// The first call reads every window; from then on the lister follows the
// server's events (windows created, destroyed, mapped, unmapped, restacked,
// their titles, classes and WM_STATE changed, the client list changed) and
// each call reads again only the windows those events name, after one round
// trip that makes sure every event up to the call has arrived. The answer is
// the one a full read would give at that moment. A new connection, or a
// backlog of events too long to follow one by one, starts over with a full
// read. Windows that close during a read are left out or listed as they
// were. Safe to call from any thread; calls are served one at a time.
class WindowLister {
public:
    WindowLister();
    ~WindowLister();
    WindowLister(const WindowLister&) = delete;
    WindowLister& operator=(const WindowLister&) = delete;

    std::vector<TopWindow> List();
    // The same look, put into `windows` unless they already hold its answer
    // (as after the last look, when nothing changed): then nothing is copied
    // and the result is false.
    bool ListIfChanged(std::vector<TopWindow>& windows);

    // What the calls so far have read from the server, for tests and
    // diagnosis: full reads of the desktop, and single windows read again
    // because an event named them.
    struct Reads {
        int full = 0;
        int windows = 0;
    };
    Reads ReadsSoFar();

private:
    friend std::vector<TopWindow> ListTopWindows();
    struct Connection;
    std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
    Reads reads_;
};

// The same list through a connection of its own, for a single look.
std::vector<TopWindow> ListTopWindows();

} // namespace platform
