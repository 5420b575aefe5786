// Acting on the selected quibbit: install, launch, open location,
// uninstall, and the list's context menu.
#include "app/CZendrelDlg.h"
#include "catalogue/Config.h"
#include "ids/ControlIds.h"
#include "operations/InstallTexts.h"
#include "operations/InstallThread.h"
#include "operations/QuibbitWindowTables.h"
#include "platform/Paths.h"
#include "platform/Workers.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace {

// Shown when the worker thread itself could not be started; a failure of the start call inside a
// running worker gets its own text instead.
constexpr char16_t kThreadFailed[] = u"Failed to create launch thread";

} // namespace

// Receives command ids from both the list's context menu and the tray menu, since each RunMenu
// callback ends here; tray ids go on to tray_, and any id not listed is ignored.
void CZendrelDlg::OnCommand(int command)
{
    switch (command) {
    case CommandId::kUninstallCommand:
        OnUninstall();
        break;
    case CommandId::kOpenLocationCommand:
        OnOpenLocation();
        break;
    case CommandId::kLaunchCommand:
        OnLaunch();
        break;
    case CommandId::kTrayOpenCommand:
    case CommandId::kTrayExitCommand:
        tray_.OnCommand(command);
        break;
    default:
        break;
    }
}

// Clearing the shared stop flag first keeps a stop left over from an earlier OnStop from
// cancelling this transfer. Update-all selects its next row and then calls this. Nothing happens
// with no selection or when the row's game and site match no catalogue entry.
void CZendrelDlg::OnInstall()
{
    operations::SharedTransferControl().stopRequested.store(false);
    const int row = SelectedRow();
    if (row < 0)
        return;
    const ListRow selected = model_.Row(row);
    const qsizetype entry = lists_.catalogue.IndexOf(QuibbitKey(selected.game, selected.site));
    if (entry >= 0)
        install_.Begin(lists_.catalogue.at(entry));
}

// The search is reset and the list refilled before the folder is asked for. An injected
// folderPicker replaces the dialog, which starts in the home folder. An empty answer, as from a
// cancelled dialog, changes nothing.
void CZendrelDlg::FindMyQuibbits()
{
    ResetSearch();
    FillList();
    const QString folder =
        services_.folderPicker
            ? services_.folderPicker()
            : QFileDialog::getExistingDirectory(this, QStringLiteral("Find my quibbits"),
                                                platform::HomeFolder());
    if (folder.isEmpty())
        return;
    // Kept in the process settings for this run, where the selection check builds its executable
    // search bases from prevInstallDir, and written to the config file as well.
    ProcessSettings().Update([&](Settings& s) { s.prevInstallDir = folder; });
    CConfig().WriteString(settingkeys::kGeneral, settingkeys::kPrevInstallDir, folder);
    listRefresh_.Rescan();
}

// Gives the catalogue index of the selected row's quibbit, or nullopt when no row is selected or
// ResolveEntryIndex finds no entry for its game and site.
std::optional<int> CZendrelDlg::FindSelectedEntry()
{
    const int row = SelectedRow();
    if (row < 0)
        return std::nullopt;
    // The row's texts are read first: resetting the search may refill the
    // list, and the command must act on the quibbit the user selected.
    const ListRow selected = model_.Row(row);
    ResetSearch();
    setFocus();
    const int index =
        operations::ResolveEntryIndex(lists_.catalogue, -1, selected.game, selected.site);
    if (index < 0)
        return std::nullopt;
    return index;
}

// The starter runs on a worker thread, and its result is handed back through channel->Run, where
// the widgets are changed. On success only started runs. On failure failedText is set first and
// then, if StartFailureText has a text for the error, replaced by it. If the worker cannot start,
// neither path runs and only kThreadFailed is shown.
void CZendrelDlg::StartFileWorker(const platform::StartRequest& request, const char16_t* failedText,
                                  const char16_t* prefix, std::function<void()> started)
{
    const bool running =
        platform::StartWorker([this, channel = channel_, starter = services_.quibbitStarter,
                               request, failedText, prefix, started] {
            const platform::StartResult result = starter(request);
            channel->Run([&] {
                if (result.ok()) {
                    if (started)
                        started();
                    return;
                }
                SetInfoText(QString::fromUtf16(failedText));
                if (const auto text = operations::StartFailureText(prefix, result.error))
                    SetInfoText(*text);
            });
        });
    if (!running)
        SetInfoText(QString::fromUtf16(kThreadFailed));
}

