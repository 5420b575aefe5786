/*
 * Offers the bug reporter as a C entry point: it copies its arguments into a ReportArguments,
 * opens the report dialog, and blocks in a local event loop until the dialog closes.
 */
#include "bugreport/ui/BRLaunch.h"

#include "bugreport/ui/CSendDlg.h"

#include <QEventLoop>

namespace {

// A null pointer becomes an empty byte array.
QByteArray Narrow(const char* text)
{
    return text ? QByteArray(text) : QByteArray();
}

} // namespace

extern "C" int libBRLaunch(void* parentWindow, const char* appText, const char* ftpHost,
                           int ftpPort, const char* ftpUser, const char* ftpPassword,
                           const char* extraText, void* gameWindow)
{
    ReportArguments args;
    args.parentWindow = static_cast<QWidget*>(parentWindow);
    args.appText = Narrow(appText);
    args.ftpHost = Narrow(ftpHost);
    args.ftpPort = ftpPort;
    args.ftpUser = Narrow(ftpUser);
    args.ftpPassword = Narrow(ftpPassword);
    args.extraText = Narrow(extraText);
    args.gameWindow = static_cast<QWidget*>(gameWindow);

    CSendDlg report(args);
    QEventLoop loop;
    report.SetOnClosed([&loop] { loop.quit(); });
    report.Open();
    // The close handler is set before Open, and exec is skipped if Open already closed the dialog,
    // because the quit would then never come.
    if (!report.Closed())
        loop.exec();
    return 0;
}
