/*
 * Runs a callback once at a widget's next paint through a one-shot event filter owned by the
 * widget, so the callback is dropped if the widget goes first. AfterFirstPaint defers it one more
 * event-loop turn so it runs after that paint.
 */
#include "app/FirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class PaintWatch final : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<void()> action)
        : QObject(widget)
        , action_(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            action_();
            deleteLater();
        }
        // False lets the paint reach the widget as usual.
        return false;
    }

private:
    std::function<void()> action_;
};

} // namespace

void AtNextPaint(QWidget* widget, std::function<void()> action)
{
    new PaintWatch(widget, std::move(action));
}

void AfterFirstPaint(QWidget* widget, std::function<void()> action)
{
    AtNextPaint(widget,
                [widget, action = std::move(action)] { QTimer::singleShot(0, widget, action); });
}
