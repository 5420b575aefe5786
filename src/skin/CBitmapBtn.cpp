#include "skin/CBitmapBtn.h"

#include "skin/SkinPictures.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

CBitmapBtn::CBitmapBtn(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, false);
    // Every move over the button is seen, so new pictures loaded under a
    // still pointer light up at its next move.
    setMouseTracking(true);
}

void CBitmapBtn::LoadBitmaps(int normal, int hover, int pressed, int disabled)
{
    pictures_ = {normal, hover, pressed, disabled};
    hover_ = false;
    update();
}

void CBitmapBtn::SetTooltipText(const char* text)
{
    if (text)
        setToolTip(QString::fromLatin1(text));
}

void CBitmapBtn::SetCaption(const QString& caption)
{
    setText(caption);
    const QString shown = shownName_ ? shownName_(caption) : caption;
    setAccessibleName(shown);
    setAccessibleDescription(shown);
}

void CBitmapBtn::SetShownName(std::function<QString(QStringView caption)> shownName)
{
    shownName_ = std::move(shownName);
    SetCaption(text());
}

int CBitmapBtn::ShownBitmap() const
{
    if (isDown())
        return pictures_.pressed;
    if (hover_)
        return pictures_.hover;
    if (!isEnabled())
        return pictures_.disabled;
    return pictures_.normal;
}

QSize CBitmapBtn::sizeHint() const
{
    const QPixmap picture = SkinPicture(pictures_.normal);
    return picture.isNull() ? QSize(16, 16) : picture.deviceIndependentSize().toSize();
}

void CBitmapBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Unscaled, clipped to the button: the artwork is made to its size.
    const QPixmap picture = SkinPicture(ShownBitmap(), devicePixelRatioF());
    if (!picture.isNull())
        painter.drawPixmap(QPointF(0, 0), picture);
    if (hasFocus()) {
        // Where the keyboard is, as every focused control shows it.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void CBitmapBtn::SetHover(bool hover)
{
    if (hover_ == hover)
        return;
    hover_ = hover;
    update();
}

void CBitmapBtn::ArmHover(Qt::MouseButtons held)
{
    if (hover_)
        return;
    // A press that began elsewhere does not light the button up, and neither
    // does a pointer passing over an inactive program.
    if (held & Qt::LeftButton)
        return;
    if (!QApplication::activeWindow() || !isEnabled())
        return;
    SetHover(true);
}

void CBitmapBtn::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    ArmHover(QApplication::mouseButtons());
}

void CBitmapBtn::mouseMoveEvent(QMouseEvent* event)
{
    QAbstractButton::mouseMoveEvent(event);
    if (rect().contains(event->position().toPoint()))
        ArmHover(event->buttons());
}

void CBitmapBtn::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    SetHover(false);
}

void CBitmapBtn::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    SetHover(false);
}

void CBitmapBtn::mouseReleaseEvent(QMouseEvent* event)
{
    QAbstractButton::mouseReleaseEvent(event);
    if (!rect().contains(event->position().toPoint()))
        SetHover(false);
}

void CBitmapBtn::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        SetHover(false);
}
