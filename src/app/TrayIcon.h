#pragma once

#include "platform/TimerTable.h"

#include <QIcon>
#include <functional>

class MainFace;
class QSystemTrayIcon;
class QWidget;

// The window minimised to the tray: the icon that stands for it, the icon's
// menu ("Open Zendrel", "Exit") and its double click.
class TrayIcon {
public:
    // `exitProgram` ends the program after "Exit".
    TrayIcon(QWidget& window, MainFace& face, platform::TimerTable& timers,
             std::function<void()> exitProgram);

    // The icon, hidden until the window is minimised to the tray; its
    // picture may follow with SetIcon.
    void SetUp();
    void SetIcon(const QIcon& icon);
    // The window was minimised with "Minimize to tray" on.
    void MinimizeToTray();
    // The tray-hide timer: hides the window behind its icon.
    void OnHideTimer();
    // The icon's mouse messages, by icon id.
    void OnNotify(int iconId, int mouseMessage);
    void OnCommand(int command);
    void Restore();
    bool Shown() const;
    void Hide();

private:
    void ShowMenu();
    void Exit();

    QWidget& window_;
    MainFace& face_;
    platform::TimerTable& timers_;
    std::function<void()> exitProgram_;
    QSystemTrayIcon* icon_ = nullptr;
    bool fallbackSaid_ = false; // told once that no tray can take the window
};
