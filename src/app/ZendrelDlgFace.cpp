// The window's face as its parts use it: the info box, the buttons, the
// list's selection and the menus.
#include "app/CZendrelDlg.h"
#include "app/ListShownExit.h"
#include "ids/ControlIds.h"
#include "mainlist/ShownText.h"
#include "refresh/ListDownload.h"
#include "skin/SkinPictures.h"

#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableView>

namespace {

// What a long operation disables, and enables again when it ends.
constexpr int kMainControls[] = {
    ControlId::kList,         ControlId::kSearchBox,     ControlId::kSettingsButton,
    ControlId::kHelpButton,   ControlId::kFavButton,     ControlId::kInstallButton,
    ControlId::kTabControl,   ControlId::kAccountButton, ControlId::kGetMoreTab,
    ControlId::kInstalledTab, ControlId::kFavoritesTab};

} // namespace

void CZendrelDlg::SetInfoText(const QString& text)
{
    // Kept as given, line ends included, so the program reads back what it
    // wrote; shown with plain line breaks.
    infoText_ = text;
    info_->setPlainText(
        ShownText(text, kInfoTextLimit).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void CZendrelDlg::ShowControl(int controlId, bool shown)
{
    if (QWidget* control = Control(controlId))
        control->setVisible(shown);
}

void CZendrelDlg::SetButtonCaption(int controlId, const QString& caption)
{
    Button(controlId)->SetCaption(caption);
    switch (controlId) {
    case ControlId::kLaunchButton:
        RefreshLaunchButton();
        break;
    case ControlId::kInstallButton:
        RefreshInstallButton();
        break;
    case ControlId::kFavButton:
        RefreshFavButton();
        break;
    default:
        break;
    }
}

void CZendrelDlg::DisableControls()
{
    // Disabling the focused list would hand the focus on to the search box,
    // whose placeholder then clears and refills the list, losing the
    // selection that the running install is watched through.
    setFocus();
    for (int id : kMainControls)
        if (QWidget* control = Control(id))
            control->setEnabled(false);
}

void CZendrelDlg::EnableControls()
{
    for (int id : kMainControls)
        if (QWidget* control = Control(id))
            control->setEnabled(true);
    info_->setEnabled(true);
    ShowListBackground(kListReadyPicture);
}

void CZendrelDlg::FocusList()
{
    list_->setFocus();
}

int CZendrelDlg::SelectedRow() const
{
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CZendrelDlg::SelectRow(int row)
{
    list_->clearSelection();
    list_->selectRow(row);
    list_->scrollTo(model_.index(row, 0), QAbstractItemView::EnsureVisible);
}

void CZendrelDlg::ShowSearching()
{
    model_.Fill({});
    SetInfoText(QString::fromUtf16(refresh::listtext::kSearching));
    ShowListBackground(kListLoadingPicture);
    list_->viewport()->repaint();
}

void CZendrelDlg::ListShown()
{
    ExitIfListShownFirstTime(list_->viewport());
}

void CZendrelDlg::RunMenu(QMenu& menu, const QPoint& globalPos,
                          const std::function<void(int command)>& run)
{
    // A screen reader's "press" triggers the item without closing the menu
    // or ending its loop: the trigger, not the loop's result, is the choice.
    QAction* chosen = nullptr;
    connect(&menu, &QMenu::triggered, &menu, [&chosen, &menu](QAction* action) {
        chosen = action;
        menu.close();
    });
    services_.popup(menu, globalPos);
    if (chosen)
        run(chosen->data().toInt());
}

void CZendrelDlg::ShowMessageBox(const QString& text, const QString& caption)
{
    QMessageBox::warning(this, caption, text);
}
