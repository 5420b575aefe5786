// The selected row: which action button it offers, and the favourite button.
#include "app/CZendrelDlg.h"
#include "catalogue/Config.h"
#include "catalogue/FavoritesFile.h"
#include "ids/ControlIds.h"
#include "mainlist/FavoriteEdits.h"
#include "platform/ErrorCodes.h"

#include <QPlainTextEdit>
#include <QTableView>

// With no selection both action buttons are hidden and the install caption goes back to "Install".
// Otherwise every catalogue entry with the row's game and site is checked in turn, because
// IndexOf(key, i + 1) finds the next one. EvaluateSelectedEntry may change the entry, which is
// written back with SetLearned. With duplicates, the last entry's verdict decides the buttons.
void CZendrelDlg::OnListSelectionChanged()
{
    const int row = SelectedRow();
    if (row < 0) {
        SetButtonCaption(ControlId::kInstallButton, QStringLiteral("Install"));
        ShowControl(ControlId::kLaunchButton, false);
        ShowControl(ControlId::kInstallButton, false);
        return;
    }
    const ListRow selected = model_.Row(row);
    const Settings settings = ProcessSettings().Get();
    const QStringList bases = ExecutableSearchBases(settings.prevInstallDir, settings.installDir);
    const QuibbitKey key(selected.game, selected.site);
    for (qsizetype i = lists_.catalogue.IndexOf(key); i >= 0;
         i = lists_.catalogue.IndexOf(key, i + 1)) {
        CatalogueEntry entry = lists_.catalogue.at(i);
        const EntryVerdict verdict =
            EvaluateSelectedEntry(entry, bases, install_.Watch(), lastCrc_);
        lists_.catalogue.SetLearned(i, entry);
        ApplyVerdict(entry, verdict);
        // While an install still runs, its progress line stays in view; the
        // notes come back once this check has seen it end.
        if (!install_.Installing() && !KeepsInfoText(InfoText(), updateAll_.Running())) {
            ShowControl(ControlId::kStopButton, false);
            SetInfoText(NotesToShow(entry));
        }
    }
}

// A quibbit that is not installed shows only the install button, with its caption left as it is.
// Any installed verdict ends the install's running state and hides the update-all button. The
// Launch and Install verdicts both give an enabled "Launch" button, while Running gives a disabled
// "Running" one.
void CZendrelDlg::ApplyVerdict(const CatalogueEntry& entry, const EntryVerdict& verdict)
{
    if (!verdict.installedNow) {
        ShowControl(ControlId::kLaunchButton, false);
        ShowControl(ControlId::kInstallButton, true);
        return;
    }
    if (verdict.statusCleared)
        model_.SetStatus(entry.gameName, entry.site, entry.status);
    install_.EndRunning(verdict.button == SelectionButton::Update);
    ShowControl(ControlId::kUpdateAllButton, false);
    switch (verdict.button) {
    case SelectionButton::Update:
        SetButtonCaption(ControlId::kInstallButton, QStringLiteral("Update"));
        ShowControl(ControlId::kLaunchButton, false);
        ShowControl(ControlId::kInstallButton, true);
        return;
    case SelectionButton::Running:
    case SelectionButton::Launch:
    case SelectionButton::Install: {
        const bool running = verdict.button == SelectionButton::Running;
        ShowControl(ControlId::kLaunchButton, true);
        ShowControl(ControlId::kInstallButton, false);
        SetButtonCaption(ControlId::kLaunchButton,
                         running ? QStringLiteral("Running") : QStringLiteral("Launch"));
        Button(ControlId::kLaunchButton)->setEnabled(!running);
        return;
    }
    }
}

// Changes only the first entry matching game and site, then syncs the model's status column. It
// returns false, touching nothing, when the key is absent.
bool CZendrelDlg::ChangeEntry(const QString& game, const QString& site,
                              const std::function<void(CatalogueEntry&)>& change)
{
    const qsizetype i = lists_.catalogue.IndexOf(QuibbitKey(game, site));
    if (i < 0)
        return false;
    CatalogueEntry entry = lists_.catalogue.at(i);
    change(entry);
    lists_.catalogue.SetLearned(i, entry);
    model_.SetStatus(game, site, entry.status);
    return true;
}

// The list gets focus even when no row is selected. On the favourites tab the list is refilled
// after a removal attempt, so the removed row disappears. The file is saved only when AddFavorite
// or RemoveFavorite reports a change.
void CZendrelDlg::OnFav()
{
    list_->setFocus();
    const int row = SelectedRow();
    const int tab = CurrentTab();
    if (row < 0)
        return;
    const ListRow selected = model_.Row(row);
    if (tab == kTabGetMore || tab == kTabInstalled) {
        if (AddFavorite(lists_.catalogue, lists_.favorites, selected.game, selected.site))
            SaveFavoritesFile();
    } else if (tab == kTabFavorites) {
        if (RemoveFavorite(lists_.favorites, selected.game))
            SaveFavoritesFile();
        FillList();
    }
}

// favoritesUnsaved stays true after a failed save, and the errno value filled in by SaveFavorites
// names the cause in the info text.
void CZendrelDlg::SaveFavoritesFile()
{
    // Every list reload reads the file back, so it is kept current with
    // each change rather than only at exit.
    lists_.favoritesKnown = true;
    int error = 0;
    lists_.favoritesUnsaved = !SaveFavorites(lists_.favorites, FavoritesFilePath(), &error);
    if (lists_.favoritesUnsaved)
        SetInfoText(QStringLiteral("Your favourites could not be saved: %1.")
                        .arg(platform::ErrnoText(error)));
}
