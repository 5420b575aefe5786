#pragma once

#include "app/WindowServices.h"
#include "catalogue/CatalogueEntry.h"
#include "mainlist/Selection.h"
#include "operations/InstallTexts.h"
#include "platform/TimerTable.h"
#include "platform/WindowChannel.h"

#include <functional>
#include <memory>

class MainFace;

// One install or update from the main window: the worker that downloads and
// starts the installer, the Install button's animation, and the watch that
// ends the run once the quibbit is there, the installer timed out or the
// install failed. The worker reports what happened; the run decides which
// timers that arms.
class InstallRun {
public:
    // How the last run ended, as update-all asks it.
    enum class Outcome {
        kNone,          // no run yet
        kRunning,       // downloading or installing
        kInstalled,     // the selection check saw the quibbit installed
        kStillOutdated, // it ended with the quibbit installed but not current
        kFailed,        // it could not start, or failed
        kTimedOut,      // the installer did not finish in time
    };

    InstallRun(MainFace& face, platform::TimerTable& timers,
               std::shared_ptr<platform::WindowChannel> channel,
               WindowServices::Starter installerStarter);

    // Starts installing `entry` (or updating it when installed). False,
    // with the info box saying why when there is a reason to give, when no
    // run started.
    bool Begin(const CatalogueEntry& entry);
    // The timers of the run: its two animations, its time-out and its failure.
    void OnTimer(int id);
    // The selection check saw the quibbit installed: any run is over.
    void EndRunning(bool stillOutdated);
    const InstallWatch& Watch() const { return watch_; }
    // The installer runs and its end is being watched.
    bool Installing() const;
    Outcome LastOutcome() const { return outcome_; }
    // Update-all starts: only its own steps count.
    void ForgetOutcome() { outcome_ = Outcome::kNone; }
    // The attempt is over: the selection judges the quibbit as it now is.
    void EndWatch() { watch_.updatingInstalled = false; }
    // While update-all runs its Stop button takes the Install button's place.
    void SetButtonCovered(bool covered) { buttonCovered_ = covered; }
    // Told when the run gives up: the installer timed out, or it failed.
    std::function<void()> onTimedOut;
    std::function<void()> onFailed;

    // What the worker reports, on the window's thread.
    void OnDownloadStarted();
    void OnDownloadEnded();
    void OnInstallerStepDone();
    void OnFailed();

private:
    bool RefuseUnsafeEntry(const CatalogueEntry& entry);
    bool StartWorker(const CatalogueEntry& entry, const QString& folder);
    void Animate(operations::CaptionAnimation& animation);
    void OnTimeout();
    void OnFailTimer();
    void ShowInstallCaption();

    MainFace& face_;
    platform::TimerTable& timers_;
    std::shared_ptr<platform::WindowChannel> channel_;
    WindowServices::Starter installerStarter_;
    InstallWatch watch_;
    bool updatingAtStart_ = false; // the run began over an installed quibbit
    bool buttonCovered_ = false;
    Outcome outcome_ = Outcome::kNone;
    operations::CaptionAnimation downloadAnimation_{QStringLiteral("Downloading")};
    operations::CaptionAnimation installAnimation_{QStringLiteral("Installing")};
};
