// The list's views: tabs, refill, search box and column sorting.
#include "app/CZendrelDlg.h"
#include "catalogue/Config.h"
#include "ids/ControlIds.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableView>

int CZendrelDlg::CurrentTab() const
{
    return tabs_->currentIndex();
}

void CZendrelDlg::PushSearchText(const QString& text)
{
    // Only a different text counts as a change, as the box reports it.
    if (search_->text() != text)
        search_->setText(text);
}

// Puts the placeholder back in both the stored search text and the box, then moves focus to the
// window so the box's focus handler does not clear it again.
void CZendrelDlg::ResetSearch()
{
    searchText_ = SearchPlaceholder();
    PushSearchText(searchText_);
    setFocus();
}

// Rebuilds the rows for the current tab from the catalogue or favourites and the search text, then
// decides whether Find my quibbits, Update all and the fav caption apply. Switching tab resets the
// search to the placeholder before the entries are chosen.
void CZendrelDlg::FillList()
{
    SetInfoText(QString());
    ShowControl(ControlId::kUpdateAllButton, false);
    const int tab = CurrentTab();
    bool filled = false;
    // With no current tab (-1) the model keeps its rows and is only re-sorted below.
    if (tab >= 0) {
        SetTabButtons(tab, lists_.hasNewRelease);
        if (tab != currentTab_) {
            currentTab_ = tab;
            ResetSearch();
        }
        if (std::optional<TabEntries> shown =
                EntriesForTab(tab, lists_.catalogue, lists_.favorites, searchText_)) {
            const bool empty = shown->entries.empty();
            // The rows refer to the catalogue or the favourites, both refilled after
            // every change that moves their entries.
            model_.Fill(*shown->source, std::move(shown->entries)); // sorts as every refill ends
            filled = true;
            if (tab == kTabFavorites) {
                ShowControl(ControlId::kFindMyQuibbitsButton, false);
            } else if (tab == kTabInstalled &&
                       OffersFindMyQuibbits(empty, listRefresh_.Loading(), searchText_)) {
                ShowControl(ControlId::kFindMyQuibbitsButton, true);
            } else {
                ShowControl(ControlId::kFindMyQuibbitsButton, false);
                if (tab == kTabInstalled &&
                    OffersUpdateAll(empty, SelectedRow() >= 0, lists_.catalogue))
                    ShowControl(ControlId::kUpdateAllButton, true);
            }
            SetButtonCaption(ControlId::kFavButton, tab == kTabFavorites ? QStringLiteral("fav -")
                                                                         : QStringLiteral("fav +"));
        }
    }
    OnListSelectionChanged();
    // Fill already sorts, so the explicit sort runs only when no refill happened.
    if (!filled)
        model_.SortAfterRefill();
}

void CZendrelDlg::OnSearchChange()
{
    searchText_ = search_->text();
    FillList();
}

// When focus enters a box still showing the placeholder, its text is emptied for typing. The tab
// is recorded first, so a refill caused by the text change does not look like a tab switch and put
// the placeholder back.
void CZendrelDlg::OnSearchSetFocus()
{
    searchText_ = search_->text();
    if (!StartsWithPlaceholder(searchText_))
        return;
    if (CurrentTab() >= 0)
        currentTab_ = CurrentTab();
    searchText_.clear();
    PushSearchText(searchText_);
}

void CZendrelDlg::OnTabButton(int tab)
{
    list_->setFocus();
    const int current = CurrentTab();
    // The Installed tab still acts when it is already current if a row is selected; any other tab
    // acts only when it is not current.
    const bool acts =
        tab == kTabInstalled ? (current != tab || SelectedRow() >= 0) : current != tab;
    if (!acts)
        return;
    ShowControl(ControlId::kStopButton, false);
    const CConfig config;
    // The chosen tab is saved as the start tab before the switch.
    config.WriteInt(settingkeys::kGeneral, settingkeys::kStartTab, tab);
    // Opening Get more clears the new-release mark and writes the release date held in the process
    // settings to the config file.
    if (tab == kTabGetMore && lists_.hasNewRelease) {
        lists_.hasNewRelease = false;
        const Settings settings = ProcessSettings().Get();
        config.WriteInt(settingkeys::kNewRelease, settingkeys::kNewMonth, settings.newMonth);
        config.WriteInt(settingkeys::kNewRelease, settingkeys::kNewDay, settings.newDay);
        config.WriteInt(settingkeys::kNewRelease, settingkeys::kNewYear, settings.newYear);
    }
    tabs_->setCurrentIndex(tab);
    FillList();
}

void CZendrelDlg::OnHeaderClick(int column)
{
    model_.OnHeaderClick(column);
}
