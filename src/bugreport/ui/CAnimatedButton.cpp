/*
 * A picture button that shows one of three pictures, for the normal, hover and pressed states.
 * Mouse events move it between those states through SetState and decide clicks themselves. Every
 * click, whether from the mouse or from the button's own clicked signal, reaches onClick_ through
 * PostClick on a later turn of the event loop.
 */
#include "bugreport/ui/CAnimatedButton.h"

#include "skin/SkinPictures.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

CAnimatedButton::CAnimatedButton(QWidget* owner, int x, int y, int normal, int hover, int pressed)
    : QAbstractButton(owner)
    , pictures_{ResourcePicture(u"bugreport", normal, owner->devicePixelRatioF()),
                ResourcePicture(u"bugreport", hover, owner->devicePixelRatioF()),
                ResourcePicture(u"bugreport", pressed, owner->devicePixelRatioF())}
{
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // Without a normal picture the button still gets a 96 by 24 area.
    const QSize size = pictures_[Normal].isNull()
                           ? QSize(96, 24)
                           : pictures_[Normal].deviceIndependentSize().toSize();
    setGeometry(x, y, size.width(), size.height());
    // The mouse is handled here; only a click through the accessibility bus
    // arrives as the button's own click.
    connect(this, &QAbstractButton::clicked, this, [this] { PostClick(); });
}

void CAnimatedButton::PostClick()
{
    // Posted, like a command to the owner: the click's work may close the
    // window this button lives in.
    if (onClick_)
        QTimer::singleShot(0, this, [this] {
            // Checked again when the timer fires, because the handler may have been cleared in the
            // meantime; with this as the context, the call is dropped if the button is gone.
            if (onClick_)
                onClick_();
        });
}

void CAnimatedButton::SetState(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    update();
}

void CAnimatedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The picture for the current state is stretched to fill the button's rectangle.
    painter.drawPixmap(rect(), pictures_[state_]);
}

void CAnimatedButton::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging out of the area shows Normal; moving back in with the left button still held shows
    // Pressed again.
    if (!rect().contains(event->position().toPoint())) {
        SetState(Normal);
        return;
    }
    SetState(event->buttons() & Qt::LeftButton ? Pressed : Hover);
}

void CAnimatedButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        SetState(Pressed);
}

void CAnimatedButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Dragged off before letting go: no click.
    if (!rect().contains(event->position().toPoint())) {
        SetState(Normal);
        return;
    }
    SetState(Hover);
    PostClick();
}

void CAnimatedButton::enterEvent(QEnterEvent*)
{
    SetState(Hover);
}

void CAnimatedButton::leaveEvent(QEvent*)
{
    SetState(Normal);
}

void CAnimatedButton::changeEvent(QEvent* event)
{
    // A button disabled while hovered or pressed goes back to Normal; every change is still passed
    // on to the base class.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        SetState(Normal);
    QAbstractButton::changeEvent(event);
}
