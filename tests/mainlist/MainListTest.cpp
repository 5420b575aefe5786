/*
 * Tests the free functions behind the main list. These cover the search placeholder and its
 * checks, A-Z case folding and the search filter, and which entries each of the three tabs shows.
 * They also cover when the Installed tab offers its two buttons, and the text comparison and
 * column comparators used by the stable SortOrder. A search matches a substring of the game or of
 * the site taken separately, with only A-Z folded. Texts compare as unsigned code units over at
 * most 255 units. Parameterized suites list each case so that a failure names its exact inputs.
 */
#include "mainlist/MainList.h"

#include "MainListTestRows.h"
#include "catalogue/ListFile.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

// The search box's empty-state text, "Search" followed by ten spaces, 16 units in all.
const QString kPlaceholder = U("Search") + QString(10, u' ');

// Only game, site, status and the two flags matter to the functions tested here; every other field
// keeps its default.
CatalogueEntry Entry(const char* game, const char* site, bool installed = false,
                     const char* status = "", bool updateAvailable = false)
{
    CatalogueEntry e;
    e.gameName = U(game);
    e.site = U(site);
    e.status = U(status);
    e.installed = installed;
    e.updateAvailable = updateAvailable;
    return e;
}

TEST(SearchPlaceholder, IsSearchAndTenSpaces)
{
    EXPECT_EQ(SearchPlaceholder(), kPlaceholder);
    EXPECT_EQ(SearchPlaceholder().size(), 16);
}

struct NoSearchCase {
    QString text;
    bool noSearch;
    bool startsWithPlaceholder;
};

TEST(IsNoSearch, EmptyOrBeginningWithThePlaceholder)
{
    // Only an empty text or one that starts with the exact placeholder counts as no search, and
    // any text after the placeholder is ignored. Anything before it, a lowercase 's', or one space
    // too few breaks the match. StartsWithPlaceholder differs from IsNoSearch only on the empty
    // text.
    const NoSearchCase cases[] = {
        {U(""), true, false},
        {kPlaceholder, true, true},
        {kPlaceholder + U("chess"), true, true},
        {U("chess") + kPlaceholder, false, false},
        {U("Search"), false, false},
        {U("Search         "), false, false}, // nine spaces
        {U("search          "), false, false},
        {U(" ") + kPlaceholder, false, false},
        {U(" "), false, false},
    };
    for (const NoSearchCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + "|");
        EXPECT_EQ(IsNoSearch(c.text), c.noSearch);
        EXPECT_EQ(StartsWithPlaceholder(c.text), c.startsWithPlaceholder);
    }
}

TEST(LowerAtoZ, ChangesOnlyTheLettersAToZ)
{
    EXPECT_EQ(LowerAtoZ(U("AZaz@[`{ 09|")), U("azaz@[`{ 09|"));
    // Letters outside A-Z keep their case. In "ÉCOLE" only C, O, L and E change, while the dotted
    // capital I, the Cyrillic and the full-width letters stay as they are.
    EXPECT_EQ(LowerAtoZ(U("ÉCOLE İ ШАХ Ａ ÀÖ")), U("École İ ШАХ Ａ ÀÖ"));
}

struct FilterCase {
    const char* game;
    const char* site;
    QString search;
    bool passes;
};

// gtest uses this overload to print a FilterCase in failure messages as readable game, site and
// search texts.
void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << '"' << c.game << "\" / \"" << c.site << "\" search \"" << c.search.toStdString() << '"';
}

class SearchFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(SearchFilterTest, MatchesGameOrSite)
{
    const FilterCase& c = GetParam();
    const CatalogueEntry entry = Entry(c.game, c.site);
    EXPECT_EQ(PassesSearch(entry, c.search), c.passes);
    // PassesSearch and a SearchFilter built once from the search text must agree on every case.
    EXPECT_EQ(SearchFilter(c.search).Passes(entry), c.passes);
    // The same entry read from a list file is searched in the file's bytes.
    if (*c.game != '\0' && *c.site != '\0') {
        const EntrySequence listed =
            ParseListText(QByteArray(c.game) + '#' + QByteArray(c.site) + "\r\n");
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(SearchFilter(c.search).Passes(listed, 0), c.passes);
    }
}

