// Which quibbits run, decided over window lists made by hand, and the texts
// by which the program watches a launched quibbit.
#include "operations/RunningDetection.h"

#include "operations/QuibbitWindowTables.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using operations::FindMatchingWindow;
using operations::RunningWindows;
using operations::WindowMatch;
using platform::TopWindow;

namespace {

// Builds a top window with the flag true (Hidden sets it false) and, by default, a class name that
// no case treats specially.
TopWindow Shown(const QByteArray& title, const QByteArray& className = "quibbit ZendrelQuibbit")
{
    return {title, className, true};
}

TopWindow Hidden(const QByteArray& title)
{
    return {title, "quibbit ZendrelQuibbit", false};
}

// A case holds the windows in listed order, the texts to hold and to avoid, and the index of the
// first matching window, or nullopt for none.
struct MatchCase {
    const char* name;
    std::vector<TopWindow> windows;
    WindowMatch match;
    std::optional<std::size_t> expected;
};

// Both texts must appear in a title, in either order and even inside longer words, with nothing to
// avoid.
const WindowMatch kChessAtArena{{"Chess Quibbit", "Arena"}, {}};

// Titles and texts are compared byte by byte: stray invalid bytes around the texts do not stop a
// match, and "Caf\xe9 Quibbit" finds only the title with that single byte, not the one holding
// "\xc3\xa9". An empty text to hold is in every title, and an empty text to avoid rejects every
// title.
std::vector<MatchCase> MatchCases()
{
    // 6 characters of "Arena ", 9980 x and the 14 of " Chess Quibbit" make 10000, with the site
    // and the key at the two ends.
    const QByteArray longTitle =
        "Arena " + QByteArray(10000 - 20, 'x') + " Chess Quibbit"; // 10,000 characters
    // Matching is case-sensitive. Hidden windows, empty titles, "Default IME" windows, windows
    // whose class contains "ThumbnailClass" in that exact case, and windows of class "explorer.exe
    // explorer.exe" are skipped; these words count only in the class name, not in the title.
    return {
        {"KeyThenSite", {Shown("Chess Quibbit - Arena")}, kChessAtArena, 0},
        {"SiteThenKey", {Shown("Arena: Chess Quibbit")}, kChessAtArena, 0},
        {"BothInsideOtherText", {Shown("[2] my Chess Quibbitz at Arenas")}, kChessAtArena, 0},
        {"AnotherSite", {Shown("Chess Quibbit - Playhub")}, kChessAtArena, std::nullopt},
        {"KeyMissing", {Shown("Checkers Quibbit - Arena")}, kChessAtArena, std::nullopt},
        {"Hidden", {Hidden("Chess Quibbit - Arena")}, kChessAtArena, std::nullopt},
        {"HiddenSkippedForTheNextShown",
         {Hidden("Chess Quibbit - Arena 1"), Shown("Chess Quibbit - Arena 2")},
         kChessAtArena,
         1},
        {"ThumbnailClass",
         {Shown("Chess Quibbit - Arena", "ThumbnailClass")},
         kChessAtArena,
         std::nullopt},
        {"ThumbnailClassInsideAClassName",
         {Shown("Chess Quibbit - Arena", "taskbar TaskbarThumbnailClassX")},
         kChessAtArena,
         std::nullopt},
        {"ThumbnailClassOtherCase",
         {Shown("Chess Quibbit - Arena", "thumbnailclass")},
         kChessAtArena,
         0},
        {"ThumbnailClassInTheTitleOnly",
         {Shown("ThumbnailClass Chess Quibbit - Arena")},
         kChessAtArena,
         0},
        {"WineHelperWindowsNeverCount",
         {Shown("", "explorer.exe explorer.exe"), Shown("Default IME", "explorer.exe explorer.exe"),
          Shown("Default IME", "chess.exe chess.exe"),
          Shown("Chess Quibbit - Arena - Wine desktop", "explorer.exe explorer.exe"),
          Shown("Chess Quibbit - Arena", "chess.exe chess.exe")},
         {},
         4},
        {"WineDesktopNamedLikeTheQuibbit",
         {Shown("Chess Quibbit - Arena", "explorer.exe explorer.exe")},
         kChessAtArena,
         std::nullopt},
        {"ExplorerInTheTitleOnly", {Shown("explorer.exe Chess Quibbit - Arena")}, kChessAtArena, 0},
        {"CaseOfTheKey", {Shown("chess quibbit - Arena")}, kChessAtArena, std::nullopt},
        {"CaseOfTheSite", {Shown("Chess Quibbit - ARENA")}, kChessAtArena, std::nullopt},
        {"EmptyTitleSkippedEvenWithNothingToHold", {Shown(""), Shown("Notes")}, {}, 1},
        {"EmptyTextToHoldIsInEveryTitle", {Shown("x")}, {{""}, {}}, 0},
        {"EmptyTextToAvoidIsInEveryTitle",
         {Shown("Chess Quibbit - Arena")},
         {{"Chess Quibbit"}, {""}},
         std::nullopt},
        {"FirstOfTwoMatches",
         {Shown("Chess Quibbit - Arena B"), Shown("Chess Quibbit - Arena A")},
         kChessAtArena,
         0},
        {"FirstMatchAfterOthers",
         {Shown("Playhub"), Shown("Arena"), Shown("Chess Quibbit - Arena"),
          Shown("Chess Quibbit - Arena")},
         kChessAtArena,
         2},
        {"TextToAvoidRejectsAWindow",
         {Shown("Chess Quibbit - Arena Setup"), Shown("Chess Quibbit - Arena")},
         {{"Chess Quibbit", "Arena"}, {"Setup"}},
         1},
        {"AnyTextToAvoidRejects",
         {Shown("Chess Quibbit - Arena Setup")},
         {{"Chess Quibbit"}, {"Uninstall", "Setup"}},
         std::nullopt},
        {"LongTitle", {Shown(longTitle)}, kChessAtArena, 0},
        {"BytesThatAreNotUtf8AroundTheTexts",
         {Shown("\xff\xfe"
                "Chess Quibbit\x80 - Arena\xc3")},
         kChessAtArena,
         0},
        {"BytesThatAreNotUtf8InTheTexts",
         {Shown("Caf\xc3\xa9 Quibbit"), Shown("Caf\xe9 Quibbit")},
         {{"Caf\xe9 Quibbit"}, {}},
         1},
        {"NoWindows", {}, kChessAtArena, std::nullopt},
    };
}

class MatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTest, FindsTheFirstMatchingWindow)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(FindMatchingWindow(c.windows, c.match), c.expected);
}

