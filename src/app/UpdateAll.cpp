#include "app/UpdateAll.h"

#include "app/MainFace.h"
#include "ids/ControlIds.h"
#include "ids/TimerIds.h"
#include "operations/InstallTexts.h"
#include "operations/InstallThread.h"

#include <algorithm>

namespace {

constexpr int kStepMs = 500;

// The first outdated entry from `from` on, or -1.
qsizetype NextOutdated(const EntrySequence& catalogue, qsizetype from = 0)
{
    for (qsizetype i = from; i < catalogue.size(); ++i) {
        if (catalogue.UpdateAvailable(i))
            return i;
    }
    return -1;
}

} // namespace

UpdateAll::UpdateAll(MainFace& face, platform::TimerTable& timers, InstallRun& install,
                     const QuibbitLists& lists, const MainListModel& model)
    : face_(face)
    , timers_(timers)
    , install_(install)
    , lists_(lists)
    , model_(model)
{
}

void UpdateAll::Start()
{
    operations::SharedTransferControl().stopRequested.store(false);
    done_ = 0;
    total_ = 0;
    for (qsizetype i = NextOutdated(lists_.catalogue); i >= 0;
         i = NextOutdated(lists_.catalogue, i + 1))
        ++total_;
    face_.ShowControl(ControlId::kUpdateAllButton, false);
    face_.ShowControl(ControlId::kStopButton, true);
    timers_.Set(TimerId::kUpdateAllTimer, kStepMs);
    running_ = true;
    install_.SetButtonCovered(true);
    install_.ForgetOutcome();
}

void UpdateAll::Stop()
{
    operations::SharedTransferControl().stopRequested.store(true);
    End();
    face_.SetInfoText(QString());
}

void UpdateAll::End()
{
    running_ = false;
    install_.SetButtonCovered(false);
    timers_.Kill(TimerId::kUpdateAllTimer);
    face_.ShowControl(ControlId::kStopButton, false);
}

bool UpdateAll::StepEnded() const
{
    using Outcome = InstallRun::Outcome;
    const Outcome outcome = install_.LastOutcome();
    return outcome == Outcome::kNone || outcome == Outcome::kInstalled ||
           (face_.SelectedRow() < 0 && model_.rowCount() > 0);
}

void UpdateAll::OnTimer()
{
    using Outcome = InstallRun::Outcome;
    const Outcome outcome = install_.LastOutcome();
    if (outcome == Outcome::kFailed || outcome == Outcome::kStillOutdated) {
        // The quibbit of the last step is not updated: that step failed.
        if (operations::ShowsNoFailureText(face_.InfoText()))
            face_.SetInfoText(QStringLiteral("Update all failed"));
        End();
        return;
    }
    if (!StepEnded())
        return;
    const qsizetype index = NextOutdated(lists_.catalogue);
    if (index < 0) {
        End();
        face_.SetInfoText(QStringLiteral("Update all complete"));
        return;
    }
    const CatalogueEntry next = lists_.catalogue.at(index);
    const int row = model_.FindRow(next.gameName, next.site);
    if (row < 0)
        return; // not in view (another tab, a search): wait for the user
    TakeStep(next, row);
}

void UpdateAll::TakeStep(const CatalogueEntry& next, int row)
{
    face_.SelectRow(row);
    quibbit_ = next.gameName + QStringLiteral(" - ") + next.site;
    face_.OnInstall();
    if (install_.LastOutcome() != InstallRun::Outcome::kRunning) {
        // The step could not start and the box says why: taking the same
        // quibbit again would only fail again.
        End();
        return;
    }
    ++done_;
    const QString prefix = QStringLiteral("**UPDATING** (%1... of %2)").arg(done_).arg(total_);
    operations::SharedTransferControl().SetProgressPrefix(prefix);
    face_.SetInfoText(prefix);
}

void UpdateAll::OnInstallTimedOut()
{
    if (!running_)
        return;
    // Every further step would wait for an install that never ends, or take
    // the same quibbit again: update-all stops and says where.
    End();
    // The attempt is over: the selection judges the quibbit as it now is.
    install_.EndWatch();
    face_.ShowControl(ControlId::kInstallButton, true);
    face_.OnListSelectionChanged();
    face_.SetInfoText(
        QString::fromUtf16(operations::installtext::kTimedOutUpdate) +
        QStringLiteral("\r\n\r\nUpdate all stopped: %1 did not finish updating.").arg(quibbit_));
}
