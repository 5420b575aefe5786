/*
 * Builds the updater's two dialogs. PictureButton paints one 73 x 21 strip cut from a resource
 * picture, picking the row from its pressed and hover state, and takes the double-size picture on
 * high-density screens. QuestionWindow lays out a message and two buttons in dialog units and ends
 * with the clicked button's id. DownloadWindow shows a label, a vertical bar moved by a 50 ms
 * timer, and a Cancel button that calls the caller's callback.
 */
#include "updater/UpdaterWindows.h"

#include "ids/ControlIds.h"
#include "updater/UpdaterTexts.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QTimerEvent>

namespace updater {
namespace {

constexpr int kStripWidth = 73;
constexpr int kStripHeight = 21;
constexpr int kTickMs = 50;

// Counts the download window's ticks over the whole run of the process.
int tickCounter = 0;

// Dialog units of an 8-point dialog font to pixels.
QRect Units(int x, int y, int w, int h)
{
    // Integer division applies: Units(0, 0, 152, 65) gives a 228 x 105 window, since 65 * 13 / 8 =
    // 105.
    return QRect(x * 6 / 4, y * 13 / 8, w * 6 / 4, h * 13 / 8);
}

QFont DialogFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    return font;
}

QPixmap Picture(int id, qreal ratio)
{
    // Ratios above 1 load the @2x file and mark it as ratio 2, so it is still drawn at 73 x 21
    // logical pixels.
    const QString name = ratio > 1.0 ? QStringLiteral(":/updater-pictures/%1@2x.png")
                                     : QStringLiteral(":/updater-pictures/%1.png");
    QPixmap picture(name.arg(id));
    picture.setDevicePixelRatio(ratio > 1.0 ? 2.0 : 1.0);
    return picture;
}

} // namespace

PictureButton::PictureButton(int id, const QString& caption, int pictureId, QWidget* parent)
    : QAbstractButton(parent)
    , pictureId_(pictureId)
{
    // The id becomes the object name, so the button is found by its number like the other
    // controls.
    setObjectName(QString::number(id));
    setText(caption);
    setCursor(Qt::ArrowCursor);
}

int PictureButton::StripRow() const
{
    // Pressed wins over highlighted: the picture holds no strip for both.
    if (isDown())
        return 2 * kStripHeight;
    return hot_ ? kStripHeight : 0;
}

QSize PictureButton::sizeHint() const
{
    return QSize(kStripWidth, kStripHeight);
}

void PictureButton::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    const QPixmap picture = Picture(pictureId_, ratio);
    // A missing picture leaves the button unpainted.
    if (picture.isNull())
        return;
    const qreal scale = picture.devicePixelRatio();
    // The source rectangle is in picture pixels: on a 2x picture the pressed strip starts at row
    // 84 (42 * 2).
    const QRectF strip(0, StripRow() * scale, kStripWidth * scale, kStripHeight * scale);
    QPainter painter(this);
    painter.drawPixmap(QRectF(0, 0, kStripWidth, kStripHeight), picture, strip);
}

void PictureButton::enterEvent(QEnterEvent* event)
{
    // update() schedules a repaint, so the highlighted strip appears without waiting for another
    // event.
    hot_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event)
{
    hot_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

QuestionWindow::QuestionWindow(const QString& message, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QLatin1String(kQuestionWindowName));
    setWindowTitle(QLatin1String(text::kQuestionTitle));
    setFont(DialogFont());
    setFixedSize(Units(0, 0, 152, 65).size());
    setCursor(Qt::ArrowCursor);
    auto* label = new QLabel(message, this);
    label->setObjectName(QString::number(ControlId::kUpdaterQuestionText));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(Units(8, 9, 136, 24));
    const struct {
        int id;
        const char* caption;
        int picture;
        QRect place;
    } buttons[] = {{kYes, "&Yes", 102, Units(18, 37, 50, 14)},
                   {kNo, "&No", 103, Units(80, 37, 50, 14)}};
    for (const auto& b : buttons) {
        auto* button = new PictureButton(b.id, QString::fromLatin1(b.caption), b.picture, this);
        button->setGeometry(b.place);
        const int id = b.id;
        // done(id) makes exec() return kYes or kNo, which AskQuestion compares with kYes.
        connect(button, &QAbstractButton::clicked, this, [this, id] { done(id); });
    }
}

DownloadWindow::DownloadWindow(std::function<void()> onCancel)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QLatin1String(kDownloadWindowName));
    setFont(DialogFont());
    setFixedSize(Units(0, 0, 188, 62).size());
    setCursor(Qt::ArrowCursor);
    auto* label = new QLabel(QLatin1String(text::kDownloadWindowText), this);
    label->setObjectName(QString::number(ControlId::kUpdaterDownloadText));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(Units(7, 7, 114, 34));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QString::number(ControlId::kUpdaterProgressBar));
    bar_->setOrientation(Qt::Vertical);
    bar_->setTextVisible(false);
    // Values run from 0 to 9 within a range up to 10, so the bar never shows full.
    bar_->setRange(0, 10);
    bar_->setValue(0);
    bar_->setGeometry(Units(123, 7, 58, 48));
    auto* cancel = new PictureButton(kNo, QStringLiteral("Cancel"), 103, this);
    cancel->setGeometry(Units(38, 41, 51, 14));
    connect(cancel, &QAbstractButton::clicked, this, std::move(onCancel));
    // timer_ keeps the id so that timerEvent can pass other timers on to QDialog.
    timer_ = startTimer(kTickMs);
}

void DownloadWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer_)
        return QDialog::timerEvent(event);
    // tickCounter is shared by the whole file, so a later download window goes on from where an
    // earlier one stopped.
    bar_->setValue(tickCounter % 10);
    ++tickCounter;
}

} // namespace updater