// The lambda names each instance after its case, so a failure reads as, for example,
// Windows/MatchTest.FindsTheFirstMatchingWindow/Hidden.
INSTANTIATE_TEST_SUITE_P(Windows, MatchTest, ::testing::ValuesIn(MatchCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// One RunningWindows answers every query, and key and site may be given in either order. The
// hidden Sudoku window does not count, and Spades counts through its shown window even though its
// thumbnail copy is ignored.
TEST(RunningWindowsTest, OneSnapshotAnswersForManyQuibbits)
{
    const RunningWindows windows({Shown("Chess Quibbit - Arena"),
                                  Hidden("Sudoku Quibbit - Puzzleport"),
                                  Shown("Spades Quibbit - Card Hall"),
                                  Shown("Spades Quibbit - Card Hall", "ThumbnailClass")});
    EXPECT_TRUE(windows.IsQuibbitRunning("Chess Quibbit", "Arena"));
    EXPECT_TRUE(windows.IsQuibbitRunning("Arena", "Chess Quibbit"));
    EXPECT_FALSE(windows.IsQuibbitRunning("Chess Quibbit", "Playhub"));
    EXPECT_FALSE(windows.IsQuibbitRunning("Sudoku Quibbit", "Puzzleport"));
    EXPECT_TRUE(windows.IsQuibbitRunning("Spades Quibbit", "Card Hall"));
    // The snapshot keeps all four windows, hidden and thumbnail ones included; they are left out
    // only when a query is answered.
    EXPECT_EQ(windows.Windows().size(), 4u);
}

struct WatchKeyCase {
    const char* title;
    const char* key;
};

class WatchKeyTest : public ::testing::TestWithParam<WatchKeyCase> {};

// A title is kept up to and including its first "Quibbit", matched case-sensitively, or else to
// its first four characters, counted as characters rather than UTF-8 bytes; shorter titles stay
// whole. A title that begins with a table row's full title gives that row's key instead.
TEST_P(WatchKeyTest, KeyOfATitle)
{
    EXPECT_EQ(operations::WatchKeyFor(QString::fromUtf8(GetParam().title)),
              QString::fromUtf8(GetParam().key));
}

// "Chess quibbit - Arena" has no "Quibbit", so it becomes "Ches". "Ärger" gives "Ärge", though its
// first letter takes two bytes. A table title with another site, with no site, with a word before
// it or in another case falls back to the first rule.
INSTANTIATE_TEST_SUITE_P(
    Titles, WatchKeyTest,
    ::testing::Values(WatchKeyCase{"Chess Quibbit - Arena", "Chess Quibbit"},
                      WatchKeyCase{"Puzzleport: Sudoku Quibbit", "Puzzleport: Sudoku Quibbit"},
                      WatchKeyCase{"Quibbit Quibbit - Arena", "Quibbit"},
                      WatchKeyCase{"Chess Quibbits - Arena", "Chess Quibbit"},
                      WatchKeyCase{"Chess quibbit - Arena", "Ches"},
                      WatchKeyCase{"Solitaire", "Soli"}, WatchKeyCase{"Go", "Go"},
                      WatchKeyCase{"", ""},
                      WatchKeyCase{"\xc3\x9c"
                                   "ber Quibbit - Arena",
                                   "\xc3\x9c"
                                   "ber Quibbit"},
                      WatchKeyCase{"\xc3\x84rger", "\xc3\x84rge"},
                      // The table: titles that begin with a row's full title.
                      WatchKeyCase{"Dominoes Quibbit - Arena", "Domino Quibbit"},
                      WatchKeyCase{"Dominoes Quibbit - Arena Deluxe", "Domino Quibbit"},
                      WatchKeyCase{"Spider Solitaire Quibbit - Playhub", "Spider Quibbit"},
                      WatchKeyCase{"Mahjong Tiles Quibbit - Puzzleport", "Mahjong Quibbit"},
                      WatchKeyCase{"Word Search Quibbit - Puzzleport", "WordSearch Quibbit"},
                      WatchKeyCase{"Dominoes Quibbit - Playhub", "Dominoes Quibbit"},
                      WatchKeyCase{"Mahjong Tiles Quibbit", "Mahjong Tiles Quibbit"},
                      WatchKeyCase{"The Dominoes Quibbit - Arena", "The Dominoes Quibbit"},
                      WatchKeyCase{"dominoes Quibbit - Arena", "dominoes Quibbit"}));

struct AltSiteCase {
    const char* name;
    QByteArray window;
    QByteArray key;
    QByteArray site;
    bool running;
};

class AltSiteTest : public ::testing::TestWithParam<AltSiteCase> {};

TEST_P(AltSiteTest, WatchedQuibbitRunning)
{
    const AltSiteCase& c = GetParam();
    // A window titled "Zendrel" comes first in every case and never counts as the watched quibbit.
    const RunningWindows windows({Shown("Zendrel"), Shown(c.window)});
    EXPECT_EQ(operations::IsWatchedQuibbitRunning(windows, c.key, c.site), c.running);
}

// Besides its own site, a key counts at a table row's alternative site only when it equals that
// row's key exactly, the title also holds the key, and the site is the one that row lists. "Card
// Hall" serves both Hearts and Spades for Cardhall.
INSTANTIATE_TEST_SUITE_P(
    Windows, AltSiteTest,
    ::testing::Values(
        AltSiteCase{"OwnSite", "Hearts Quibbit - Cardhall", "Hearts Quibbit", "Cardhall", true},
        AltSiteCase{"AlternativeSite", "Hearts Quibbit - Card Hall", "Hearts Quibbit", "Cardhall",
                    true},
        AltSiteCase{"SecondRowOfItsSite", "Spades Quibbit - Card Hall", "Spades Quibbit",
                    "Cardhall", true},
        AltSiteCase{"LastRow", "Bingo Quibbit - PlayHub Live", "Bingo Quibbit", "Playhub", true},
        AltSiteCase{"AlternativeSiteOfAnotherKey", "Chess Quibbit - Card Hall", "Chess Quibbit",
                    "Arena", false},
        AltSiteCase{"KeyOnlyBeginsWithARowsKey", "Hearts Quibbit Deluxe - Card Hall",
                    "Hearts Quibbit Deluxe", "Cardhall", false},
        AltSiteCase{"KeyOnlyEndsWithARowsKey", "My Hearts Quibbit - Card Hall", "My Hearts Quibbit",
                    "Cardhall", false},
        AltSiteCase{"AlternativeSiteWithoutTheKey", "Card Hall lobby", "Hearts Quibbit", "Cardhall",
                    false},
        AltSiteCase{"AnotherRowsSite", "Hearts Quibbit - PlayHub Live", "Hearts Quibbit",
                    "Cardhall", false},
        AltSiteCase{"NoWindow", "Notes", "Hearts Quibbit", "Cardhall", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WatchedQuibbitTest, HiddenWindowAtTheAlternativeSiteIsNotRunning)
{
    // A hidden window is skipped at the alternative site too.
    const RunningWindows windows({Hidden("Hearts Quibbit - Card Hall")});
    EXPECT_FALSE(operations::IsWatchedQuibbitRunning(windows, "Hearts Quibbit", "Cardhall"));
}

} // namespace
