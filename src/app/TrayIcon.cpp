/*
 * Keeps the main window reachable while it is minimised. MinimizeToTray only arms a short timer,
 * and when that timer fires OnHideTimer hides the window behind a tray icon. If the desktop has no
 * tray, OnHideTimer leaves the window up and says why once in the info box. SetUp must run before
 * SetIcon, OnHideTimer, Restore or Exit, because they dereference the icon it creates. Tray
 * activations become the same icon-id and mouse-message pairs that OnNotify takes, so a double
 * click restores the window and a context request opens a menu whose commands come back through
 * OnCommand.
 */
#include "app/TrayIcon.h"

#include "app/MainFace.h"
#include "ids/ControlIds.h"
#include "ids/TimerIds.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {
constexpr int kHideDelayMs = 100;
constexpr char16_t kNoTrayText[] =
    u"No system tray is available, so Zendrel was minimised to the task bar instead.";
} // namespace

TrayIcon::TrayIcon(QWidget& window, MainFace& face, platform::TimerTable& timers,
                   std::function<void()> exitProgram)
    : window_(window)
    , face_(face)
    , timers_(timers)
    , exitProgram_(std::move(exitProgram))
{
}

void TrayIcon::SetUp()
{
    // Parented to the window, so the icon is deleted with it; it stays hidden until OnHideTimer
    // shows it.
    icon_ = new QSystemTrayIcon(&window_);
    icon_->setToolTip(QStringLiteral("Zendrel"));
    QObject::connect(icon_, &QSystemTrayIcon::activated, &window_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // Other activation reasons, such as a single click or a middle click, are
                         // ignored.
                         if (reason == QSystemTrayIcon::DoubleClick)
                             OnNotify(TrayMessage::kTrayIconId, TrayMessage::kTrayDoubleClick);
                         else if (reason == QSystemTrayIcon::Context)
                             OnNotify(TrayMessage::kTrayIconId, TrayMessage::kTrayContextMenu);
                     });
}

void TrayIcon::SetIcon(const QIcon& icon)
{
    icon_->setIcon(icon);
}

void TrayIcon::MinimizeToTray()
{
    // The hiding is deferred: it happens in OnHideTimer when the timer table delivers this tick,
    // kHideDelayMs later.
    timers_.Set(TimerId::kTrayHideTimer, kHideDelayMs);
}

void TrayIcon::OnHideTimer()
{
    // Killed first, so each arming gives one tick whichever branch follows.
    timers_.Kill(TimerId::kTrayHideTimer);
    // Hidden without a tray icon the window could never come back.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // The message is set only on the first minimise that finds no tray; later ones return
        // without a word and leave the window visible.
        if (!fallbackSaid_)
            face_.SetInfoText(QString::fromUtf16(kNoTrayText));
        fallbackSaid_ = true;
        return;
    }
    window_.hide();
    icon_->show();
}

void TrayIcon::OnNotify(int iconId, int mouseMessage)
{
    // Messages for any other icon id are dropped.
    if (iconId != TrayMessage::kTrayIconId)
        return;
    switch (mouseMessage) {
    case TrayMessage::kTrayRightButtonDown:
    case TrayMessage::kTrayContextMenu:
        ShowMenu();
        break;
    case TrayMessage::kTrayDoubleClick:
        Restore();
        break;
    default:
        break;
    }
}

void TrayIcon::ShowMenu()
{
    window_.raise();
    window_.activateWindow();
    // Lives on the stack because RunMenu runs it to its end before ShowMenu returns; each action's
    // data is the command id that OnCommand receives.
    QMenu menu(&window_);
    menu.setObjectName(QString::number(ControlId::kTrayMenu));
    menu.addAction(QStringLiteral("Open Zendrel"))->setData(CommandId::kTrayOpenCommand);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Exit"))->setData(CommandId::kTrayExitCommand);
    face_.RunMenu(menu, QCursor::pos(), [this](int command) { OnCommand(command); });
}

void TrayIcon::OnCommand(int command)
{
    if (command == CommandId::kTrayOpenCommand)
        Restore();
    else if (command == CommandId::kTrayExitCommand)
        Exit();
}

void TrayIcon::Restore()
{
    // Works for a minimised window and a hidden one alike; the icon is hidden again so that only
    // one of the two shows.
    window_.showNormal();
    icon_->hide();
    window_.raise();
    window_.activateWindow();
}

bool TrayIcon::Shown() const
{
    // False before SetUp as well as while the icon is hidden.
    return icon_ && icon_->isVisible();
}

void TrayIcon::Hide()
{
    // Whether or not it is shown.
    if (icon_)
        icon_->hide();
}

void TrayIcon::Exit()
{
    // The icon is hidden before the exit callback runs, so it is gone even if that callback ends
    // the process.
    icon_->hide();
    exitProgram_();
}
