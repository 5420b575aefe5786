// Update-all: installs the pending updates one after the other, one step
// per tick of its timer, until none is left, one fails, or the user stops.
#include "app/CZendrelDlg.h"
#include "operations/DownloadStatus.h"
#include "operations/InstallTexts.h"
#include "operations/InstallThread.h"

#include <QTableView>
#include <algorithm>

void CZendrelDlg::OnUpdateAll()
{
    operations::SharedTransferControl().stopRequested.store(false);
    updateAllDone_ = 0;
    updateAllTotal_ =
        static_cast<int>(std::count_if(catalogue_.begin(), catalogue_.end(),
                                       [](const CatalogueEntry& e) { return e.updateAvailable; }));
    ShowControl(1038, false);
    ShowControl(1039, true);
    timers_->Set(kUpdateAllTimer, 500);
    updateAllRunning_ = true;
}

void CZendrelDlg::OnStop()
{
    operations::SharedTransferControl().stopRequested.store(true);
    EndUpdateAll();
    SetInfoText(QString());
}

void CZendrelDlg::EndUpdateAll()
{
    updateAllRunning_ = false;
    timers_->Kill(kUpdateAllTimer);
    ShowControl(1039, false);
}

void CZendrelDlg::OnUpdateAllTimer()
{
    CBitmapBtn* install = Button(1009);
    if (!install->isHidden() && install->Caption() == u"Install") {
        // The quibbit of the last step is not installed: that step failed.
        if (operations::ShowsNoFailureText(InfoText()))
            SetInfoText(QStringLiteral("Update all failed"));
        EndUpdateAll();
        return;
    }
    const bool previousEnded =
        !Control(1007)->isHidden() || (SelectedRow() < 0 && model_.rowCount() > 0);
    if (!previousEnded)
        return;
    const auto next = std::find_if(catalogue_.begin(), catalogue_.end(),
                                   [](const CatalogueEntry& e) { return e.updateAvailable; });
    if (next == catalogue_.end()) {
        EndUpdateAll();
        SetInfoText(QStringLiteral("Update all complete"));
        return;
    }
    const int row = model_.FindRow(next->gameName, next->site);
    if (row < 0)
        return; // not in view (another tab, a search): wait for the user
    list_->clearSelection();
    list_->selectRow(row);
    list_->scrollTo(model_.index(row, 0), QAbstractItemView::EnsureVisible);
    updateAllQuibbit_ = next->gameName + QStringLiteral(" - ") + next->site;
    OnInstall();
    ++updateAllDone_;
    const QString prefix =
        QStringLiteral("**UPDATING** (%1... of %2)").arg(updateAllDone_).arg(updateAllTotal_);
    operations::SharedTransferControl().SetProgressPrefix(prefix);
    SetInfoText(prefix);
}

void CZendrelDlg::StopUpdateAllAfterTimeout()
{
    // Every further step would wait for an install that never ends, or take
    // the same quibbit again: update-all stops and says where.
    EndUpdateAll();
    // The attempt is over: the selection judges the quibbit as it now is.
    installWatch_.updatingInstalled = false;
    ShowControl(1009, true);
    OnListSelectionChanged();
    SetInfoText(QString::fromUtf16(operations::installtext::kTimedOutUpdate) +
                QStringLiteral("\r\n\r\nUpdate all stopped: %1 did not finish updating.")
                    .arg(updateAllQuibbit_));
}
