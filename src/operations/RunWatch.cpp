#include "operations/RunWatch.h"

namespace operations {

int ResolveEntryIndex(const EntrySequence& catalogue, int index, const QString& game,
                      const QString& site)
{
    if (index >= 0 && index < catalogue.size() && catalogue[index].SameQuibbit(game, site))
        return index;
    for (qsizetype i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].SameQuibbit(game, site))
            return static_cast<int>(i);
    return -1;
}

bool RunWatchList::Add(const WatchGroup& group)
{
    for (const WatchGroup& known : groups_)
        if (known.gameName == group.gameName && known.site == group.site)
            return false;
    groups_.append(group);
    return true;
}

} // namespace operations
