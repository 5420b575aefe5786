#include "app/ListShownExit.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

void ExitIfListShownFirstTime(QWidget* list)
{
    static bool reported = false;
    bool delayGiven = false;
    const int delayMs = qEnvironmentVariableIntValue("ZENDREL_EXIT_WHEN_LISTED", &delayGiven);
    if (reported || !delayGiven)
        return;
    reported = true;
    list->repaint();
    std::fprintf(stderr, "zendrel: list shown\n");
    std::fflush(stderr);
    QTimer::singleShot(delayMs, qApp, [] { QCoreApplication::exit(0); });
}
