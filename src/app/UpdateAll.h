#pragma once

#include "app/InstallRun.h"
#include "app/QuibbitLists.h"
#include "mainlist/MainListModel.h"
#include "platform/TimerTable.h"

#include <QString>

class MainFace;

// "Update all": installs the pending updates one after the other, one step
// per tick of its timer, until none is left, one fails or cannot start, or
// the user stops.
class UpdateAll {
public:
    UpdateAll(MainFace& face, platform::TimerTable& timers, InstallRun& install,
              const QuibbitLists& lists, const MainListModel& model);

    void Start();
    // The user's Stop: the running download ends, the box empties.
    void Stop();
    void End();
    bool Running() const { return running_; }
    // Its timer: the next step, once the last one has ended.
    void OnTimer();
    // The install run gave up waiting for the step's installer.
    void OnInstallTimedOut();

private:
    bool StepEnded() const;
    void TakeStep(const CatalogueEntry& next, int row);

    MainFace& face_;
    platform::TimerTable& timers_;
    InstallRun& install_;
    const QuibbitLists& lists_;
    const MainListModel& model_;
    bool running_ = false;
    int done_ = 0;
    int total_ = 0;
    QString quibbit_; // "game - site" of the step's install
};
