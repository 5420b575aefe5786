// The self-update check at start.
#include "app/CZendrelDlg.h"
#include "app/UpdaterLibrary.h"
#include "platform/ServerAddresses.h"

#include <cstdio>

namespace {

QByteArray ServerUrl(const char* path)
{
    return platform::ServerBase().toUtf8() + path;
}

} // namespace

void CZendrelDlg::StartSelfUpdate()
{
    const UpdaterLibrary& library = OpenUpdaterLibrary();
    if (!library.error.isEmpty()) {
        // The program works without it; only the check for a newer version
        // is lost, which is said where a missing piece of an install shows.
        std::fprintf(stderr, "zendrel: no update check: %s\n",
                     library.error.toLocal8Bit().constData());
        return;
    }
    const QByteArray versionFile = ServerUrl("/downloadverfiles/zendrelmainapp.txt");
    const QByteArray setup = ServerUrl("/download/DIREDURORAZIvazu.exe");
    const QByteArray updatesPage = ServerUrl("/updates.php");
    library.functions.initUpdater(this, "Zendrel", "3.3", versionFile.constData(),
                                  setup.constData(), updatesPage.constData(), 0);
    library.functions.checkUpdate(false);
}
