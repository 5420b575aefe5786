// The small commands of the main window: settings, help and account.
#include "app/CZendrelDlg.h"
#include "app/ProgramOptions.h"
#include "ids/ControlIds.h"
#include "platform/ServerAddresses.h"

#include <QAbstractButton>

// Each of the three buttons goes to a handler that first resets the search and refills the list
// before doing its own work.
void CZendrelDlg::ConnectCommandButtons()
{
    connect(Button(ControlId::kSettingsButton), &QAbstractButton::clicked, this,
            [this] { OnSettings(); });
    connect(Button(ControlId::kHelpButton), &QAbstractButton::clicked, this, [this] { OnHelp(); });
    connect(Button(ControlId::kAccountButton), &QAbstractButton::clicked, this,
            [this] { OnAccount(); });
}

void CZendrelDlg::OnSettings()
{
    ResetSearch();
    FillList();
    ProgramOptions dialog(
        this, {services_.soundFilePicker, services_.settingsFolderPicker, services_.opener});
    // A test's settingsRunner replaces the modal exec; either way only an Accepted result goes on
    // to reload and apply the settings.
    const int result = services_.settingsRunner ? services_.settingsRunner(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;
    LoadSettings();
    SetTopmost(ProcessSettings().Get().alwaysOnTop);
    // The rescan comes after LoadSettings, so it searches with the new settings, and runs only
    // when RescanAfterSettings says it is needed.
    if (RescanAfterSettings())
        listRefresh_.Rescan();
}

void CZendrelDlg::OnHelp()
{
    ResetSearch();
    FillList();
    // A page that cannot be opened is not reported.
    services_.opener(platform::ServerBase() + QStringLiteral("/faq.php"));
}

void CZendrelDlg::OnAccount()
{
    ResetSearch();
    FillList();
    services_.opener(platform::StoreBase() + QStringLiteral("/account"));
}