// Game and site are searched each on its own. "Chess Arena" and "chessarena" span both and fail,
// while "g ar" lies inside the site "Big Arena". "École" matches "ÉCOLE" because folding only A-Z
// turns both into "École". A lone high surrogate matches because the search works on code units.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchFilterTest,
    ::testing::Values(
        // no search
        FilterCase{"Chess", "Arena", U(""), true}, FilterCase{"Chess", "Arena", kPlaceholder, true},
        FilterCase{"Chess", "Arena", kPlaceholder + U("zzz"), true},
        FilterCase{"Chess", "Arena", U("zzz") + kPlaceholder, false},
        // substring of the game or the site, A-Z case-insensitive
        FilterCase{"Chess Classic", "Arena", U("chess"), true},
        FilterCase{"chess classic", "Arena", U("CHESS CLASSIC"), true},
        FilterCase{"Go", "Big Arena", U("ARENA"), true},
        FilterCase{"Go", "Big Arena", U("g ar"), true},
        FilterCase{"Chess", "Arena", U("ess"), true},
        FilterCase{"Chess", "Arena", U("Chess Arena"), false},
        FilterCase{"Chess", "Arena", U("chessarena"), false}, FilterCase{"", "", U("a"), false},
        FilterCase{"Go", "Hub", U("Gob"), false},
        // '|' in the search matches nothing, even where the joined text has it
        FilterCase{"Chess", "Arena", U("chess|arena"), false},
        FilterCase{"Chess", "Arena", U("s|a"), false}, FilterCase{"Chess", "Arena", U("|"), false},
        FilterCase{"Chess|Pro", "Arena", U("|pro"), false},
        FilterCase{"Chess|Pro", "Arena", U("pro"), true},
        // spaces take part and are not trimmed
        FilterCase{"Chess Classic", "Arena", U("chess "), true},
        FilterCase{"Chess", "Arena", U("chess "), false},
        FilterCase{"Chess", "Arena", U(" chess"), false},
        FilterCase{"Chess", "Arena", U(" "), false},
        FilterCase{"Chess Classic", "Arena", U(" "), true},
        // only A-Z fold
        FilterCase{"École", "Arena", U("école"), false},
        FilterCase{"école", "Arena", U("École"), false},
        FilterCase{"École", "Arena", U("ÉCOLE"), true},
        FilterCase{"İstanbul", "Arena", U("i"), false},
        FilterCase{"ШАХМАТЫ", "Arena", U("шахматы"), false},
        FilterCase{"ＡＢ", "Arena", U("ａｂ"), false},
        FilterCase{"Straße", "Arena", U("STRASSE"), false},
        // a lone surrogate in the search finds the pair it is half of
        FilterCase{"\xF0\x9F\x98\x80 Party", "Arena", QString(QChar(0xD83D)), true},
        FilterCase{"Party", "Arena", QString(QChar(0xD83D)), false}));

struct TabCase {
    int tab;
    QString search;
    ListRows rows;
};

TEST(RowsForTab, EachTabDrawsFromItsSequence)
{
    // Three catalogue entries are not installed and two are. The favorites carry statuses of their
    // own, such as Badge, that differ from the catalogue's.
    const EntrySequence catalogue = {
        Entry("Chess", "Arena", false, "New"), Entry("Go", "Arena", true, "Update", true),
        Entry("Poker", "Hub", false),          Entry("Chess", "Hub", true, "Running"),
        Entry("Chess", "Arena", false, "New"), // a repeated line gives a repeated row
    };
    const EntrySequence favorites = {
        Entry("Poker", "Hub", false, "Badge"),
        Entry("Go", "Arena", true),
    };
    // Get more shows the catalogue's entries that are not installed, Installed shows its installed
    // ones, and Favorites shows every favorite whatever its installed flag. Each row takes game,
    // site and status from its own sequence. The search then narrows each tab, and a '|' in the
    // search empties any tab.
    const TabCase cases[] = {
        {kTabGetMore,
         U(""),
         {Row("Chess", "Arena", "New"), Row("Poker", "Hub"), Row("Chess", "Arena", "New")}},
        {kTabInstalled, U(""), {Row("Go", "Arena", "Update"), Row("Chess", "Hub", "Running")}},
        {kTabFavorites, kPlaceholder, {Row("Poker", "Hub", "Badge"), Row("Go", "Arena")}},
        {kTabGetMore, U("hub"), {Row("Poker", "Hub")}},
        {kTabInstalled, U("CHESS"), {Row("Chess", "Hub", "Running")}},
        {kTabFavorites, U("arena"), {Row("Go", "Arena")}},
        {kTabFavorites, U("chess"), {}},
        {kTabInstalled, U("a|h"), {}},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "tab " << c.tab << " search " << c.search.toStdString());
        const std::optional<ListRows> rows = RowsForTab(c.tab, catalogue, favorites, c.search);
        ASSERT_TRUE(rows.has_value());
        EXPECT_EQ(*rows, c.rows);
    }
    // Tab numbers other than the three known tabs give no value at all, not an empty list.
    for (int tab : {-1, 3, 42})
        EXPECT_FALSE(RowsForTab(tab, catalogue, favorites, U("")).has_value()) << tab;
}

