// Long operations of the main window: the catalogue refresh, the install,
// and the timers that animate and end them.
#include "app/CZendrelDlg.h"
#include "app/ListShownExit.h"
#include "catalogue/Config.h"
#include "catalogue/FavoritesFile.h"
#include "catalogue/FileCrc32.h"
#include "catalogue/FileNames.h"
#include "catalogue/ListFile.h"
#include "operations/InstallThread.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "platform/ServerAddresses.h"
#include "refresh/InstalledScan.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableView>
#include <QUrl>

namespace {

// The window as the install worker sees it: every call is a request that
// runs on the window's thread, and none runs once the window has gone.
class WindowInstallPort final : public operations::InstallPort {
public:
    // The raw window pointer is only used inside Run, where the shared requests object decides
    // whether the call still reaches the window.
    WindowInstallPort(CZendrelDlg* window, std::shared_ptr<operations::WindowRequests> requests)
        : window_(window)
        , requests_(std::move(requests))
    {
    }
    void SetInfoText(const QString& text) override
    {
        // Capturing text by reference holds because Run returns only after the lambda has run, as
        // InfoText's read-back relies on.
        requests_->Run([&] { window_->SetInfoText(text); });
    }
    void SetProgressText(const QString& text) override
    {
        // Checked on the window thread, where Stop sets the flag.
        requests_->Run([&] {
            // A progress line that arrives after Stop is dropped, so it cannot overwrite what Stop
            // left in the box.
            if (!operations::SharedTransferControl().stopRequested.load())
                window_->SetInfoText(text);
        });
    }
    QString InfoText() override
    {
        QString text;
        // Copied out before Run returns; if the window has gone the lambda never runs and an empty
        // string comes back.
        requests_->Run([&] { text = window_->InfoText(); });
        return text;
    }
    void SetInstallCaption(const QString& caption) override
    {
        requests_->Run([&] {
            window_->Button(1009)->SetCaption(caption);
            window_->RefreshInstallButton();
        });
    }
    void SetTimer(int id, int defaultMs) override
    {
        // Timer changes also go through the window thread, never from the worker directly.
        requests_->Run([&] { window_->Timers().Set(id, defaultMs); });
    }
    void KillTimer(int id) override
    {
        requests_->Run([&] { window_->Timers().Kill(id); });
    }

private:
    CZendrelDlg* window_;
    std::shared_ptr<operations::WindowRequests> requests_;
};

// DisableControls and EnableControls both walk this one list, so a control left out of it stays
// usable during a long operation.
constexpr int kMainControls[] = {1013, 1015, 1017, 1025, 1016, 1009, 1014, 1036, 1032, 1033, 1034};

} // namespace

void CZendrelDlg::DisableControls()
{
    // Disabling the focused list would hand the focus on to the search box,
    // whose placeholder then clears and refills the list, losing the
    // selection that the running install is watched through.
    setFocus();
    // Ids with no control are skipped.
    for (int id : kMainControls)
        if (QWidget* control = Control(id))
            control->setEnabled(false);
}

void CZendrelDlg::EnableControls()
{
    for (int id : kMainControls)
        if (QWidget* control = Control(id))
            control->setEnabled(true);
    // The info box is not in kMainControls, so it is enabled on its own.
    info_->setEnabled(true);
    ShowListBackground(kListReadyPicture);
}

// Deletes a leftover Setup.exe in the program folder if there is one; a missing file is not
// treated as an error.
void CZendrelDlg::RemoveStaleSetup()
{
    platform::RemoveFileIfExists(platform::ProgramFilePath(QStringLiteral("Setup.exe")));
}

// The viewport is repainted at once so the searching text and loading picture show before blocking
// work that follows, as in RescanInstalled.
void CZendrelDlg::ShowSearching()
{
    model_.Fill({});
    SetInfoText(QString::fromUtf16(refresh::listtext::kSearching));
    ShowListBackground(kListLoadingPicture);
    list_->viewport()->repaint();
}

// Starts the catalogue download on a worker. The worker gets copies of the raw list and favourites
// in job and reports back only through requests, ending with OnListDownloadDone on the window
// thread.
void CZendrelDlg::StartListDownload()
{
    // A refresh asked for while one runs follows it once, never alongside.
    if (listLoading_) {
        refreshAgain_ = true;
        return;
    }
    const Settings settings = ProcessSettings().Get();
    refresh::ListJob job;
    job.listUrl = platform::ServerBase() + QStringLiteral("/appdata/zendrel.gnames.txt");
    job.listFile = platform::ProgramFilePath(QString::fromLatin1(kListFileName));
    job.favoritesFile = FavoritesFilePath();
    job.rawList = rawList_;
    job.favorites = favorites_;
    job.keepFavorites = favoritesUnsaved_;
    job.searchBases = refresh::SearchBases::FromSettings(settings);
    job.newest = refresh::NewestRelease::FromSettings(settings);
    // Emptied before the worker starts, since the rows refer to a catalogue that the result will
    // replace.
    model_.Fill({});
    // Copied into the worker's lambda so the request channel lives as long as the worker.
    auto requests = requests_;
    // The worker reaches the window only through requests, which wait for
    // this handler to return: the flags below are set before any of them.
    const bool started = operations::StartWorker([this, job = std::move(job), requests] {
        auto progress = [this, requests](const QString& text) {
            requests->Run([&] { SetInfoText(text); });
        };
        refresh::ListResult result = refresh::ListDownloadThread(job, progress);
        requests->Run([&] { OnListDownloadDone(std::move(result)); });
    });
    // A failed start leaves listLoading_ false and the controls enabled, so a later refresh can
    // try again.
    if (!started) {
        SetInfoText(QString::fromUtf16(refresh::listtext::kThreadFailed));
        return;
    }
    listLoading_ = true;
    DisableControls();
}

