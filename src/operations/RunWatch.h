#pragma once

#include "catalogue/EntrySequence.h"

#include <QList>
#include <QString>

namespace operations {

// The position of the quibbit (game, site) in `catalogue`: `index` while it
// still names that quibbit, else the first entry that does (a refresh may
// have rebuilt the sequence since the index was taken); -1 when none does.
int ResolveEntryIndex(const EntrySequence& catalogue, int index, const QString& game,
                      const QString& site);

// One launched quibbit the window watches for: the text its window title
// carries, its site and game, and its catalogue index when it was launched.
struct WatchGroup {
    QString watchKey;
    QString site;
    QString gameName;
    int index = -1;
};

// The launched quibbits, in launch order. A quibbit is watched once however
// often it is launched; groups are never removed.
class RunWatchList {
public:
    // False when the quibbit already has a group.
    bool Add(const WatchGroup& group);
    const QList<WatchGroup>& Groups() const { return groups_; }

private:
    QList<WatchGroup> groups_;
};

} // namespace operations
