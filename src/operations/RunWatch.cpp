/*
 * Finds a quibbit's current place in the catalogue and keeps the launched quibbits, one group for
 * each game and site.
 */
#include "operations/RunWatch.h"

namespace operations {

int ResolveEntryIndex(const EntrySequence& catalogue, int index, const QString& game,
                      const QString& site)
{
    const QuibbitKey key(game, site);
    // The bounds check comes first, so IsQuibbit is only asked about an index inside the sequence.
    if (index >= 0 && index < catalogue.size() && catalogue.IsQuibbit(index, key))
        return index;
    return static_cast<int>(catalogue.IndexOf(key));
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