TEST(EntriesForTab, GivesPositionsInTheTabsSequence)
{
    const EntrySequence catalogue = {Entry("Chess", "Arena"), Entry("Go", "Arena", true),
                                     Entry("Poker", "Hub")};
    const EntrySequence favorites = {Entry("Go", "Arena", true), Entry("Chess", "Arena")};
    struct Case {
        int tab;
        const EntrySequence* source;
        std::vector<int> entries;
    };
    // EntriesForTab tells which sequence a tab reads and the positions it shows from it. Go at
    // catalogue position 1 is the only installed entry, and all favorites are listed even though
    // Go is installed.
    const Case cases[] = {{kTabGetMore, &catalogue, {0, 2}},
                          {kTabInstalled, &catalogue, {1}},
                          {kTabFavorites, &favorites, {0, 1}}};
    for (const Case& c : cases) {
        const std::optional<TabEntries> shown = EntriesForTab(c.tab, catalogue, favorites, U(""));
        ASSERT_TRUE(shown.has_value()) << c.tab;
        EXPECT_EQ(shown->source, c.source) << c.tab;
        EXPECT_EQ(shown->entries, c.entries) << c.tab;
    }
    EXPECT_EQ(EntriesForTab(kTabGetMore, catalogue, favorites, U("poker"))->entries,
              std::vector<int>{2});
    EXPECT_FALSE(EntriesForTab(3, catalogue, favorites, U("")).has_value());
}

TEST(RowsForTab, EmptySequencesGiveNoRows)
{
    for (int tab : {kTabGetMore, kTabInstalled, kTabFavorites}) {
        // Empty sequences still give a value for each known tab, holding no rows.
        const std::optional<ListRows> rows = RowsForTab(tab, {}, {}, U(""));
        ASSERT_TRUE(rows.has_value()) << tab;
        EXPECT_TRUE(rows->empty()) << tab;
    }
}

TEST(ShowsOnTab, InstalledFlagDecidesBetweenGetMoreAndInstalled)
{
    const CatalogueEntry installed = Entry("a", "b", true);
    const CatalogueEntry notInstalled = Entry("a", "b", false);
    EXPECT_TRUE(ShowsOnTab(kTabGetMore, notInstalled));
    EXPECT_FALSE(ShowsOnTab(kTabGetMore, installed));
    EXPECT_TRUE(ShowsOnTab(kTabInstalled, installed));
    EXPECT_FALSE(ShowsOnTab(kTabInstalled, notInstalled));
    EXPECT_TRUE(ShowsOnTab(kTabFavorites, installed));
    EXPECT_TRUE(ShowsOnTab(kTabFavorites, notInstalled));
    // Tab 3 is not one of the three tabs, so no entry shows there.
    EXPECT_FALSE(ShowsOnTab(3, notInstalled));
}

TEST(InstalledTabButtons, FindMyQuibbitsNeedsAnEmptyIdleListAndThePlaceholder)
{
    struct Case {
        bool listEmpty;
        bool listLoading;
        QString search;
        bool offered;
    };
    // The offer needs an empty list that is not loading and a search text starting with the
    // placeholder. An empty search counts as no search, yet it does not qualify here.
    const Case cases[] = {
        {true, false, kPlaceholder, true},   {true, false, kPlaceholder + U("x"), true},
        {true, false, U(""), false}, // the box was clicked into: empty is not the placeholder
        {true, false, U("zzz"), false},      {true, true, kPlaceholder, false},
        {false, false, kPlaceholder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.listEmpty << c.listLoading << " \"" << c.search.toStdString() << '"');
        EXPECT_EQ(OffersFindMyQuibbits(c.listEmpty, c.listLoading, c.search), c.offered);
    }
}

