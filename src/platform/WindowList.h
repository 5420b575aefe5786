#pragma once

#include <QByteArray>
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

// The desktop's top-level client windows, topmost first: the window
// manager's client list when one runs, else the root window's children. One
// connection to the X server in $DISPLAY per call; empty without one.
// Windows that close during the scan are left out or listed as they were.
std::vector<TopWindow> ListTopWindows();

} // namespace platform
