/*
 * Serves the main list to a Qt view as a flat three-column table over an EntrySequence it does not
 * own, except rows filled as texts, which it copies into own_. Every fill goes through Reset,
 * which records each row's entry position in a slot, interns the statuses into a table of distinct
 * texts and sorts. The view reaches a slot only through order_, which maps shown row to slot.
 * Sorting rewrites only order_ and moves persistent indexes along; SetStatus changes a slot's
 * status in place without resorting.
 */
#include "mainlist/MainListModel.h"

#include <numeric>

MainListModel::MainListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int MainListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int MainListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant MainListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // order_ turns the shown row into its slot in fill order before the text is read.
    return ShownText(Text(order_[static_cast<std::size_t>(index.row())], index.column()),
                     kCellTextLimit);
}

QVariant MainListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case kGameColumn:
        return QStringLiteral("GAME NAME");
    case kSiteColumn:
        return QStringLiteral("SITE");
    case kStatusColumn:
        return QStringLiteral("STATUS");
    default:
        return {};
    }
}

void MainListModel::Fill(const EntrySequence& source, std::vector<int> entries)
{
    beginResetModel();
    Reset(source, std::move(entries));
    endResetModel();
}

void MainListModel::Fill(const ListRows& rows)
{
    EntrySequence own;
    own.reserve(static_cast<qsizetype>(rows.size()));
    for (const ListRow& row : rows) {
        CatalogueEntry entry;
        entry.gameName = row.game;
        entry.site = row.site;
        entry.status = row.status;
        own.append(entry);
    }
    std::vector<int> entries(rows.size());
    std::iota(entries.begin(), entries.end(), 0);
    beginResetModel();
    // own_ must hold the rows before Reset runs, so that Reset sees it as the source and keeps it
    // rather than clearing it.
    own_ = std::move(own);
    Reset(own_, std::move(entries));
    endResetModel();
}

void MainListModel::Reset(const EntrySequence& source, std::vector<int> entries)
{
    if (&source != &own_)
        own_.clear();
    source_ = &source;
    entries_ = std::move(entries);
    // Index 0 is always the empty text, so a slot that is never set reads as empty.
    statusTexts_.assign(1, QString());
    statusIndex_.clear();
    statuses_.clear();
    for (std::size_t slot = 0; slot < entries_.size(); ++slot) {
        const quint32 status = Intern(source.Status(entries_[slot]));
        // statuses_ is allocated at the first non-empty status; resize fills the earlier slots
        // with 0. Statuses "", "Update", "Update", "Running" give texts "", "Update", "Running"
        // and statuses 0, 1, 1, 2.
        if (status != 0 && statuses_.empty())
            statuses_.resize(entries_.size());
        if (status != 0)
            statuses_[slot] = status;
    }
    order_.resize(entries_.size());
    std::iota(order_.begin(), order_.end(), 0);
    // This runs inside the reset bracket, so it sorts through SortByText directly, without
    // SortByColumn's layout signals and persistent index remapping.
    sortAscending_ = false;
    SortByText(kStatusColumn);
}

quint32 MainListModel::Intern(const QString& status)
{
    // A repeated text gets the index it was first given; texts are only ever added, until the next
    // Reset starts the table over.
    if (status.isEmpty())
        return 0;
    const auto known = statusIndex_.constFind(status);
    if (known != statusIndex_.cend())
        return *known;
    const auto index = static_cast<quint32>(statusTexts_.size());
    statusTexts_.push_back(status);
    statusIndex_.insert(status, index);
    return index;
}

void MainListModel::SortAfterRefill()
{
    sortAscending_ = false;
    SortByColumn(kStatusColumn);
}

void MainListModel::OnHeaderClick(int column)
{
    if (column < kGameColumn || column > kStatusColumn)
        return;
    // After a refill the flag is false, so the first header click sorts that column with the flag
    // true.
    sortAscending_ = !sortAscending_;
    SortByColumn(column);
}

