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
    return ShownText(Text(Shown(index.row()), index.column()), kCellTextLimit);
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

void MainListModel::Fill(const EntrySequence& source, const std::vector<int>& entries)
{
    beginResetModel();
    Reset(source, entries);
    endResetModel();
}

void MainListModel::Fill(const ListRows& rows)
{
    EntrySequence own;
    own.reserve(static_cast<qsizetype>(rows.size()));
    for (const ListRow& row : rows) {
        CatalogueEntry& entry = own.emplace_back();
        entry.gameName = row.game;
        entry.site = row.site;
        entry.status = row.status;
    }
    std::vector<int> entries(rows.size());
    std::iota(entries.begin(), entries.end(), 0);
    beginResetModel();
    own_ = std::move(own);
    Reset(own_, entries);
    endResetModel();
}

void MainListModel::Reset(const EntrySequence& source, const std::vector<int>& entries)
{
    if (&source != &own_)
        own_.clear();
    source_ = &source;
    slots_.clear();
    slots_.reserve(entries.size());
    for (int entry : entries)
        slots_.push_back(Slot{entry, source.at(entry).status});
    order_.resize(slots_.size());
    std::iota(order_.begin(), order_.end(), 0);
    sortAscending_ = false;
    SortByText(kStatusColumn);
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
    sortAscending_ = !sortAscending_;
    SortByColumn(column);
}

void MainListModel::SortByColumn(int column)
{
    if (column < kGameColumn || column > kStatusColumn)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        sources.push_back(order_[static_cast<std::size_t>(index.row())]);

    SortByText(column);

    if (!before.isEmpty()) {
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
    const Slot& slot = Shown(row);
    const CatalogueEntry& entry = EntryOf(slot);
    return ListRow{entry.gameName, entry.site, slot.status};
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
    for (std::size_t row = 0; row < order_.size(); ++row) {
        if (EntryOf(Shown(static_cast<int>(row))).SameQuibbit(game, site))
            return static_cast<int>(row);
    }
    return -1;
}

int MainListModel::SetStatus(const QString& game, const QString& site, const QString& status)
{
    int changed = 0;
    for (std::size_t row = 0; row < order_.size(); ++row) {
        Slot& slot = slots_[static_cast<std::size_t>(order_[row])];
        if (!EntryOf(slot).SameQuibbit(game, site))
            continue;
        ++changed;
        if (slot.status == status)
            continue;
        slot.status = status;
        const QModelIndex cell = index(static_cast<int>(row), kStatusColumn);
        Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
    }
    return changed;
}

const MainListModel::Slot& MainListModel::Shown(int row) const
{
    return slots_[static_cast<std::size_t>(order_[static_cast<std::size_t>(row)])];
}

const CatalogueEntry& MainListModel::EntryOf(const Slot& slot) const
{
    // A sequence that shrank under its rows shows them empty rather than
    // reading past its end.
    static const CatalogueEntry gone;
    return slot.entry >= 0 && slot.entry < source_->size() ? source_->at(slot.entry) : gone;
}

const QString& MainListModel::Text(const Slot& slot, int column) const
{
    static const QString none;
    switch (column) {
    case kGameColumn:
        return EntryOf(slot).gameName;
    case kSiteColumn:
        return EntryOf(slot).site;
    case kStatusColumn:
        return slot.status;
    default:
        return none;
    }
}

void MainListModel::SortByText(int column)
{
    SortOrderBy(order_, column, sortAscending_, [this](int row, int col) -> const QString& {
        return Text(slots_[static_cast<std::size_t>(row)], col);
    });
}
