#include "app/CZendrelApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zendrel"));
    QApplication::setDesktopFileName(QStringLiteral("zendrel"));
    CZendrelApp app;
    app.InitInstance();
    return 0;
}
