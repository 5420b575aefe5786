#pragma once

#include "catalogue/EntrySequence.h"

// What the main window knows of the maker's quibbits and the user's
// favourites, shared by the parts that read and change them.
struct QuibbitLists {
    EntrySequence catalogue;
    EntrySequence favorites;
    bool favoritesKnown = false;   // read from the file, or no file, or changed here
    bool favoritesUnsaved = false; // the last write failed
    bool hasNewRelease = false;    // the "Get more" tab shows it until visited
};
