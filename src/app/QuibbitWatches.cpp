/*
 * Keeps quibbits started from the window marked "Running" while one of their windows is open, and
 * reports when a started uninstaller has finished. The run-watch timer makes one pass over the
 * desktop's windows for all watched groups. For each group it finds the catalogue entry and
 * changes the status in the catalogue, the favourites and the list model only when it differs. The
 * uninstall timer polls until the uninstaller file is gone, then stops and runs the callback.
 */
#include "app/QuibbitWatches.h"

#include "app/MainFace.h"
#include "ids/TimerIds.h"
#include "operations/QuibbitWindowTables.h"
#include "operations/RunningDetection.h"

#include <QFileInfo>

namespace {
constexpr int kRunWatchMs = 500;
constexpr int kUninstallWatchMs = 1000;
} // namespace

QuibbitWatches::QuibbitWatches(MainFace& face, platform::TimerTable& timers, QuibbitLists& lists,
                               MainListModel& model, std::function<void()> uninstallEnded)
    : face_(face)
    , timers_(timers)
    , lists_(lists)
    , model_(model)
    , uninstallEnded_(std::move(uninstallEnded))
{
}

void QuibbitWatches::WatchLaunch(const operations::WatchGroup& group)
{
    // The run timer is set only when Add reports true.
    if (runWatches_.Add(group))
        timers_.Set(TimerId::kRunWatchTimer, kRunWatchMs);
}

void QuibbitWatches::WatchUninstall(const QString& gameName, const QString& site,
                                    const QString& uninstallerPath)
{
    // A later call replaces the uninstall watched before.
    uninstall_ = {gameName, site, uninstallerPath};
    timers_.Set(TimerId::kUninstallWatchTimer, kUninstallWatchMs);
}

void QuibbitWatches::OnRunWatchTimer()
{
    // One look at the desktop's windows serves every watched quibbit; when
    // nothing changed since the last look, the windows are not copied again.
    windows_.Refresh(windowLister_);
    const operations::RunningWindows& windows = windows_;
    for (const operations::WatchGroup& group : runWatches_.Groups()) {
        const int index = operations::ResolveEntryIndex(lists_.catalogue, group.index,
                                                        group.gameName, group.site);
        // An entry no longer found is skipped on this look; its group stays in the list.
        if (index < 0)
            continue;
        const bool running = operations::IsWatchedQuibbitRunning(
            windows, group.watchKey.toLocal8Bit(), group.site.toLocal8Bit());
        // Updating only on a difference means an unchanged state costs no model or favourites
        // writes.
        if (running != (lists_.catalogue.Status(index) == u"Running"))
            ShowRunning(index, running);
    }
}

void QuibbitWatches::ShowRunning(int index, bool running)
{
    CatalogueEntry entry = lists_.catalogue.at(index);
    entry.status = running ? QStringLiteral("Running") : entry.baseStatus;
    lists_.catalogue.SetLearned(index, entry);
    const QuibbitKey key(entry.gameName, entry.site);
    // The same quibbit may appear more than once among favourites. Each copy is found by searching
    // on from after the last one, and each gets the same status.
    for (qsizetype i = lists_.favorites.IndexOf(key); i >= 0;
         i = lists_.favorites.IndexOf(key, i + 1)) {
        CatalogueEntry favorite = lists_.favorites.at(i);
        favorite.status = entry.status;
        lists_.favorites.SetLearned(i, favorite);
    }
    model_.SetStatus(entry.gameName, entry.site, entry.status);
    if (!running)
        face_.OnListSelectionChanged();
}

void QuibbitWatches::OnUninstallWatchTimer()
{
    // The uninstaller removes itself last: once it is gone the catalogue is
    // read again.
    if (!uninstall_.uninstallerPath.isEmpty() && QFileInfo::exists(uninstall_.uninstallerPath))
        return;
    timers_.Kill(TimerId::kUninstallWatchTimer);
    uninstallEnded_();
}
