#pragma once

// The main window's timers. Each id is also its key in ZENDREL_PERIODS,
// which shortens the period for tests and demos.
namespace TimerId {
enum : int {
    kDownloadAnimTimer = 103,   // the install run, when its download starts: "Downloading" dots
    kInstallAnimTimer = 104,    // the install run, once the installer started: watches its end
    kTrayHideTimer = 105,       // minimising with "Minimize to tray" on: hides the window
    kRunWatchTimer = 107,       // a launch: looks for the quibbits' windows
    kInstallTimeoutTimer = 108, // the install run, with 104: gives up on the installer
    kInstallFailTimer = 109,    // the install run, when the install failed: ends it
    kRefreshTimer = 110,        // each list refresh's end, and an uninstall's end: refreshes again
    kUpdateAllTimer = 111,      // "Update all": takes the next step
    kTopmostOffTimer = 112,     // the start, without "Always on top": ends the first second on top
    kUninstallWatchTimer = 172, // an uninstaller started: waits for it to remove itself
};
} // namespace TimerId