// While update-all runs with its Stop button shown, this stops update-all instead of launching.
// The caption turns to "Launching" and the button is disabled at once. OnListDoubleClick only
// launches under the caption "Launch", so a second double-click cannot start the quibbit twice.
// After a successful start the caption becomes "Running" and the button stays disabled.
void CZendrelDlg::OnLaunch()
{
    operations::SharedTransferControl().stopRequested.store(false);
    if (updateAll_.Running() && !Control(ControlId::kStopButton)->isHidden()) {
        OnStop();
        return;
    }
    const std::optional<int> index = FindSelectedEntry();
    if (!index)
        return;
    const CatalogueEntry entry = lists_.catalogue.at(*index);
    SetButtonCaption(ControlId::kLaunchButton, QStringLiteral("Launching"));
    Button(ControlId::kLaunchButton)->setEnabled(false);
    StartFileWorker({entry.installedPath, {}, QString(), false}, u"Launch: ShellexecuteEx failed",
                    u"Launch: ", [this] {
                        SetButtonCaption(ControlId::kLaunchButton, QStringLiteral("Running"));
                        Button(ControlId::kLaunchButton)->setEnabled(false);
                    });
    // The launch watch is registered right after the worker is handed the request, keyed by
    // WatchKeyFor(title), site, game name and catalogue index.
    watches_.WatchLaunch(
        {operations::WatchKeyFor(entry.title), entry.site, entry.gameName, *index});
}

// Opening the location needs the executable to exist at installDir/title/exeName, and both names
// must pass IsSafeFileName. Otherwise the path stays empty and a message box is shown. The folder
// actually opened is the one holding entry.installedPath. The opener returns 0 on success, and
// only a non-zero error reaches the GUI thread.
void CZendrelDlg::OnOpenLocation()
{
    const std::optional<int> index = FindSelectedEntry();
    if (!index)
        return;
    const CatalogueEntry entry = lists_.catalogue.at(*index);
    const QString installDir = ProcessSettings().Get().installDir;
    const QString path =
        platform::IsSafeFileName(entry.title) && platform::IsSafeFileName(entry.exeName)
            ? platform::JoinPath(installDir, entry.title, entry.exeName)
            : QString();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        services_.messageBox(QStringLiteral("Cannot locate quibbit file"),
                             QStringLiteral("Open location failed"));
        return;
    }
    const QString folder = platform::FolderPart(entry.installedPath);
    const bool running =
        platform::StartWorker([this, channel = channel_, opener = services_.opener, folder] {
            const int error = opener(folder);
            if (error == 0)
                return;
            channel->Run([&] {
                SetInfoText(QStringLiteral("OpenLocation: ShellexecuteEx failed"));
                if (const auto text = operations::StartFailureText(u"OpenLocation: ", error))
                    SetInfoText(*text);
            });
        });
    if (!running)
        SetInfoText(QString::fromUtf16(kThreadFailed));
}

// The uninstaller path is rebuilt from the install folder and the title each time and stored with
// SetLearned before any check. The catalogue therefore keeps it even when the file is missing, and
// keeps it empty when the title fails IsSafeFileName. A running quibbit is refused. Game, site and
// path are captured by value for the uninstall watch.
void CZendrelDlg::OnUninstall()
{
    const std::optional<int> index = FindSelectedEntry();
    if (!index)
        return;
    CatalogueEntry entry = lists_.catalogue.at(*index);
    const QString installDir = ProcessSettings().Get().installDir;
    entry.uninstallerPath =
        platform::IsSafeFileName(entry.title)
            ? platform::JoinPath(installDir, entry.title, QStringLiteral("unins000.exe"))
            : QString();
    lists_.catalogue.SetLearned(*index, entry);
    if (entry.uninstallerPath.isEmpty() || !QFileInfo::exists(entry.uninstallerPath)) {
        services_.messageBox(QStringLiteral("Uninstaller file missing"),
                             QStringLiteral("Uninstall failed"));
        return;
    }
    if (entry.status == u"Running") {
        services_.messageBox(QStringLiteral("Please close the quibbit before uninstalling"),
                             QStringLiteral("The quibbit is currently running"));
        return;
    }
    StartFileWorker({entry.uninstallerPath, {}, QString(), false},
                    u"Uninstall: ShellexecuteEx failed", u"Uninstall: ",
                    [this, game = entry.gameName, site = entry.site, path = entry.uninstallerPath] {
                        watches_.WatchUninstall(game, site, path);
                    });
}

// Only a visible "Launch" caption launches, so "Launching", "Running" or a quibbit showing only
// the install button ignores the double-click.
void CZendrelDlg::OnListDoubleClick()
{
    CBitmapBtn* launch = Button(ControlId::kLaunchButton);
    if (launch->Caption() == u"Launch" && !launch->isHidden())
        OnLaunch();
}

// The menu appears only for an installed quibbit: a visible Launch button, or a visible install
// button captioned "Update". A running quibbit gets no menu, because ApplyVerdict captions its
// launch button "Running" and hides the install button. The Uninstall action carries its command
// id in its data, and RunMenu hands that id to OnCommand.
void CZendrelDlg::OnListRightClick(const QPoint& globalPos)
{
    CBitmapBtn* launch = Button(ControlId::kLaunchButton);
    CBitmapBtn* install = Button(ControlId::kInstallButton);
    const bool installed = (launch->Caption() == u"Launch" && !launch->isHidden()) ||
                           (install->Caption() == u"Update" && !install->isHidden());
    if (!installed)
        return;
    raise();
    activateWindow();
    QMenu menu(this);
    menu.setObjectName(QString::number(ControlId::kListMenu));
    QAction* uninstall = menu.addAction(QStringLiteral("Uninstall"));
    uninstall->setData(CommandId::kUninstallCommand);
    RunMenu(menu, globalPos, [this](int command) { OnCommand(command); });
}
