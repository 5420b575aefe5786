/*
 * Keeps the window's quibbit lists current. Start downloads the list on a worker whose result
 * reaches OnDone on the window thread through the channel, and the refresh timer repeats this
 * every period. loading_ and again_ keep one download at a time and fold requests made meanwhile
 * into a single follow-up. rawList_ keeps the list text so Rescan and ScanInstalled can parse it
 * again and look for installed quibbits without downloading.
 */
#include "app/ListRefresh.h"

#include "app/MainFace.h"
#include "catalogue/Config.h"
#include "catalogue/FavoritesFile.h"
#include "catalogue/FileNames.h"
#include "catalogue/ListFile.h"
#include "ids/TimerIds.h"
#include "platform/ProgramFolder.h"
#include "platform/ServerAddresses.h"
#include "platform/StartTrace.h"
#include "platform/Tick.h"
#include "platform/Workers.h"
#include "refresh/InstalledScan.h"

ListRefresh::ListRefresh(MainFace& face, platform::TimerTable& timers, QuibbitLists& lists,
                         MainListModel& model, std::shared_ptr<platform::WindowChannel> channel)
    : face_(face)
    , timers_(timers)
    , lists_(lists)
    , model_(model)
    , channel_(std::move(channel))
{
}

void ListRefresh::Start()
{
    // A refresh asked for while one runs follows it once, never alongside.
    if (loading_) {
        again_ = true;
        return;
    }
    const Settings settings = ProcessSettings().Get();
    refresh::ListJob job;
    job.listUrl = platform::ServerBase() + QStringLiteral("/appdata/zendrel.gnames.txt");
    job.listFile = platform::ProgramFilePath(QString::fromLatin1(kListFileName));
    job.favoritesFile = FavoritesFilePath();
    // The worker gets its own copies of the raw list and favorites in the job.
    job.rawList = rawList_;
    job.favorites = lists_.favorites;
    job.keepFavorites = lists_.favoritesUnsaved;
    job.searchBases = refresh::SearchBases::FromSettings(settings);
    job.newest = refresh::NewestRelease::FromSettings(settings);
    // The shown list is emptied while the download runs.
    model_.Fill({});
    // The worker reaches the window only through channel, which wait for
    // this handler to return: the flags below are set before any of them.
    const bool started = platform::StartWorker([this, job = std::move(job), channel = channel_] {
        // Progress is posted: the download never waits for the window,
        // which may still be busy with its first paint.
        auto progress = [this, channel](const QString& text) {
            channel->Post([this, text] { face_.SetInfoText(text); });
        };
        refresh::ListResult result = refresh::ListDownloadThread(job, progress);
        // OnDone takes the result by value, so the worker's result is moved into it on the window
        // thread.
        channel->Run([&] { OnDone(std::move(result)); });
    });
    if (!started) {
        face_.SetInfoText(QString::fromUtf16(refresh::listtext::kThreadFailed));
        return;
    }
    // Set only after a successful start, so a failed start leaves a later Start free to try again.
    loading_ = true;
    face_.DisableControls();
}

void ListRefresh::OnDone(refresh::ListResult result)
{
    rawList_ = std::move(result.rawList);
    lists_.catalogue = std::move(result.catalogue);
    lists_.favorites = std::move(result.favorites);
    // Only ever set true here: a result that read no favorites file leaves the flag as it was.
    if (result.favoritesRead)
        lists_.favoritesKnown = true;
    ApplyNewestRelease(result.newest);
    face_.EnableControls();
    // Cleared before the follow-up below, which would otherwise only set again_ once more.
    loading_ = false;
    face_.FillList();
    platform::TracePhase("list-filled");
    face_.ListShown();
    if (!result.message.isEmpty())
        face_.SetInfoText(result.message);
    RefreshIn(refresh::kRefreshPeriodMs);
    if (again_) {
        again_ = false;
        // Example: Start during a download sets again_; here OnTimer runs Start, which begins the
        // second download and resets the period.
        OnTimer();
    }
}

void ListRefresh::OnTimer()
{
    // Killed first so the timer is armed afresh below, one period from now.
    timers_.Kill(TimerId::kRefreshTimer);
    face_.ShowSearching();
    Start();
    RefreshIn(refresh::kRefreshPeriodMs);
}

void ListRefresh::RefreshIn(int ms)
{
    timers_.Set(TimerId::kRefreshTimer, ms);
}

void ListRefresh::ScanInstalled(bool refill)
{
    const Settings settings = ProcessSettings().Get();
    refresh::NewestRelease newest = refresh::NewestRelease::FromSettings(settings);
    // The catalogue is rebuilt from rawList_ before every scan.
    lists_.catalogue = ParseListText(rawList_);
    refresh::ScanInstalled(lists_.catalogue, lists_.favorites,
                           refresh::SearchBases::FromSettings(settings), newest,
                           platform::DefaultClock());
    ApplyNewestRelease(newest);
    if (refill)
        face_.FillList();
}

void ListRefresh::ApplyNewestRelease(const refresh::NewestRelease& newest)
{
    // hasNewRelease and the stored date change only when a newer release was found; nothing here
    // clears them.
    if (!newest.hasNewRelease)
        return;
    lists_.hasNewRelease = true;
    ProcessSettings().Update([&](Settings& s) {
        s.newYear = newest.newYear;
        s.newMonth = newest.newMonth;
        s.newDay = newest.newDay;
    });
}

void ListRefresh::Rescan()
{
    face_.ShowSearching();
    face_.DisableControls();
    // If the stored file can't be read, the list last read stays in use.
    if (std::optional<QByteArray> list =
            ReadListFile(platform::ProgramFilePath(QString::fromLatin1(kListFileName))))
        rawList_ = std::move(*list);
    ScanInstalled(true);
    face_.EnableControls();
}
