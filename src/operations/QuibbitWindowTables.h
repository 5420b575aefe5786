#pragma once

#include <QByteArray>
#include <QString>
#include <array>

namespace operations {

class RunningWindows;

// Quibbits whose window shows a shorter name than their title: a title that
// begins with `fullTitle` is watched by `watchKey`.
struct WatchKeyRow {
    const char* fullTitle;
    const char* watchKey;
};

inline constexpr std::array<WatchKeyRow, 4> kWatchKeyRows{{
    {"Dominoes Quibbit - Arena", "Domino Quibbit"},
    {"Spider Solitaire Quibbit - Playhub", "Spider Quibbit"},
    {"Mahjong Tiles Quibbit - Puzzleport", "Mahjong Quibbit"},
    {"Word Search Quibbit - Puzzleport", "WordSearch Quibbit"},
}};

// Quibbits watched by exactly `watchKey` whose window may name `site`
// instead of their catalogue site.
struct AltSiteRow {
    const char* watchKey;
    const char* site;
};

inline constexpr std::array<AltSiteRow, 4> kAltSiteRows{{
    {"Hearts Quibbit", "Card Hall"},
    {"Spades Quibbit", "Card Hall"},
    {"Gin Rummy Quibbit", "Card Hall"},
    {"Bingo Quibbit", "PlayHub Live"},
}};

// The text a launched quibbit's window title carries: its title up to and
// including the first "Quibbit" (else its first four characters), unless a
// row of kWatchKeyRows names a shorter key; the last such row wins.
QString WatchKeyFor(const QString& title);

// Whether a window shows the key and the site, or the key and an
// alternative site of kAltSiteRows for exactly that key.
bool IsWatchedQuibbitRunning(const RunningWindows& windows, const QByteArray& key,
                             const QByteArray& site);

} // namespace operations
