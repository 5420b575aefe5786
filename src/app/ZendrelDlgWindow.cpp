// The window's own behaviour: system commands, painting, keys, topmost,
// the start-up sound, the about box and the end of the window.
#include "app/CZendrelDlg.h"
#include "app/NewsTicker.h"
#include "app/SoundPlayer.h"
#include "catalogue/Config.h"
#include "ids/ControlIds.h"
#include "ids/TimerIds.h"
#include "skin/DialogFont.h"

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace {
// The low four bits of a window command are the system's own.
constexpr int kSystemCommandBits = 0xF;
} // namespace

void CZendrelDlg::OnSysCommand(int command)
{
    if (command == CommandId::kMinimizeCommand && ProcessSettings().Get().minimizeToTray)
        tray_.MinimizeToTray();
    else if ((command & ~kSystemCommandBits) == CommandId::kAboutCommand)
        ShowAboutBox();
}

void CZendrelDlg::ShowAboutBox()
{
    QDialog about(this);
    about.setObjectName(QString::number(ControlId::kAboutBox));
    about.setWindowTitle(QStringLiteral("About Zendrel"));
    about.setFont(DialogFont());
    auto* icon = new QLabel(&about);
    icon->setPixmap(appIcon_.pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("Zendrel, Version 3.3"), &about);
    text->setObjectName(QStringLiteral("aboutText"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(&about);
    layout->addLayout(row);
    layout->addWidget(buttons);
    about.exec();
}

void CZendrelDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // X11 gives the program no system menu: the window face offers its item,
    // and so does the menu key wherever the focus is.
    if (event->reason() != QContextMenuEvent::Keyboard && childAt(event->pos())) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    menu.addAction(QStringLiteral("&About Zendrel..."))->setData(CommandId::kAboutCommand);
    RunMenu(menu, event->globalPos(), [this](int command) { OnSysCommand(command); });
}

void CZendrelDlg::changeEvent(QEvent* event)
{
    // X11 has no minimise command for the program: the state change is it.
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (isMinimized() && !change->oldState().testFlag(Qt::WindowMinimized))
            OnSysCommand(CommandId::kMinimizeCommand);
    }
    CSkinDialog::changeEvent(event);
}

void CZendrelDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isMinimized()) {
        const QSize size(32, 32);
        painter.fillRect(rect(), palette().window());
        painter.drawPixmap((width() - size.width() + 1) / 2, (height() - size.height() + 1) / 2,
                           appIcon_.pixmap(size));
        return;
    }
    PaintBackground(painter);
}

bool CZendrelDlg::PreTranslateMessage(const QKeyEvent* event) const
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

void CZendrelDlg::keyPressEvent(QKeyEvent* event)
{
    // Neither Enter nor Escape closes the window.
    if (PreTranslateMessage(event)) {
        event->accept();
        return;
    }
    CSkinDialog::keyPressEvent(event);
}

bool CZendrelDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == search_ && event->type() == QEvent::FocusIn)
        OnSearchSetFocus();
    return CSkinDialog::eventFilter(watched, event);
}

bool CZendrelDlg::Topmost() const
{
    const QWindow* window = windowHandle();
    return (window ? window->flags() : windowFlags()).testFlag(Qt::WindowStaysOnTopHint);
}

void CZendrelDlg::SetTopmost(bool on)
{
    // Changing the widget's flags would hide and re-create the window; the
    // native window changes its stacking state in place.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle())
        window->setFlags(flags);
    if (on)
        raise();
}

void CZendrelDlg::OnTopmostOffTimer()
{
    timers_->Kill(TimerId::kTopmostOffTimer);
    SetTopmost(false);
    raise();
    activateWindow();
    setFocus();
}

void CZendrelDlg::PlayStartSound()
{
    const Settings settings = ProcessSettings().Get();
    if (!settings.playSoundOnStart || settings.soundFile.isEmpty())
        return;
    const QUrl source = settings.soundFile == QLatin1String(kBuiltInSound)
                            ? QUrl(QStringLiteral("qrc:/sound/174.wav"))
                            : QUrl::fromLocalFile(settings.soundFile);
    sound_ = PlaySound(this, source);
}

QUrl CZendrelDlg::StartSound() const
{
    return sound_ ? sound_->property("source").toUrl() : QUrl();
}

bool CZendrelDlg::CtrlHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

void CZendrelDlg::StartTicker(bool ctrlHeldAtStart)
{
    // Once per process, however many main windows start.
    if (!TickerKeys().contains(QByteArrayLiteral("ZENDRELMAIN")))
        TickerKeys().append(QByteArrayLiteral("ZENDRELMAIN"));
    // CTRL held while the program starts switches the news off for this run.
    const auto ctrlHeld = [ctrlHeldAtStart] { return ctrlHeldAtStart || CtrlHeld(); };
    if (ctrlHeld())
        return;
    newsTicker_ = new NewsTicker(this, [this] { return destroyed_; });
    newsTicker_->Ticker().Init(ticker::TickerUrl(), TickerKeys());
    if (!ctrlHeld())
        newsTicker_->Start();
}