void MainListModel::SortByColumn(int column)
{
    if (column < kGameColumn || column > kStatusColumn)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index, such as the view's selection, is turned into the slot it shows before
    // the order changes.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        sources.push_back(order_[static_cast<std::size_t>(index.row())]);

    SortByText(column);

    if (!before.isEmpty()) {
        // shownAt inverts order_ to give each slot's new row: a slot shown at row 2 before and row
        // 0 after moves its index to row 0, same column.
        std::vector<int> shownAt(order_.size());
        for (std::size_t row = 0; row < order_.size(); ++row)
            shownAt[static_cast<std::size_t>(order_[row])] = static_cast<int>(row);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.push_back(
                index(shownAt[static_cast<std::size_t>(sources[static_cast<std::size_t>(i)])],
                      before[i].column()));
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

ListRow MainListModel::Row(int row) const
{
    const int slot = order_[static_cast<std::size_t>(row)];
    return ListRow{Text(slot, kGameColumn), Text(slot, kSiteColumn), StatusText(slot)};
}

ListRows MainListModel::Rows() const
{
    ListRows shown;
    shown.reserve(order_.size());
    for (std::size_t row = 0; row < order_.size(); ++row)
        shown.push_back(Row(static_cast<int>(row)));
    return shown;
}

int MainListModel::FindRow(const QString& game, const QString& site) const
{
    const QuibbitKey key(game, site);
    for (std::size_t row = 0; row < order_.size(); ++row) {
        const int entry = entries_[static_cast<std::size_t>(order_[row])];
        // The position is checked against the sequence's current size, so entries beyond a shrunk
        // sequence never match.
        if (entry < source_->size() && source_->IsQuibbit(entry, key))
            return static_cast<int>(row);
    }
    return -1;
}

int MainListModel::SetStatus(const QString& game, const QString& site, const QString& status)
{
    const QuibbitKey key(game, site);
    int changed = 0;
    for (std::size_t row = 0; row < order_.size(); ++row) {
        const auto slot = static_cast<std::size_t>(order_[row]);
        const int entry = entries_[slot];
        if (entry >= source_->size() || !source_->IsQuibbit(entry, key))
            continue;
        // A matching row counts even when its status is already `status`; only rows whose text
        // really changes emit dataChanged.
        ++changed;
        if (StatusText(static_cast<int>(slot)) == status)
            continue;
        // The first status written while every row is empty allocates statuses_, zero-filled so
        // that the other rows stay empty.
        if (statuses_.empty())
            statuses_.resize(entries_.size());
        statuses_[slot] = Intern(status);
        const QModelIndex cell = index(static_cast<int>(row), kStatusColumn);
        Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
    }
    return changed;
}

const QString& MainListModel::StatusText(int slot) const
{
    return statusTexts_[statuses_.empty() ? 0 : statuses_[static_cast<std::size_t>(slot)]];
}

QString MainListModel::Text(int slot, int column) const
{
    // A sequence that shrank under its rows shows them empty rather than
    // reading past its end.
    const int entry = entries_[static_cast<std::size_t>(slot)];
    const bool present = entry >= 0 && entry < source_->size();
    switch (column) {
    case kGameColumn:
        return present ? source_->GameName(entry) : QString();
    case kSiteColumn:
        return present ? source_->Site(entry) : QString();
    case kStatusColumn:
        return StatusText(slot);
    default:
        return QString();
    }
}

void MainListModel::SortByText(int column)
{
    if (column == kStatusColumn) {
        // The status sort reads the interned text by reference, with no copy per row; the other
        // columns build their text through Text.
        SortOrderBy(order_, column, sortAscending_,
                    [this](int slot, int) -> const QString& { return StatusText(slot); });
        return;
    }
    SortOrderBy(order_, column, sortAscending_,
                [this](int slot, int col) { return Text(slot, col); });
}
