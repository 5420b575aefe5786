// The small commands of the main window: settings, help and account.
#include "app/CZendrelDlg.h"
#include "app/ProgramOptions.h"
#include "platform/ServerAddresses.h"

#include <QAbstractButton>

void CZendrelDlg::ConnectCommandButtons()
{
    connect(Button(1017), &QAbstractButton::clicked, this, [this] { OnSettings(); });
    connect(Button(1025), &QAbstractButton::clicked, this, [this] { OnHelp(); });
    connect(Button(1036), &QAbstractButton::clicked, this, [this] { OnAccount(); });
}

void CZendrelDlg::OnSettings()
{
    ResetSearch();
    FillList();
    ProgramOptions dialog(this, {settingsPickers_.soundFile, settingsPickers_.folder, opener_});
    const int result = settingsRunner_ ? settingsRunner_(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;
    LoadSettings();
    SetTopmost(ProcessSettings().Get().alwaysOnTop);
    if (RescanAfterSettings())
        RescanInstalled();
}

void CZendrelDlg::OnHelp()
{
    ResetSearch();
    FillList();
    // A page that cannot be opened is not reported.
    opener_(platform::ServerBase() + QStringLiteral("/faq.php"));
}

void CZendrelDlg::OnAccount()
{
    ResetSearch();
    FillList();
    opener_(platform::StoreBase() + QStringLiteral("/account"));
}
