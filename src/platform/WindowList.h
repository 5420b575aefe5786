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
};

// The program reads titles into a buffer of this size and class names into
// one of 100 bytes; longer texts are cut to fit with their terminating NUL.
inline constexpr qsizetype kMaxTitleBytes = 16767;
inline constexpr qsizetype kMaxClassBytes = 99;

// Lists the desktop's top-level client windows, topmost first: the window
// manager's client list when one runs, else the root window's children.
// Keeps one connection to the X server in $DISPLAY from call to call (the
// watch asks twice a second), opening a new one when $DISPLAY names another
// server or the old one broke; empty without a server. Windows that close
// during the scan are left out or listed as they were. Safe to call from
// any thread; calls are served one at a time.
class WindowLister {
public:
    WindowLister();
    ~WindowLister();
    WindowLister(const WindowLister&) = delete;
    WindowLister& operator=(const WindowLister&) = delete;

    std::vector<TopWindow> List();

private:
    struct Connection;
    std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
};

// The same list through a connection of its own, for a single look.
std::vector<TopWindow> ListTopWindows();

} // namespace platform
