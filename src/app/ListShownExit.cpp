#include "app/ListShownExit.h"

#include "app/FirstPaint.h"
#include "platform/StartTrace.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

void Report(int delayMs)
{
    platform::TracePhase("list-shown");
    std::fprintf(stderr, "zendrel: list shown\n");
    std::fflush(stderr);
    QTimer::singleShot(delayMs, qApp, [] { QCoreApplication::exit(0); });
}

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
        // Filled before the window is on the screen: painting now shows
        // nothing. Reported at the list's first paint, as the bare window
        // it is compared with reports at its first paint.
        AtNextPaint(list, [delayMs] { Report(delayMs); });
        return;
    }
    list->repaint();
    Report(delayMs);
}
