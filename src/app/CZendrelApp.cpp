#include "app/CZendrelApp.h"

#include "app/CZendrelDlg.h"
#include "platform/StartTrace.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QSessionManager>

bool CZendrelApp::InitInstance()
{
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, qGuiApp,
                     [](QSessionManager& manager) {
                         manager.setRestartHint(QSessionManager::RestartIfRunning);
                     });
    // The window may hide in the tray and other windows may close meanwhile:
    // the program ends when the main window closes, and only then.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    CZendrelDlg dialog;
    platform::TracePhase("window-constructed");
    dialog.OnInitDialog();
    platform::TracePhase("window-built");
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    loop.exec();
    return false;
}
