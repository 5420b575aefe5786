/*
 * Edits the Favorites sequence in place from the catalogue's entries and reports whether it
 * changed, so the caller knows whether the list needs a refill.
 */
#include "mainlist/FavoriteEdits.h"

bool AddFavorite(const EntrySequence& catalogue, EntrySequence& favorites, const QString& game,
                 const QString& site)
{
    const QuibbitKey key(game, site);
    bool changed = false;
    // Favorites is checked again on each catalogue match, so a copy appended here is seen by the
    // later matches.
    for (qsizetype i = catalogue.IndexOf(key); i >= 0; i = catalogue.IndexOf(key, i + 1)) {
        if (favorites.IndexOf(key) < 0) {
            favorites.append(catalogue.at(i));
            changed = true;
        }
    }
    return changed;
}

bool RemoveFavorite(EntrySequence& favorites, const QString& game)
{
    for (qsizetype i = 0; i < favorites.size(); ++i) {
        if (favorites.GameName(i) == game) {
            favorites.removeAt(i);
            return true;
        }
    }
    return false;
}
