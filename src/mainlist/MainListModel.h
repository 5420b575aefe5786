#pragma once

#include "mainlist/MainList.h"
#include "mainlist/ShownText.h"

#include <QAbstractTableModel>
#include <QHash>

// The rows of the main list (control kList) for a view to show. Rows are kept
// in the order they were filled and shown through a sorted index order.
//
// A row refers to its entry in the sequence it was filled from, which must
// outlive the rows (until the next Fill) and keep their entries in place; game
// and site are read from the entry. The status is the row's own: the entry's
// at the refill, then whatever SetStatus writes.
//
// The window keeps the view's own sorting off and routes header clicks to
// OnHeaderClick: one direction flag is shared by all three columns.
class MainListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit MainListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Replaces all rows (one model reset) with the entries of `source` at
    // `entries`, then sorts as after every refill.
    void Fill(const EntrySequence& source, std::vector<int> entries);
    // The same with rows of the model's own.
    void Fill(const ListRows& rows);

    // The sort that ends a refill: direction flag false, by STATUS.
    void SortAfterRefill();

    // Toggles the shared direction flag, then sorts by `column`; columns other
    // than 0, 1 and 2 do nothing.
    void OnHeaderClick(int column);

    // Sorts by `column` with the current flag. Selections follow their rows.
    void SortByColumn(int column);

    bool SortAscending() const { return sortAscending_; }
    void SetSortAscending(bool ascending) { sortAscending_ = ascending; }

    // The row shown at `row`; `row` must be in range.
    ListRow Row(int row) const;
    // Every row in the order shown.
    ListRows Rows() const;

    // The first shown row whose game and site equal these exactly, or -1.
    int FindRow(const QString& game, const QString& site) const;

    // Writes `status` into the STATUS cell of every row whose game and site
    // equal these exactly; the order is left as it is. Gives the number of
    // matching rows.
    int SetStatus(const QString& game, const QString& site, const QString& status);

private:
    QString Text(int slot, int column) const;
    const QString& StatusText(int slot) const;
    quint32 Intern(const QString& status);
    void Reset(const EntrySequence& source, std::vector<int> entries);
    void SortByText(int column);

    EntrySequence own_; // the source of rows filled as texts
    const EntrySequence* source_ = &own_;
    // Per row in fill order: its entry in *source_ and its status, as an
    // index into statusTexts_ (a few bytes a row, however long the list).
    // No statuses at all while every row's is empty.
    std::vector<int> entries_;
    std::vector<quint32> statuses_;
    std::vector<QString> statusTexts_; // the first is the empty status
    QHash<QString, quint32> statusIndex_;
    std::vector<int> order_;
    bool sortAscending_ = true;
};
