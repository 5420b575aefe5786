#pragma once

#include "catalogue/EntrySequence.h"

#include <QString>

// "fav +": appends a copy of every Catalogue entry with this game and site
// (compared exactly) that Favorites does not hold yet. True when Favorites
// changed.
bool AddFavorite(const EntrySequence& catalogue, EntrySequence& favorites, const QString& game,
                 const QString& site);

// "fav -": removes the first favourite whose gameName equals `game`; later
// favourites keep their order. True when one was removed.
bool RemoveFavorite(EntrySequence& favorites, const QString& game);