TEST(InstalledTabButtons, UpdateAllLooksAtTheWholeCatalogue)
{
    // The offer needs both leading flags false and at least one catalogue entry with
    // updateAvailable. Either flag set, a catalogue without such an entry, or an empty catalogue
    // means no offer.
    const EntrySequence withUpdate = {Entry("a", "b", true), Entry("c", "d", true, "", true)};
    const EntrySequence withoutUpdate = {Entry("a", "b", true), Entry("c", "d", true)};
    EXPECT_TRUE(OffersUpdateAll(false, false, withUpdate));
    EXPECT_FALSE(OffersUpdateAll(false, true, withUpdate));
    EXPECT_FALSE(OffersUpdateAll(true, false, withUpdate));
    EXPECT_FALSE(OffersUpdateAll(false, false, withoutUpdate));
    EXPECT_FALSE(OffersUpdateAll(false, false, {}));
}

struct TextCase {
    QString a;
    QString b;
    int expected;
};

TEST(CompareTexts, UnsignedCodeUnitsReducedToSign)
{
    const QString a254(254, u'a');
    const QString a255(255, u'a');
    // 'Z' is 0x5A and 'a' is 0x61, so "Zoo" sorts before "apple". É at 0xC9 sorts above 'e' and
    // 'f', and the surrogate unit 0xD83D sorts below Ａ at 0xFF21. Only the first 255 units count:
    // a difference at unit 255 still decides, but 255 a's that differ only at unit 256 tie. A
    // shorter text within the limit sorts first.
    const TextCase cases[] = {
        {U(""), U(""), 0},
        {U("a"), U(""), 1},
        {U(""), U("a"), -1},
        {U("abc"), U("abc"), 0},
        {U("abc"), U("abd"), -1},
        {U("abc"), U("ab"), 1},
        {U("z"), U("a"), 1},
        {U("Zoo"), U("apple"), -1},
        {U("apple"), U("Zoo"), 1},
        {U("É"), U("e"), 1},
        {U("é"), U("f"), 1},
        // code units, not code points: a surrogate sorts below U+FF21
        {U("😀"), U("Ａ"), -1},
        {U("Ａ"), U("😀"), 1},
        // cells are read to at most 255 code units
        {a254 + u'x', a254 + u'y', -1},
        {a255 + u'x', a255 + u'y', 0},
        {a255, a255 + u'a', 0},
        {a254, a255, -1},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.a.left(8).toStdString() + " vs " + c.b.left(8).toStdString() + " (" +
                     std::to_string(c.a.size()) + "/" + std::to_string(c.b.size()) + ")");
        EXPECT_EQ(CompareTexts(c.a, c.b), c.expected);
    }
}

struct ComparatorCase {
    int column;
    bool ascending;
    ListRow a;
    ListRow b;
    int expected;
};

void PrintTo(const ComparatorCase& c, std::ostream* os)
{
    *os << "column " << c.column << (c.ascending ? " ascending " : " descending ");
    PrintTo(c.a, os);
    *os << " vs ";
    PrintTo(c.b, os);
}

class ComparatorTest : public ::testing::TestWithParam<ComparatorCase> {};

TEST_P(ComparatorTest, OrdersByItsColumnAndTheFlag)
{
    const ComparatorCase& c = GetParam();
    EXPECT_EQ(CompareByColumn(c.column, c.a, c.b, c.ascending), c.expected);
    // Each column also has a named comparator, and it must give the same sign as CompareByColumn,
    // so both are checked against one expectation.
    const auto named = c.column == kGameColumn   ? CompareByName
                       : c.column == kSiteColumn ? CompareBySite
                                                 : CompareByStatus;
    EXPECT_EQ(named(c.a, c.b, c.ascending), c.expected);
}

// The game comparator reads only the game text. Equal games tie whatever their status or site, the
// flag only flips the sign, and an empty game sorts first when ascending.
INSTANTIATE_TEST_SUITE_P(
    Name, ComparatorTest,
    ::testing::Values(ComparatorCase{0, true, Row("Zoo", "b"), Row("apple", "a"), -1},
                      ComparatorCase{0, false, Row("Zoo", "b"), Row("apple", "a"), 1},
                      ComparatorCase{0, true, Row("Go", "b", "New"), Row("Go", "a"), 0},
                      ComparatorCase{0, false, Row("Go", "b"), Row("Go", "a", "New"), 0},
                      ComparatorCase{0, true, Row("", "x"), Row("a", "a"), -1},
                      ComparatorCase{0, false, Row("", "x"), Row("a", "a"), 1}));

