#pragma once

#include <QString>
#include <functional>

class QMenu;
class QPoint;

// The main window as the parts that run on it (the install run, update-all,
// the watches, the list refresh, the tray) see it: its info box, its buttons
// and its list, nothing of how they are made.
class MainFace {
public:
    virtual ~MainFace() = default;

    virtual void SetInfoText(const QString& text) = 0;
    // The info box's text as it was set, line ends included.
    virtual const QString& InfoText() const = 0;
    virtual void ShowControl(int controlId, bool shown) = 0;
    // Sets a picture button's caption and the pictures that go with it.
    virtual void SetButtonCaption(int controlId, const QString& caption) = 0;
    // The list and the commands over it, while a long operation runs.
    virtual void DisableControls() = 0;
    virtual void EnableControls() = 0;
    virtual void FocusList() = 0;
    // The list's shown rows: -1 when none is selected.
    virtual int SelectedRow() const = 0;
    virtual void SelectRow(int row) = 0;
    // Judges the selected quibbit again and shows what it offers.
    virtual void OnListSelectionChanged() = 0;
    // Installs or updates the selected quibbit.
    virtual void OnInstall() = 0;
    // Refills the list from the current tab and search.
    virtual void FillList() = 0;
    // Empties the list and says a search runs.
    virtual void ShowSearching() = 0;
    // The refreshed list is on screen.
    virtual void ListShown() = 0;
    // Offers the menu and runs the command of the item chosen, however it
    // was chosen.
    virtual void RunMenu(QMenu& menu, const QPoint& globalPos,
                         const std::function<void(int command)>& run) = 0;
};
