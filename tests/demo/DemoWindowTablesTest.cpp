/*
 * Models within the test how a running quibbit is matched to a window title. A key is cut from the
 * catalogue title, optionally replaced through the watch-key table, and one or more sites are
 * tried, optionally extended through the alternate-site table. With that model the tests check
 * that every demo window is recognised, that exactly the listed titles need each table, and that
 * no watch takes another quibbit's window. They then check the program's own copies of both tables
 * row by row, and that the program's `WatchKeyFor` and `IsWatchedQuibbitRunning` give the same
 * matches.
 */
#include "DemoTables.h"
#include "operations/QuibbitWindowTables.h"
#include "operations/RunningDetection.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

// The main program finds a running quibbit by a key and a site that its
// window title must both contain. These tests hold the demo windows and the
// two tables of exceptions together.
namespace {

using demo::DemoQuibbit;

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::string_view DefaultKey(std::string_view title)
{
    constexpr std::string_view word = "Quibbit";
    const auto at = title.find(word);
    // The key runs up to and including "Quibbit", e.g. "Chess Quibbit - S" gives "Chess Quibbit".
    // A title without the word gives its first four characters, or the whole title if it is
    // shorter.
    return at == std::string_view::npos ? title.substr(0, 4) : title.substr(0, at + word.size());
}

std::string_view TableKey(std::string_view title)
{
    std::string_view key = DefaultKey(title);
    // Every row is scanned, so when several full titles prefix the title, the last one wins.
    for (const demo::WatchKeyRow& row : demo::kWatchKeyRows) {
        if (title.starts_with(row.fullTitle))
            key = row.watchKey;
    }
    return key;
}

bool Shows(std::string_view window, std::string_view key, std::string_view site)
{
    // Both parts may sit anywhere in the window title, in any order.
    return Contains(window, key) && Contains(window, site);
}

// Whether the watch of quibbit `q` recognises `window`, with the tables in use.
bool Recognises(const DemoQuibbit& q, std::string_view window, bool keyTable, bool siteTable)
{
    const std::string_view key = keyTable ? TableKey(q.title) : DefaultKey(q.title);
    if (Shows(window, key, q.site))
        return true;
    if (siteTable) {
        // An alternate site applies only to a row whose watch key equals the key in use, so it
        // depends on the key-table lookup above.
        for (const demo::AltSiteRow& row : demo::kAltSiteRows) {
            if (row.watchKey == key && Shows(window, key, row.site))
                return true;
        }
    }
    return false;
}

} // namespace

TEST(DemoWindowTables, EachWindowIsRecognisedAndFourNeedEachTable)
{
    std::vector<std::string_view> needKeyTable;
    std::vector<std::string_view> needSiteTable;
    for (const DemoQuibbit& q : demo::kDemoQuibbits) {
        SCOPED_TRACE(std::string(q.windowTitle));
        EXPECT_TRUE(Recognises(q, q.windowTitle, true, true));
        EXPECT_FALSE(Contains(q.windowTitle, "ThumbnailClass"));
        // A title needs the key table when the default key fails with the quibbit's own site but
        // the table key succeeds.
        if (!Recognises(q, q.windowTitle, false, false) &&
            Recognises(q, q.windowTitle, true, false))
            needKeyTable.push_back(q.title);
        // A title needs the site table when the table key fails with the own site and only an
        // alternate site makes it match.
        if (!Recognises(q, q.windowTitle, true, false) && Recognises(q, q.windowTitle, true, true))
            needSiteTable.push_back(q.title);
    }
    std::vector<std::string_view> keyRowTitles;
    for (const demo::WatchKeyRow& row : demo::kWatchKeyRows)
        keyRowTitles.push_back(row.fullTitle);
    std::sort(needKeyTable.begin(), needKeyTable.end());
    std::sort(keyRowTitles.begin(), keyRowTitles.end());
    // The titles needing the key table must be exactly the table's full titles, so no row is
    // missing and none is unused.
    EXPECT_EQ(needKeyTable, keyRowTitles);
    std::vector<std::string_view> siteKeys;
    for (std::string_view title : needSiteTable)
        siteKeys.push_back(TableKey(title));
    std::vector<std::string_view> siteRowKeys;
    for (const demo::AltSiteRow& row : demo::kAltSiteRows)
        siteRowKeys.push_back(row.watchKey);
    std::sort(siteKeys.begin(), siteKeys.end());
    std::sort(siteRowKeys.begin(), siteRowKeys.end());
    EXPECT_EQ(siteKeys, siteRowKeys);
}

TEST(DemoWindowTables, NoWatchRecognisesAnotherQuibbitsWindow)
{
    for (const DemoQuibbit& watched : demo::kDemoQuibbits) {
        for (const DemoQuibbit& shown : demo::kDemoQuibbits) {
            // Comparing addresses skips only the same row, even if two rows were to hold equal
            // text.
            if (&watched == &shown)
                continue;
            EXPECT_FALSE(Recognises(watched, shown.windowTitle, true, true))
                << watched.title << " takes the window " << shown.windowTitle;
        }
    }
}

// The program keeps its own copy of the two tables: src/ does not build on tools/.
TEST(DemoWindowTables, ProgramTablesEqualTheDemoTables)
{
    // Sizes are asserted first so the indexing below stays within both tables.
    ASSERT_EQ(operations::kWatchKeyRows.size(), demo::kWatchKeyRows.size());
    for (std::size_t i = 0; i < demo::kWatchKeyRows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string_view(operations::kWatchKeyRows[i].fullTitle),
                  demo::kWatchKeyRows[i].fullTitle);
        EXPECT_EQ(std::string_view(operations::kWatchKeyRows[i].watchKey),
                  demo::kWatchKeyRows[i].watchKey);
    }
    ASSERT_EQ(operations::kAltSiteRows.size(), demo::kAltSiteRows.size());
    for (std::size_t i = 0; i < demo::kAltSiteRows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string_view(operations::kAltSiteRows[i].watchKey),
                  demo::kAltSiteRows[i].watchKey);
        EXPECT_EQ(std::string_view(operations::kAltSiteRows[i].site), demo::kAltSiteRows[i].site);
    }
}

TEST(DemoWindowTables, ProgramsWatchRecognisesEachDemoWindowAndNoOther)
{
    const auto bytes = [](std::string_view text) {
        // Uses the view's size, so the bytes do not depend on the text being null-terminated.
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    };
    for (const DemoQuibbit& watched : demo::kDemoQuibbits) {
        const QByteArray key =
            operations::WatchKeyFor(QString::fromUtf8(bytes(watched.title))).toUtf8();
        for (const DemoQuibbit& shown : demo::kDemoQuibbits) {
            const operations::RunningWindows windows(
                {{bytes(shown.windowTitle), bytes(demo::kWindowClass), true}});
            // The program must report the quibbit running exactly when the single window shown
            // belongs to the watched quibbit.
            EXPECT_EQ(operations::IsWatchedQuibbitRunning(windows, key, bytes(watched.site)),
                      &watched == &shown)
                << watched.title << " watching the window " << shown.windowTitle;
        }
    }
}
