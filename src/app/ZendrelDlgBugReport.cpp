// The Bug button: the bug reporter over the main window, with the program's
// own account on the bug-report FTP server.
#include "app/CZendrelDlg.h"
#include "bugreport/ReportUpload.h"
#include "bugreport/ui/BRLaunch.h"
#include "platform/ServerAddresses.h"

namespace {

constexpr int kFtpPort = 21;

// The account, in narrow text once for the whole run.
struct FtpAccount {
    QByteArray user = QStringLiteral(ZENDREL_FTP_ACCOUNT).toLocal8Bit();
    QByteArray password = QStringLiteral("Tq8rLm2VxK4hZc9").toLocal8Bit();
};

const FtpAccount& Account()
{
    static const FtpAccount account;
    return account;
}

} // namespace

void CZendrelDlg::OnBugReport()
{
    const bugreport::FtpAddress address = bugreport::SplitFtpAddress(platform::FtpHost(), kFtpPort);
    const QByteArray host = address.host.toLocal8Bit();
    libBRLaunch(this, "Zendrel App 3.3", host.constData(), address.port, Account().user.constData(),
                Account().password.constData(), "egorqtunzletnjx", this);
}
