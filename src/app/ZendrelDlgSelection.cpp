// The selected row: which action button it offers, and the favourite button.
#include "app/CZendrelDlg.h"
#include "catalogue/Config.h"
#include "catalogue/FavoritesFile.h"
#include "mainlist/FavoriteEdits.h"
#include "operations/InstallThread.h"
#include "platform/ErrorCodes.h"

#include <QPlainTextEdit>
#include <QTableView>

void CZendrelDlg::OnListSelectionChanged()
{
    const int row = SelectedRow();
    if (row < 0) {
        Button(1009)->SetCaption(QStringLiteral("Install"));
        RefreshInstallButton();
        ShowControl(1007, false);
        ShowControl(1009, false);
        return;
    }
    const ListRow selected = model_.Row(row);
    const Settings settings = ProcessSettings().Get();
    const QStringList bases = ExecutableSearchBases(settings.prevInstallDir, settings.installDir);
    for (CatalogueEntry& entry : catalogue_) {
        if (!entry.SameQuibbit(selected.game, selected.site))
            continue;
        const EntryVerdict verdict = EvaluateSelectedEntry(entry, bases, installWatch_, lastCrc_);
        ApplyVerdict(entry, verdict);
        // While an install still runs, its progress line stays in view; the
        // notes come back once this check has seen it end.
        const bool installing = timers_->IsArmed(operations::kInstallAnimTimer);
        if (!installing && !KeepsInfoText(InfoText(), updateAllRunning_)) {
            ShowControl(1039, false);
            SetInfoText(NotesToShow(entry));
        }
    }
}

void CZendrelDlg::ApplyVerdict(const CatalogueEntry& entry, const EntryVerdict& verdict)
{
    if (!verdict.installedNow) {
        ShowControl(1007, false);
        ShowControl(1009, true);
        return;
    }
    if (verdict.statusCleared)
        model_.SetStatus(entry.gameName, entry.site, entry.status);
    EndRunningInstall();
    ShowControl(1038, false);
    CBitmapBtn* launch = Button(1007);
    switch (verdict.button) {
    case SelectionButton::Update:
        Button(1009)->SetCaption(QStringLiteral("Update"));
        RefreshInstallButton();
        ShowControl(1007, false);
        ShowControl(1009, true);
        return;
    case SelectionButton::Running:
    case SelectionButton::Launch:
    case SelectionButton::Install: {
        const bool running = verdict.button == SelectionButton::Running;
        ShowControl(1007, true);
        ShowControl(1009, false);
        launch->SetCaption(running ? QStringLiteral("Running") : QStringLiteral("Launch"));
        RefreshLaunchButton();
        launch->setEnabled(!running);
        return;
    }
    }
}

void CZendrelDlg::EndRunningInstall()
{
    installWatch_.updatingInstalled = false;
    timers_->Kill(104);
    timers_->Kill(108);
    Button(1009)->SetCaption(QStringLiteral("Install"));
    RefreshInstallButton();
    EnableControls();
    list_->setFocus();
}

bool CZendrelDlg::ChangeEntry(const QString& game, const QString& site,
                              const std::function<void(CatalogueEntry&)>& change)
{
    for (CatalogueEntry& entry : catalogue_) {
        if (entry.SameQuibbit(game, site)) {
            change(entry);
            model_.SetStatus(game, site, entry.status);
            return true;
        }
    }
    return false;
}

void CZendrelDlg::OnFav()
{
    list_->setFocus();
    const int row = SelectedRow();
    const int tab = CurrentTab();
    if (row < 0)
        return;
    const ListRow selected = model_.Row(row);
    if (tab == kTabGetMore || tab == kTabInstalled) {
        if (AddFavorite(catalogue_, favorites_, selected.game, selected.site))
            SaveFavoritesFile();
    } else if (tab == kTabFavorites) {
        if (RemoveFavorite(favorites_, selected.game))
            SaveFavoritesFile();
        FillList();
    }
}

void CZendrelDlg::SaveFavoritesFile()
{
    // Every list reload reads the file back, so it is kept current with
    // each change rather than only at exit.
    favoritesKnown_ = true;
    int error = 0;
    favoritesUnsaved_ = !SaveFavorites(favorites_, FavoritesFilePath(), &error);
    if (favoritesUnsaved_)
        SetInfoText(QStringLiteral("Your favourites could not be saved: %1.")
                        .arg(platform::ErrnoText(error)));
}
