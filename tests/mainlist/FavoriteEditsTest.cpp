/*
 * Tests the two favorite edits on plain entry sequences. AddFavorite copies a catalogue entry into
 * favorites only when both game and site match exactly and that game and site are not already
 * there. RemoveFavorite drops the first favorite with a given game name, whatever its site. Each
 * test compares whole sequences afterwards, so both the order and the copied fields are checked.
 */
#include "mainlist/FavoriteEdits.h"

#include <gtest/gtest.h>

namespace {

// Fills title and the other text fields as well as game and site, so the whole-sequence
// comparisons cover more than the two keys. A different title tells apart two catalogue lines that
// share game and site.
CatalogueEntry Entry(const char* game, const char* site, const char* title = "t")
{
    CatalogueEntry e;
    e.gameName = QString::fromUtf8(game);
    e.site = QString::fromUtf8(site);
    e.title = QString::fromUtf8(title);
    e.exeName = QStringLiteral("q.exe");
    e.setupName = QStringLiteral("qsetup");
    e.checksum = QStringLiteral("0x12345678");
    e.status = QStringLiteral("New");
    e.notes = QStringLiteral("notes");
    return e;
}

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(AddFavorite, AppendsAFullCopyOnce)
{
    const EntrySequence catalogue = {Entry("Chess", "Arena"), Entry("Pool", "Arena")};
    EntrySequence favorites = {Entry("Pool", "Arena")};
    EXPECT_TRUE(AddFavorite(catalogue, favorites, S("Chess"), S("Arena")));
    EXPECT_EQ(favorites, (EntrySequence{Entry("Pool", "Arena"), catalogue[0]}));
    EXPECT_FALSE(AddFavorite(catalogue, favorites, S("Chess"), S("Arena")));
    EXPECT_EQ(favorites.size(), 2);
}

TEST(AddFavorite, AQuibbitListedTwiceInTheCatalogueIsAddedOnce)
{
    const EntrySequence catalogue = {Entry("Chess", "Arena", "first"), Entry("Pool", "Arena"),
                                     Entry("Chess", "Arena", "second")};
    EntrySequence favorites;
    EXPECT_TRUE(AddFavorite(catalogue, favorites, S("Chess"), S("Arena")));
    // Of the two Chess/Arena lines, only the first one (title "first") is copied.
    EXPECT_EQ(favorites, (EntrySequence{catalogue[0]}));
}

TEST(AddFavorite, GameAndSiteCompareExactly)
{
    const EntrySequence catalogue = {Entry("Chess", "Arena"), Entry("Chess", "Games Hall")};
    struct Case {
        const char* game;
        const char* site;
    };
    // Each case misses on one point: the case of the game or the site, a trailing space, an empty
    // site, or a game the catalogue lacks. None of them adds anything.
    for (const Case c : {Case{"chess", "Arena"}, Case{"Chess", "arena"}, Case{"Chess ", "Arena"},
                         Case{"Chess", ""}, Case{"Pool", "Arena"}}) {
        SCOPED_TRACE(std::string(c.game) + " / " + c.site);
        EntrySequence favorites;
        EXPECT_FALSE(AddFavorite(catalogue, favorites, S(c.game), S(c.site)));
        EXPECT_TRUE(favorites.isEmpty());
    }
    // The same game on another site is another quibbit.
    EntrySequence favorites = {catalogue[0]};
    EXPECT_TRUE(AddFavorite(catalogue, favorites, S("Chess"), S("Games Hall")));
    EXPECT_EQ(favorites, catalogue);
}

TEST(RemoveFavorite, RemovesTheFirstWithThatGameName)
{
    EntrySequence favorites = {Entry("Pool", "Arena"), Entry("Chess", "Games Hall"),
                               Entry("Darts", "Arena"), Entry("Chess", "Arena")};
    // Chess/Games Hall at position 1 goes first although Chess/Arena is also listed, because
    // removal matches the game name alone.
    EXPECT_TRUE(RemoveFavorite(favorites, S("Chess")));
    EXPECT_EQ(favorites, (EntrySequence{Entry("Pool", "Arena"), Entry("Darts", "Arena"),
                                        Entry("Chess", "Arena")}));
    EXPECT_TRUE(RemoveFavorite(favorites, S("Chess")));
    EXPECT_EQ(favorites, (EntrySequence{Entry("Pool", "Arena"), Entry("Darts", "Arena")}));
}

TEST(RemoveFavorite, NoMatchChangesNothing)
{
    EntrySequence favorites = {Entry("Pool", "Arena"), Entry("Chess", "Arena")};
    const EntrySequence before = favorites;
    // Lower case, a trailing space, a site name and an empty name all fail to match, and an empty
    // list returns false too.
    for (const char* game : {"chess", "Chess ", "Arena", ""}) {
        SCOPED_TRACE(game);
        EXPECT_FALSE(RemoveFavorite(favorites, S(game)));
        EXPECT_EQ(favorites, before);
    }
    EntrySequence none;
    EXPECT_FALSE(RemoveFavorite(none, S("Chess")));
}

} // namespace
