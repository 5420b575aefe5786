#include "app/CZendrelApp.h"
#include "operations/WindowRequests.h"

#include <QApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zendrel"));
    QApplication::setDesktopFileName(QStringLiteral("zendrel"));
    CZendrelApp app;
    app.InitInstance();
    // Workers still running are not waited for; they must not outlive the
    // application object they report to.
    if (operations::RunningWorkers() > 0) {
        std::fflush(nullptr);
        _exit(0);
    }
    return 0;
}
