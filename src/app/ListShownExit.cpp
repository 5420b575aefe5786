#include "app/ListShownExit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

void Report(int delayMs)
{
    std::fprintf(stderr, "zendrel: list shown\n");
    std::fflush(stderr);
    QTimer::singleShot(delayMs, qApp, [] { QCoreApplication::exit(0); });
}

// Reports at the list's first paint once its window is on the screen, as
// the bare window it is compared with reports at its first paint.
class FirstPaint final : public QObject {
public:
    FirstPaint(QWidget* list, int delayMs)
        : QObject(list)
        , delayMs_(delayMs)
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            Report(delayMs_);
            deleteLater();
        }
        return false;
    }

private:
    int delayMs_;
};

} // namespace

void ExitIfListShownFirstTime(QWidget* list)
{
    static bool reported = false;
    bool delayGiven = false;
    const int delayMs = qEnvironmentVariableIntValue("ZENDREL_EXIT_WHEN_LISTED", &delayGiven);
    if (reported || !delayGiven)
        return;
    reported = true;
    const QWindow* window = list->window()->windowHandle();
    if (window == nullptr || !window->isExposed()) {
        // Filled before the window is on the screen: painting now shows nothing.
        new FirstPaint(list, delayMs);
        return;
    }
    list->repaint();
    Report(delayMs);
}