void CZendrelDlg::OnListDownloadDone(refresh::ListResult result)
{
    // The worker's lists replace the window's wholesale; favourites count as known only when the
    // worker actually read their file.
    rawList_ = std::move(result.rawList);
    catalogue_ = std::move(result.catalogue);
    favorites_ = std::move(result.favorites);
    if (result.favoritesRead)
        favoritesKnown_ = true;
    ApplyNewestRelease(result.newest);
    EnableControls();
    // Cleared before the queued refresh below starts, since StartListDownload would otherwise only
    // mark it again and return.
    listLoading_ = false;
    FillList();
    ExitIfListShownFirstTime(list_->viewport());
    if (!result.message.isEmpty())
        SetInfoText(result.message);
    timers_->Set(refresh::kRefreshTimer, refresh::kRefreshPeriodMs);
    if (refreshAgain_) {
        refreshAgain_ = false;
        // A refresh asked for during the download runs now, once, however many requests came in.
        OnRefreshTimer();
    }
}

// Reparses the catalogue from the raw list text and lets refresh::ScanInstalled go over it with
// the favourites and search folders from the current settings; refill decides whether the view
// follows.
void CZendrelDlg::ScanInstalled(bool refill)
{
    const Settings settings = ProcessSettings().Get();
    refresh::NewestRelease newest = refresh::NewestRelease::FromSettings(settings);
    catalogue_ = ParseListText(rawList_);
    refresh::ScanInstalled(catalogue_, favorites_, refresh::SearchBases::FromSettings(settings),
                           newest, platform::DefaultClock());
    ApplyNewestRelease(newest);
    if (refill)
        FillList();
}

// Only a found new release changes anything: the flag is set and the date stored in the process
// settings, not the config file, and the flag is never cleared here.
void CZendrelDlg::ApplyNewestRelease(const refresh::NewestRelease& newest)
{
    if (!newest.hasNewRelease)
        return;
    hasNewRelease_ = true;
    ProcessSettings().Update([&](Settings& s) {
        s.newYear = newest.newYear;
        s.newMonth = newest.newMonth;
        s.newDay = newest.newDay;
    });
}

// Runs on the window thread and blocks it, with the searching state painted first. The list file
// is reread when it can be; otherwise the raw list already in memory is scanned.
void CZendrelDlg::RescanInstalled()
{
    ShowSearching();
    DisableControls();
    if (std::optional<QByteArray> list =
            ReadListFile(platform::ProgramFilePath(QString::fromLatin1(kListFileName))))
        rawList_ = std::move(*list);
    ScanInstalled(true);
    EnableControls();
}

void CZendrelDlg::FindMyQuibbits()
{
    ResetSearch();
    FillList();
    // A test's folderPicker_ replaces the dialog; an empty result, as from Cancel, changes
    // nothing.
    const QString folder =
        folderPicker_ ? folderPicker_()
                      : QFileDialog::getExistingDirectory(this, QStringLiteral("Find my quibbits"),
                                                          platform::HomeFolder());
    if (folder.isEmpty())
        return;
    // The folder reaches the process settings before RescanInstalled, which builds its search
    // bases from those settings.
    ProcessSettings().Update([&](Settings& s) { s.prevInstallDir = folder; });
    CConfig().WriteString(settingkeys::kGeneral, settingkeys::kPrevInstallDir, folder);
    RescanInstalled();
}

bool CZendrelDlg::RefuseUnsafeEntry(const CatalogueEntry& entry)
{
    // The title, exe name and setup name must all pass IsSafeFileName; the first that fails is
    // quoted in the info box and stops the install.
    for (const QString* name : {&entry.title, &entry.exeName, &entry.setupName}) {
        if (!platform::IsSafeFileName(*name)) {
            SetInfoText(QStringLiteral("Install: the catalogue names this quibbit's files unsafely "
                                       "(\"%1\"), so nothing was downloaded or run.")
                            .arg(*name));
            return true;
        }
    }
    return false;
}

