// Minimise to the tray, the tray icon's menu, and "Exit" from it.
#include "app/CZendrelDlg.h"
#include "platform/AtomicFile.h"

#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWindowStateChangeEvent>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr char16_t kNoTrayText[] =
    u"No system tray is available, so Zendrel was minimised to the task bar instead.";
} // namespace

// Qt's activation reasons are mapped onto the ids OnTrayNotify already switches on. A single click
// or any other reason is ignored. The default exit is installed only when processExit_ is still
// empty, so one injected earlier is kept.
void CZendrelDlg::SetUpTrayIcon()
{
    trayIcon_ = new QSystemTrayIcon(appIcon_, this);
    trayIcon_->setToolTip(QStringLiteral("Zendrel"));
    connect(trayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    OnTrayNotify(kTrayIconId, kTrayDoubleClick);
                else if (reason == QSystemTrayIcon::Context)
                    OnTrayNotify(kTrayIconId, kTrayContextMenu);
            });
    if (!processExit_)
        processExit_ = [](int code) {
            // Workers may still run: no static destructors under them, and
            // no files of their transfers left behind.
            platform::RemoveOwnTemporaryFiles();
            std::fflush(nullptr);
            std::_Exit(code);
        };
}

// False before SetUpTrayIcon has created the icon.
bool CZendrelDlg::TrayIconShown() const
{
    return trayIcon_ && trayIcon_->isVisible();
}

// Only the change into the minimised state counts; further state changes while already minimised
// do not minimise again.
void CZendrelDlg::changeEvent(QEvent* event)
{
    // X11 has no minimise command for the program: the state change is it.
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (isMinimized() && !change->oldState().testFlag(Qt::WindowMinimized))
            OnSysCommand(kMinimizeCommand);
    }
    CSkinDialog::changeEvent(event);
}

void CZendrelDlg::OnTrayHideTimer()
{
    // Killed first, so the timer acts once per start.
    timers_->Kill(kTrayHideTimer);
    // Hidden without a tray icon the window could never come back.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // The notice is given at most once; later attempts return silently with the window still
        // shown.
        if (!trayFallbackSaid_)
            SetInfoText(QString::fromUtf16(kNoTrayText));
        trayFallbackSaid_ = true;
        return;
    }
    hide();
    trayIcon_->show();
}

void CZendrelDlg::OnTrayNotify(int iconId, int mouseMessage)
{
    if (iconId != kTrayIconId)
        return;
    switch (mouseMessage) {
    case kTrayRightButtonDown:
    case kTrayContextMenu:
        ShowTrayMenu();
        break;
    case kTrayDoubleClick:
        RestoreFromTray();
        break;
    default:
        break;
    }
}

void CZendrelDlg::ShowTrayMenu()
{
    raise();
    activateWindow();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("132"));
    menu.addAction(QStringLiteral("Open Zendrel"))->setData(kTrayOpenCommand);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Exit"))->setData(kTrayExitCommand);
    RunMenu(menu, QCursor::pos(), [this](int command) { OnCommand(command); });
}

void CZendrelDlg::RestoreFromTray()
{
    showNormal();
    trayIcon_->hide();
    raise();
    activateWindow();
}

// The icon is hidden before OnDestroy, and processExit_ then ends the process with code 1 without
// returning here.
void CZendrelDlg::ExitFromTray()
{
    trayIcon_->hide();
    OnDestroy();
    processExit_(1);
}
