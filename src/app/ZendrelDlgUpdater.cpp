// The self-update check at start.
#include "Updater.h"
#include "app/CZendrelDlg.h"
#include "platform/ServerAddresses.h"

namespace {

QByteArray ServerUrl(const char* path)
{
    return platform::ServerBase().toUtf8() + path;
}

} // namespace

void CZendrelDlg::StartSelfUpdate()
{
    const QByteArray versionFile = ServerUrl("/downloadverfiles/zendrelmainapp.txt");
    const QByteArray setup = ServerUrl("/download/DIREDURORAZIvazu.exe");
    const QByteArray updatesPage = ServerUrl("/updates.php");
    initUpdater(this, "Zendrel", "3.3", versionFile.constData(), setup.constData(),
                updatesPage.constData(), 0);
    checkUpdate(false);
}
