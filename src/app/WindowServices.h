#pragma once

#include "platform/FileStart.h"

#include <QString>
#include <functional>

class ProgramOptions;
class QMenu;
class QPoint;
class QWidget;

// What the main window asks of the desktop and the user besides its own
// controls. The defaults are the real ones; tests give their own at
// construction. An empty function means the window's own default.
struct WindowServices {
    using Starter = std::function<platform::StartResult(const platform::StartRequest&)>;

    // Starts the downloaded installer.
    Starter installerStarter = platform::StartDetached;
    // Starts quibbits and uninstallers.
    Starter quibbitStarter = platform::StartDetached;
    // Opens a folder or a web page; 0, or why not.
    std::function<int(const QString& target)> opener;
    // The folder "Find my quibbits" asks for; empty: cancelled.
    std::function<QString()> folderPicker;
    // Shows a warning over the window.
    std::function<void(const QString& text, const QString& caption)> messageBox;
    // Shows the menu until it closes; the item chosen (by mouse, key or the
    // accessibility bus) triggers its action while it shows.
    std::function<void(QMenu& menu, const QPoint& globalPos)> popup;
    // Runs the settings dialog and returns its result.
    std::function<int(ProgramOptions& dialog)> settingsRunner;
    // What the settings dialog asks the user for.
    std::function<QString(QWidget*)> soundFilePicker;
    std::function<QString(QWidget*)> settingsFolderPicker;
    // Ends the process after "Exit".
    std::function<void(int code)> processExit;
};