void CZendrelDlg::OnInstall()
{
    // A Stop left over from an earlier transfer is cleared first, even when no row is selected.
    operations::SharedTransferControl().stopRequested.store(false);
    const int row = SelectedRow();
    if (row < 0)
        return;
    const ListRow selected = model_.Row(row);
    // The selected row is matched back to its catalogue entry by game and site; no match ends the
    // install silently.
    auto entry = std::find_if(catalogue_.begin(), catalogue_.end(), [&](const CatalogueEntry& e) {
        return e.SameQuibbit(selected.game, selected.site);
    });
    if (entry == catalogue_.end() || RefuseUnsafeEntry(*entry))
        return;
    operations::InstallJob job;
    job.setupUrl = platform::ServerBase() + QStringLiteral("/download/") +
                   QString::fromLatin1(QUrl::toPercentEncoding(entry->setupName)) +
                   QStringLiteral(".exe");
    job.localFile = platform::ProgramFilePath(QStringLiteral("ZNSetup.exe"));
    QString folder = ProcessSettings().Get().installDir;
    if (!entry->installedPath.isEmpty()) {
        // For an installed quibbit the target folder is derived from its installed file by
        // applying FolderPart twice, and the watch is marked as an update.
        folder = platform::FolderPart(platform::FolderPart(entry->installedPath));
        installWatch_.updatingInstalled = true;
        std::uint32_t crc = 0;
        // A CRC that cannot be read becomes 0; the installer is skipped only when the CRC text
        // already equals the catalogue checksum.
        installWatch_.preUpdateCrc = CachedFileCrc32(entry->installedPath, crc) == 0 ? crc : 0;
        job.runInstaller = Crc32Text(installWatch_.preUpdateCrc) != entry->checksum;
    } else {
        installWatch_.updatingInstalled = false;
    }
    if (const auto problem = operations::InstallFolderProblem(folder)) {
        // Reset so that a refused folder does not leave an update flag for a later timeout to
        // read.
        installWatch_.updatingInstalled = false;
        SetInfoText(operations::InstallFolderRefusedText(*problem));
        return;
    }
    job.installerArguments = operations::InstallerArguments(folder, entry->title);
    job.updatingInstalled = installWatch_.updatingInstalled;
    job.installerSha256 = entry->installerSha256;
    // The request channel and starter are copied into the worker, which builds its own port there;
    // the port ends with the worker.
    auto requests = requests_;
    operations::InstallServices services;
    services.start = installerStarter_;
    if (!operations::StartWorker([this, job, requests, services] {
            WindowInstallPort port(this, requests);
            operations::InstallThread(job, port, services);
        })) {
        // When the worker cannot start, the caption and controls stay as they were.
        SetInfoText(QString::fromUtf16(operations::installtext::kThreadFailed));
        return;
    }
    // Only a running worker changes the caption and disables the controls; OnInstallTimeout and
    // OnInstallFailed bring them back.
    Button(1009)->SetCaption(QStringLiteral("Downloading"));
    RefreshInstallButton();
    DisableControls();
}

void CZendrelDlg::AnimateInstallCaption(operations::CaptionAnimation& animation)
{
    // While update-all runs, control 1009 is hidden again on every tick.
    if (updateAllRunning_)
        ShowControl(1009, false);
    // Step yields a caption only when one is due at the current clock tick; otherwise the button
    // is left as it is.
    if (const std::optional<QString> caption = animation.Step(platform::DefaultClock().Tick())) {
        Button(1009)->SetCaption(*caption);
        RefreshInstallButton();
    }
}

void CZendrelDlg::OnInstallTimeout()
{
    // Both install timers are killed first, so no later tick can overwrite the Install caption set
    // next.
    timers_->Kill(operations::kInstallAnimTimer);
    timers_->Kill(operations::kInstallTimeoutTimer);
    Button(1009)->SetCaption(QStringLiteral("Install"));
    RefreshInstallButton();
    // When TimeoutText yields nothing, the info box keeps what it shows.
    if (const std::optional<QString> text =
            operations::TimeoutText(InfoText(), installWatch_.updatingInstalled))
        SetInfoText(*text);
    EnableControls();
    list_->setFocus();
    // Update-all is stopped only after the controls are enabled and the list has focus again.
    if (updateAllRunning_)
        StopUpdateAllAfterTimeout();
}

void CZendrelDlg::OnInstallFailed()
{
    timers_->Kill(operations::kDownloadAnimTimer);
    timers_->Kill(operations::kInstallFailTimer);
    // A failure also ends any update-all: its flag, its timer and control 1039 are cleared here
    // rather than left for its next tick.
    installWatch_.updatingInstalled = false;
    updateAllRunning_ = false;
    ShowControl(1039, false);
    timers_->Kill(kUpdateAllTimer);
    ShowControl(1009, true);
    Button(1009)->SetCaption(QStringLiteral("Install"));
    RefreshInstallButton();
    EnableControls();
    list_->setFocus();
}

void CZendrelDlg::OnRefreshTimer()
{
    // The timer is killed and set again around the download start, so every call restarts the full
    // period; if a download is already running, the call only queues one more.
    timers_->Kill(refresh::kRefreshTimer);
    ShowSearching();
    StartListDownload();
    timers_->Set(refresh::kRefreshTimer, refresh::kRefreshPeriodMs);
}
