#include "app/CZendrelApp.h"

#include "app/CZendrelDlg.h"

#include <QGuiApplication>
#include <QSessionManager>

bool CZendrelApp::InitInstance()
{
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, qGuiApp,
                     [](QSessionManager& manager) {
                         manager.setRestartHint(QSessionManager::RestartIfRunning);
                     });
    CZendrelDlg dialog;
    dialog.OnInitDialog();
    dialog.exec();
    return false;
}
