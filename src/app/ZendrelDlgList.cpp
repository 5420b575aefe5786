// The list's views: tabs, refill, search box and column sorting.
#include "app/CZendrelDlg.h"
#include "catalogue/Config.h"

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

void CZendrelDlg::ResetSearch()
{
    searchText_ = SearchPlaceholder();
    PushSearchText(searchText_);
    setFocus();
}

void CZendrelDlg::FillList()
{
    SetInfoText(QString());
    ShowControl(1038, false);
    const int tab = CurrentTab();
    bool filled = false;
    if (tab >= 0) {
        SetTabButtons(tab, hasNewRelease_);
        if (tab != currentTab_) {
            currentTab_ = tab;
            ResetSearch();
        }
        if (const std::optional<TabEntries> shown =
                EntriesForTab(tab, catalogue_, favorites_, searchText_)) {
            const bool empty = shown->entries.empty();
            // The rows refer to catalogue_ or favorites_, both refilled after
            // every change that moves their entries.
            model_.Fill(*shown->source, shown->entries); // sorts as every refill ends
            filled = true;
            if (tab == kTabFavorites) {
                ShowControl(1031, false);
            } else if (tab == kTabInstalled &&
                       OffersFindMyQuibbits(empty, listLoading_, searchText_)) {
                ShowControl(1031, true);
            } else {
                ShowControl(1031, false);
                if (tab == kTabInstalled && OffersUpdateAll(empty, SelectedRow() >= 0, catalogue_))
                    ShowControl(1038, true);
            }
            Button(1016)->SetCaption(tab == kTabFavorites ? QStringLiteral("fav -")
                                                          : QStringLiteral("fav +"));
            RefreshFavButton();
        }
    }
    OnListSelectionChanged();
    if (!filled)
        model_.SortAfterRefill();
}

void CZendrelDlg::OnSearchChange()
{
    searchText_ = search_->text();
    FillList();
}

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
    const bool acts =
        tab == kTabInstalled ? (current != tab || SelectedRow() >= 0) : current != tab;
    if (!acts)
        return;
    ShowControl(1039, false);
    const CConfig config;
    config.WriteInt(settingkeys::kGeneral, settingkeys::kStartTab, tab);
    if (tab == kTabGetMore && hasNewRelease_) {
        hasNewRelease_ = false;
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

int CZendrelDlg::SelectedRow() const
{
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}
