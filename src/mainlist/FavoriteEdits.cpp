#include "mainlist/FavoriteEdits.h"

#include <algorithm>

bool AddFavorite(const EntrySequence& catalogue, EntrySequence& favorites, const QString& game,
                 const QString& site)
{
    bool changed = false;
    for (const CatalogueEntry& entry : catalogue) {
        if (!entry.SameQuibbit(game, site))
            continue;
        const bool held =
            std::any_of(favorites.cbegin(), favorites.cend(),
                        [&](const CatalogueEntry& f) { return f.SameQuibbit(game, site); });
        if (!held) {
            favorites.append(entry);
            changed = true;
        }
    }
    return changed;
}

bool RemoveFavorite(EntrySequence& favorites, const QString& game)
{
    const auto found = std::find_if(favorites.begin(), favorites.end(),
                                    [&](const CatalogueEntry& f) { return f.gameName == game; });
    if (found == favorites.end())
        return false;
    favorites.erase(found);
    return true;
}
