// Finding a quibbit's entry again after a refresh, and the watch list.
#include "operations/RunWatch.h"

#include <gtest/gtest.h>

using operations::ResolveEntryIndex;
using operations::RunWatchList;
using operations::WatchGroup;

namespace {

// Sets only the game name and site, the two fields these lookups compare.
CatalogueEntry Entry(const char* game, const char* site)
{
    CatalogueEntry e;
    e.gameName = QString::fromLatin1(game);
    e.site = QString::fromLatin1(site);
    return e;
}

// An in-range index whose entry still has the game and site is kept, even when an earlier
// duplicate exists. Otherwise the first matching entry's index is returned, or -1 when none
// matches, with the site compared case-sensitively. For index 0 with Chess at Playhub, entry 0 is
// Chess at Arena, so the search returns 2.
TEST(ResolveEntryIndexTest, KeepsAnIndexThatStillFitsElseLooksTheQuibbitUp)
{
    const EntrySequence catalogue{Entry("Chess", "Arena"), Entry("Bingo", "Playhub"),
                                  Entry("Chess", "Playhub"), Entry("Bingo", "Playhub")};
    struct Case {
        const char* name;
        int index;
        const char* game;
        const char* site;
        int expected;
    } cases[] = {
        {"still there", 1, "Bingo", "Playhub", 1},
        {"a duplicate keeps its own index", 3, "Bingo", "Playhub", 3},
        {"moved: the first entry of the quibbit", 0, "Chess", "Playhub", 2},
        {"past the end", 9, "Chess", "Arena", 0},
        {"negative", -1, "Bingo", "Playhub", 1},
        {"gone", 2, "Sudoku", "Arena", -1},
        {"site differs in case", 0, "Chess", "arena", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResolveEntryIndex(catalogue, c.index, QString::fromLatin1(c.game),
                                    QString::fromLatin1(c.site)),
                  c.expected);
    }
    // An empty catalogue yields -1.
    EXPECT_EQ(ResolveEntryIndex({}, 0, QStringLiteral("Chess"), QStringLiteral("Arena")), -1);
}

// Add refuses an entry whose site and third text equal an earlier group's, even under another
// watch key. The first group keeps its index 0 and its key, and groups stay in the order they were
// added.
TEST(RunWatchListTest, OneGroupPerQuibbitInLaunchOrder)
{
    RunWatchList list;
    EXPECT_TRUE(list.Add(
        {QStringLiteral("Chess Quibbit"), QStringLiteral("Arena"), QStringLiteral("Chess"), 0}));
    EXPECT_TRUE(list.Add(
        {QStringLiteral("Chess Quibbit"), QStringLiteral("Playhub"), QStringLiteral("Chess"), 4}));
    EXPECT_FALSE(list.Add(
        {QStringLiteral("Other key"), QStringLiteral("Arena"), QStringLiteral("Chess"), 7}));
    ASSERT_EQ(list.Groups().size(), 2);
    EXPECT_EQ(list.Groups()[0].index, 0);
    EXPECT_EQ(list.Groups()[0].watchKey, QStringLiteral("Chess Quibbit"));
    EXPECT_EQ(list.Groups()[1].site, QStringLiteral("Playhub"));
}

} // namespace
