// Acting on an installed quibbit: launch, open location, uninstall, the
// list's context menu, and the watches over launched quibbits and running
// uninstallers.
#include "app/CZendrelDlg.h"
#include "catalogue/Config.h"
#include "operations/InstallTexts.h"
#include "operations/QuibbitWindowTables.h"
#include "operations/RunningDetection.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>

namespace {

constexpr char16_t kThreadFailed[] = u"Failed to create launch thread";

} // namespace

void CZendrelDlg::OnCommand(int command)
{
    switch (command) {
    case kUninstallCommand:
        OnUninstall();
        break;
    case kOpenLocationCommand:
        OnOpenLocation();
        break;
    case kLaunchCommand:
        OnLaunch();
        break;
    case kTrayOpenCommand:
        RestoreFromTray();
        break;
    case kTrayExitCommand:
        ExitFromTray();
        break;
    default:
        break;
    }
}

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
    const int index = operations::ResolveEntryIndex(catalogue_, -1, selected.game, selected.site);
    if (index < 0)
        return std::nullopt;
    return index;
}

void CZendrelDlg::StartFileWorker(const platform::StartRequest& request, const char16_t* failedText,
                                  const char16_t* prefix, std::function<void()> started)
{
    auto requests = requests_;
    const Starter starter = quibbitStarter_;
    const bool running =
        operations::StartWorker([this, requests, starter, request, failedText, prefix, started] {
            const platform::StartResult result = starter(request);
            requests->Run([&] {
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

void CZendrelDlg::OnLaunch()
{
    operations::SharedTransferControl().stopRequested.store(false);
    if (updateAllRunning_ && !Control(1039)->isHidden()) {
        OnStop();
        return;
    }
    const std::optional<int> index = FindSelectedEntry();
    if (!index)
        return;
    const CatalogueEntry& entry = catalogue_[*index];
    CBitmapBtn* launch = Button(1007);
    launch->SetCaption(QStringLiteral("Launching"));
    RefreshLaunchButton();
    launch->setEnabled(false);
    StartFileWorker({entry.installedPath, {}, QString(), false}, u"Launch: ShellexecuteEx failed",
                    u"Launch: ", [this] {
                        Button(1007)->SetCaption(QStringLiteral("Running"));
                        RefreshLaunchButton();
                        Button(1007)->setEnabled(false);
                    });
    const operations::WatchGroup group{operations::WatchKeyFor(entry.title), entry.site,
                                       entry.gameName, *index};
    if (runWatchList_.Add(group))
        timers_->Set(kRunWatchTimer, 500);
}

void CZendrelDlg::OnOpenLocation()
{
    const std::optional<int> index = FindSelectedEntry();
    if (!index)
        return;
    const CatalogueEntry& entry = catalogue_[*index];
    const QString installDir = ProcessSettings().Get().installDir;
    const QString path =
        platform::IsSafeFileName(entry.title) && platform::IsSafeFileName(entry.exeName)
            ? platform::JoinPath(installDir, entry.title, entry.exeName)
            : QString();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        messageBox_(QStringLiteral("Cannot locate quibbit file"),
                    QStringLiteral("Open location failed"));
        return;
    }
    const QString folder = platform::FolderPart(entry.installedPath);
    auto requests = requests_;
    const Opener opener = opener_;
    const bool running = operations::StartWorker([this, requests, opener, folder] {
        const int error = opener(folder);
        if (error == 0)
            return;
        requests->Run([&] {
            SetInfoText(QStringLiteral("OpenLocation: ShellexecuteEx failed"));
            if (const auto text = operations::StartFailureText(u"OpenLocation: ", error))
                SetInfoText(*text);
        });
    });
    if (!running)
        SetInfoText(QString::fromUtf16(kThreadFailed));
}

void CZendrelDlg::OnUninstall()
{
    const std::optional<int> index = FindSelectedEntry();
    if (!index)
        return;
    CatalogueEntry& entry = catalogue_[*index];
    const QString installDir = ProcessSettings().Get().installDir;
    entry.uninstallerPath =
        platform::IsSafeFileName(entry.title)
            ? platform::JoinPath(installDir, entry.title, QStringLiteral("unins000.exe"))
            : QString();
    if (entry.uninstallerPath.isEmpty() || !QFileInfo::exists(entry.uninstallerPath)) {
        messageBox_(QStringLiteral("Uninstaller file missing"), QStringLiteral("Uninstall failed"));
        return;
    }
    if (entry.status == u"Running") {
        messageBox_(QStringLiteral("Please close the quibbit before uninstalling"),
                    QStringLiteral("The quibbit is currently running"));
        return;
    }
    uninstall_ = {entry.gameName, entry.site, entry.uninstallerPath};
    StartFileWorker({entry.uninstallerPath, {}, QString(), false},
                    u"Uninstall: ShellexecuteEx failed", u"Uninstall: ",
                    [this] { timers_->Set(kUninstallWatchTimer, 1000); });
}

void CZendrelDlg::OnListDoubleClick()
{
    CBitmapBtn* launch = Button(1007);
    if (launch->Caption() == u"Launch" && !launch->isHidden())
        OnLaunch();
}

void CZendrelDlg::OnListRightClick(const QPoint& globalPos)
{
    CBitmapBtn* launch = Button(1007);
    CBitmapBtn* install = Button(1009);
    const bool installed = (launch->Caption() == u"Launch" && !launch->isHidden()) ||
                           (install->Caption() == u"Update" && !install->isHidden());
    if (!installed)
        return;
    raise();
    activateWindow();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("171"));
    QAction* uninstall = menu.addAction(QStringLiteral("Uninstall"));
    uninstall->setData(kUninstallCommand);
    RunMenu(menu, globalPos, [this](int command) { OnCommand(command); });
}

void CZendrelDlg::OnRunWatchTimer()
{
    // One look at the desktop's windows serves every watched quibbit.
    const operations::RunningWindows windows = operations::RunningWindows::Snapshot(windowLister_);
    for (const operations::WatchGroup& group : runWatchList_.Groups()) {
        const int index =
            operations::ResolveEntryIndex(catalogue_, group.index, group.gameName, group.site);
        if (index < 0)
            continue;
        const bool running = operations::IsWatchedQuibbitRunning(
            windows, group.watchKey.toLocal8Bit(), group.site.toLocal8Bit());
        CatalogueEntry& entry = catalogue_[index];
        const bool shownRunning = entry.status == u"Running";
        if (running == shownRunning)
            continue;
        entry.status = running ? QStringLiteral("Running") : entry.baseStatus;
        for (CatalogueEntry& favorite : favorites_)
            if (favorite.SameQuibbit(entry.gameName, entry.site))
                favorite.status = entry.status;
        model_.SetStatus(entry.gameName, entry.site, entry.status);
        if (!running)
            OnListSelectionChanged();
    }
}

void CZendrelDlg::OnUninstallWatchTimer()
{
    // The uninstaller removes itself last: once it is gone the catalogue is
    // read again a second later.
    if (!uninstall_.uninstallerPath.isEmpty() && QFileInfo::exists(uninstall_.uninstallerPath))
        return;
    timers_->Kill(kUninstallWatchTimer);
    timers_->Set(refresh::kRefreshTimer, 1000);
}

void CZendrelDlg::ShowMessageBox(const QString& text, const QString& caption)
{
    QMessageBox::warning(this, caption, text);
}

void CZendrelDlg::ShowPopup(QMenu& menu, const QPoint& globalPos)
{
    menu.exec(globalPos);
}

void CZendrelDlg::RunMenu(QMenu& menu, const QPoint& globalPos, const std::function<void(int)>& run)
{
    // A screen reader's "press" triggers the item without closing the menu
    // or ending its loop: the trigger, not the loop's result, is the choice.
    QAction* chosen = nullptr;
    connect(&menu, &QMenu::triggered, &menu, [&chosen, &menu](QAction* action) {
        chosen = action;
        menu.close();
    });
    popup_(menu, globalPos);
    if (chosen)
        run(chosen->data().toInt());
}
