#pragma once

#include "app/QuibbitLists.h"
#include "mainlist/MainListModel.h"
#include "operations/RunWatch.h"
#include "operations/RunningDetection.h"
#include "platform/TimerTable.h"
#include "platform/WindowList.h"

#include <QString>
#include <functional>

class MainFace;

// The watches over what the user started from the window: launched
// quibbits, shown "Running" while one of their windows is open, and the
// uninstaller, whose end has the catalogue read again.
class QuibbitWatches {
public:
    // `uninstallEnded` runs once the watched uninstaller has gone.
    QuibbitWatches(MainFace& face, platform::TimerTable& timers, QuibbitLists& lists,
                   MainListModel& model, std::function<void()> uninstallEnded);

    void WatchLaunch(const operations::WatchGroup& group);
    // The uninstaller at this path was started for this quibbit.
    void WatchUninstall(const QString& gameName, const QString& site,
                        const QString& uninstallerPath);
    void OnRunWatchTimer();
    void OnUninstallWatchTimer();
    const operations::RunWatchList& RunWatches() const { return runWatches_; }

private:
    void ShowRunning(int index, bool running);

    MainFace& face_;
    platform::TimerTable& timers_;
    QuibbitLists& lists_;
    MainListModel& model_;
    std::function<void()> uninstallEnded_;
    operations::RunWatchList runWatches_;
    // The watch looks twice a second: one connection to the X server serves all.
    platform::WindowLister windowLister_;
    // What the last look saw.
    operations::RunningWindows windows_{{}};
    // The uninstall being watched: its quibbit and its uninstaller.
    struct UninstallWatch {
        QString gameName;
        QString site;
        QString uninstallerPath;
    } uninstall_;
};