// Sites compare case-sensitively, so "arena" sorts after "Arena".
INSTANTIATE_TEST_SUITE_P(
    Site, ComparatorTest,
    ::testing::Values(ComparatorCase{1, true, Row("a", "Hub"), Row("z", "Arena"), 1},
                      ComparatorCase{1, false, Row("a", "Hub"), Row("z", "Arena"), -1},
                      ComparatorCase{1, true, Row("a", "Hub"), Row("z", "Hub"), 0},
                      ComparatorCase{1, true, Row("a", "arena"), Row("a", "Arena"), 1}));

// Status ignores game and site. The flag reverses the order of non-empty texts, but empty statuses
// sort last either way. With the descending flag, "Update" precedes "badge" because 'U' (0x55) is
// below 'b' (0x62).
INSTANTIATE_TEST_SUITE_P(
    Status, ComparatorTest,
    ::testing::Values(
        // ascending flag: descending text, empty last
        ComparatorCase{2, true, Row("a", "s", "New"), Row("b", "s", "Update"), 1},
        ComparatorCase{2, true, Row("a", "s", "Update"), Row("b", "s", "New"), -1},
        ComparatorCase{2, true, Row("a", "s", ""), Row("b", "s", "New"), 1},
        ComparatorCase{2, true, Row("a", "s", "New"), Row("b", "s", ""), -1},
        ComparatorCase{2, true, Row("a", "s", ""), Row("b", "s", ""), 0},
        ComparatorCase{2, true, Row("a", "s", "New"), Row("b", "t", "New"), 0},
        // descending flag: non-empty first in ascending text, then empty
        ComparatorCase{2, false, Row("a", "s", "New"), Row("b", "s", "Update"), -1},
        ComparatorCase{2, false, Row("a", "s", "Update"), Row("b", "s", "New"), 1},
        ComparatorCase{2, false, Row("a", "s", ""), Row("b", "s", "New"), 1},
        ComparatorCase{2, false, Row("a", "s", "New"), Row("b", "s", ""), -1},
        ComparatorCase{2, false, Row("a", "s", ""), Row("b", "s", ""), 0},
        ComparatorCase{2, false, Row("a", "s", "Running"), Row("b", "t", "Running"), 0},
        ComparatorCase{2, false, Row("a", "s", "Update"), Row("b", "s", "badge"), -1}));

TEST(CompareByColumn, OtherColumnsTie)
{
    // Only columns 0 to 2 order rows; -1 and 3 compare any two rows as equal.
    for (int column : {-1, 3})
        EXPECT_EQ(CompareByColumn(column, Row("a", "a", "a"), Row("b", "b", "b"), true), 0);
}

TEST(SortOrder, IsStableAndLeavesOtherColumnsAlone)
{
    const ListRows rows = {Row("b", "s"), Row("a", "s", "New"), Row("b", "t"), Row("a", "t"),
                           Row("c", "s", "New")};
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);

    // By game: a(1), a(3), b(0), b(2), c(4). The status sort with the descending flag then brings
    // New rows 1 and 4 to the front and keeps 3, 0, 2 as the game sort left them. Column 7 ties
    // every pair, so nothing moves.
    SortOrder(order, rows, kGameColumn, true);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 2, 4}));
    SortOrder(order, rows, kStatusColumn, false);
    EXPECT_EQ(order, (std::vector<int>{1, 4, 3, 0, 2}));
    SortOrder(order, rows, 7, true);
    EXPECT_EQ(order, (std::vector<int>{1, 4, 3, 0, 2}));
}

TEST(SortOrder, TiesKeepTheirOrderInLongLists)
{
    const char* statuses[] = {"", "New", "", "Update", "", "", "Badge"};
    ListRows rows;
    // Five hundred rows whose statuses repeat every seven make long runs of ties. Each
    // neighbouring pair must be in order and, when equal, in rising row index.
    for (int i = 0; i < 500; ++i)
        rows.push_back(ListRow{QString::number(i), U("s"), U(statuses[i % 7])});
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);

    for (bool ascending : {false, true}) {
        SCOPED_TRACE(ascending);
        std::vector<int> sorted = order;
        SortOrder(sorted, rows, kStatusColumn, ascending);
        for (std::size_t k = 1; k < sorted.size(); ++k) {
            const ListRow& a = rows[static_cast<std::size_t>(sorted[k - 1])];
            const ListRow& b = rows[static_cast<std::size_t>(sorted[k])];
            const int c = CompareByStatus(a, b, ascending);
            ASSERT_LE(c, 0) << k;
            if (c == 0) {
                ASSERT_LT(sorted[k - 1], sorted[k]) << k;
            }
        }
    }
}

} // namespace
