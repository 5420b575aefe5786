#include "skin/CBitmapBtn.h"

#include "skin/SkinPictures.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>

CBitmapBtn::CBitmapBtn(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, false);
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
    setAccessibleName(caption);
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
    const QPixmap picture = SkinPicture(ShownBitmap(), devicePixelRatioF());
    if (picture.isNull())
        return;
    // Unscaled, clipped to the button: the artwork is made to its size.
    QPainter painter(this);
    painter.drawPixmap(QPointF(0, 0), picture);
}

void CBitmapBtn::SetHover(bool hover)
{
    if (hover_ == hover)
        return;
    hover_ = hover;
    update();
}

void CBitmapBtn::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // A press that began elsewhere does not light the button up, and neither
    // does a pointer passing over an inactive program.
    if (QApplication::mouseButtons() & Qt::LeftButton)
        return;
    if (!QApplication::activeWindow() || !isEnabled())
        return;
    SetHover(true);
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
