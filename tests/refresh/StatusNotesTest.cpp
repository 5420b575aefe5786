/*
 * Tests the routine that turns an entry's raw notes, release date, prior status and
 * installed/update flags into its shown status, display notes and update notes. It also returns
 * whether the entry is copied to favorites. A table of Case rows drives one parameterised test. A
 * second fixture checks how the same call records the newest release in a shared NewestRelease
 * across several entries, and a last test pins MarkerText's extraction rule. Every date is built
 * relative to a fixed ManualClock through DateDaysBefore, so the outcome does not depend on the
 * real date.
 */
#include "refresh/StatusNotes.h"

#include "RefreshTestSupport.h"

#include <gtest/gtest.h>
#include <optional>

using refresh::DeriveStatusAndNotes;
using refresh::MarkerText;
using refresh::NewestRelease;
using namespace refreshtest;

namespace {

// Every field after name has a default, so each row in kCases sets only what differs. Designated
// initializers must follow declaration order, so rows list fields in the order declared here.
struct Case {
    const char* name;
    const char16_t* notes;
    // A value of 6 with the fixture clock turns "{D}" into "{6/9/2023}", the braces included.
    std::optional<int> badgeDaysBefore = std::nullopt; // replaces "{D}" in the notes
    std::optional<int> releaseDaysBefore = std::nullopt;
    const char16_t* statusBefore = u"";
    bool updateAvailable = false;
    bool installed = false;
    // Expected:
    const char16_t* status = u"";
    const char16_t* displayNotes = u"";
    const char16_t* updateNotes = u"";
    bool copyToFavorites = false;
};

// The clock is fixed at 09:30 local on 15 June 2023, so "days before" values map to known calendar
// dates.
class StatusNotesTest : public ::testing::TestWithParam<Case> {
protected:
    platform::ManualClock clock{Instant(LocalTime(2023, 6, 15, 9, 30))};
};

// Builds one entry from the row, runs DeriveStatusAndNotes once, and compares every output field
// with the row's expectations.
TEST_P(StatusNotesTest, DerivesStatusAndDisplayNotes)
{
    const Case& c = GetParam();
    CatalogueEntry e;
    e.gameName = QStringLiteral("Chess");
    e.site = QStringLiteral("Arena");
    e.notes = QString::fromUtf16(c.notes);
    // The marker text keeps its braces, so the replacement wraps the date back in them.
    if (c.badgeDaysBefore)
        e.notes.replace(QStringLiteral("{D}"),
                        u'{' + DateDaysBefore(clock, *c.badgeDaysBefore) + u'}');
    if (c.releaseDaysBefore)
        e.releaseDate = DateDaysBefore(clock, *c.releaseDaysBefore);
    e.status = QString::fromUtf16(c.statusBefore);
    e.updateAvailable = c.updateAvailable;
    e.installed = c.installed;
    NewestRelease newest;

    // The return value is the favorites-copy decision that the row's copyToFavorites predicts.
    const bool copy = DeriveStatusAndNotes(e, newest, clock);

    const QString status = QString::fromUtf16(c.status);
    EXPECT_EQ(e.status, status);
    // The checksum step sets "Update" without touching baseStatus.
    EXPECT_EQ(e.baseStatus, status == u"Update" ? QString() : status);
    EXPECT_EQ(e.notes, QString::fromUtf16(c.displayNotes));
    EXPECT_EQ(e.updateNotes, QString::fromUtf16(c.updateNotes));
    EXPECT_EQ(copy, c.copyToFavorites);
    // The routine must leave the updateAvailable and installed flags exactly as given.
    EXPECT_EQ(e.updateAvailable, c.updateAvailable);
    EXPECT_EQ(e.installed, c.installed);
}

// The groups cover plain descriptions, badges, release age, custom STATUS markers and
// checksum-found updates. Dated badges count from 0 to 6 days old and lapse at 7 days or in the
// future. A release counts as New under 30 days old and also when its date is in the future.
const Case kCases[] = {
    // Description only.
    {.name = "GenWithColon", .notes = u"GEN:A fine quibbit:", .displayNotes = u"A fine quibbit"},
    {.name = "GenInsideText", .notes = u"intro GEN:Desc: tail", .displayNotes = u"Desc"},
    {.name = "GenWithoutColon", .notes = u"GEN:A fine quibbit"},
    {.name = "GenAtTheEnd", .notes = u"GEN:"},
    {.name = "NoMarker", .notes = u"Just a line of text"},
    {.name = "Empty", .notes = u""},
    // Badges; "{D}" stands for a date that many days before now.
    {.name = "BadgeAndGen",
     .notes = u"BADGE:Gold:GEN:Desc:",
     .status = u"Badge",
     .displayNotes = u"BADGE: Gold\r\n\r\nNOTE: Desc",
     .copyToFavorites = true},
    {.name = "BadgeOnly",
     .notes = u"BADGE:Gold:",
     .status = u"Badge",
     .displayNotes = u"BADGE: Gold",
     .copyToFavorites = true},
    {.name = "BadgeWithoutColon",
     .notes = u"BADGE:Gold",
     .status = u"Badge",
     .displayNotes = u"BADGE: ",
     .copyToFavorites = true},
    {.name = "GenBeforeBadge",
     .notes = u"GEN:Desc:BADGE:Gold:",
     .status = u"Badge",
     .displayNotes = u"BADGE: Gold\r\n\r\nNOTE: Desc",
     .copyToFavorites = true},
    {.name = "DatedBadgeToday",
     .notes = u"BADGE:{D}Fresh:GEN:Desc:",
     .badgeDaysBefore = 0,
     .status = u"Badge",
     .displayNotes = u"BADGE: Fresh\r\n\r\nNOTE: Desc",
     .copyToFavorites = true},
    {.name = "DatedBadgeSixDaysOld",
     .notes = u"BADGE:{D}Fresh:GEN:Desc:",
     .badgeDaysBefore = 6,
     .status = u"Badge",
     .displayNotes = u"BADGE: Fresh\r\n\r\nNOTE: Desc",
     .copyToFavorites = true},
    {.name = "DatedBadgeSevenDaysOld",
     .notes = u"BADGE:{D}Fresh:GEN:Desc:",
     .badgeDaysBefore = 7,
     .displayNotes = u"Desc"},
    {.name = "DatedBadgeTomorrow",
     .notes = u"BADGE:{D}Fresh:GEN:Desc:",
     .badgeDaysBefore = -1,
     .displayNotes = u"Desc"},
    {.name = "DatedBadgeWithoutBrace",
     .notes = u"BADGE:{6/15/2023 Fresh:GEN:Desc:",
     .displayNotes = u"Desc"},
    {.name = "PlainBadgeBesideOldDatedBadge",
     .notes = u"BADGE:Gold: BADGE:{D}Old:GEN:Desc:",
     .badgeDaysBefore = 9,
     .displayNotes = u"Desc"},
    // Release dates.
    {.name = "Released29DaysAgo",
     .notes = u"GEN:Desc:",
     .releaseDaysBefore = 29,
     .status = u"New",
     .displayNotes = u"Desc",
     .copyToFavorites = true},
    {.name = "Released30DaysAgo",
     .notes = u"GEN:Desc:",
     .releaseDaysBefore = 30,
     .displayNotes = u"Desc",
     .copyToFavorites = true},
    {.name = "ReleasedInTheFuture",
     .notes = u"GEN:Desc:",
     .releaseDaysBefore = -3,
     .status = u"New",
     .displayNotes = u"Desc",
     .copyToFavorites = true},
    {.name = "NewWithoutGen",
     .notes = u"Plain",
     .releaseDaysBefore = 1,
     .status = u"New",
     .copyToFavorites = true},
    {.name = "NewInstalled",
     .notes = u"GEN:Desc:",
     .releaseDaysBefore = 1,
     .installed = true,
     .status = u"New",
     .displayNotes = u"Desc",
     .copyToFavorites = true},
    // Custom status.
    {.name = "StatusWithAt",
     .notes = u"STATUS:Beta@Try it:",
     .status = u"Beta",
     .displayNotes = u"Try it",
     .copyToFavorites = true},
    {.name = "StatusWithAtAndGen",
     .notes = u"STATUS:Beta@Try it now:GEN:Desc:",
     .status = u"Beta",
     .displayNotes = u"Try it now\r\n\r\nNOTE: Desc",
     .copyToFavorites = true},
    {.name = "StatusShortTextAndGen",
     .notes = u"STATUS:Beta@Hi:GEN:Desc:",
     .status = u"Beta",
     .displayNotes = u"HiNOTE: Desc",
     .copyToFavorites = true},
    {.name = "StatusWithoutAt",
     .notes = u"Notes STATUS:Beta:",
     .displayNotes = u"Notes STATUS",
     .copyToFavorites = true},
    {.name = "StatusAtLast", .notes = u"STATUS:Beta@", .status = u"Beta", .copyToFavorites = true},
    {.name = "StatusEmptyPieces", .notes = u"STATUS:@:", .copyToFavorites = true},
    {.name = "StatusOnOldRelease",
     .notes = u"STATUS:Beta@Try it:",
     .releaseDaysBefore = 30,
     .status = u"Beta",
     .displayNotes = u"Try it",
     .copyToFavorites = true},
    {.name = "StatusOnNewEntry",
     .notes = u"STATUS:Beta@Try it:GEN:Desc:",
     .releaseDaysBefore = 2,
     .status = u"New",
     .displayNotes = u"Desc",
     .copyToFavorites = true},
    {.name = "StatusUnderBadge",
     .notes = u"BADGE:Gold:STATUS:Beta@Try:",
     .status = u"Badge",
     .displayNotes = u"BADGE: Gold",
     .copyToFavorites = true},
    // Updates found by the checksum step.
    {.name = "UpdateWithGen",
     .notes = u"UPDATE:Faster:GEN:Desc:",
     .statusBefore = u"Update",
     .updateAvailable = true,
     .installed = true,
     .status = u"Update",
     .displayNotes = u"Desc",
     .updateNotes = u"Faster"},
    {.name = "UpdateWithoutGen",
     .notes = u"UPDATE:Faster:",
     .statusBefore = u"Update",
     .updateAvailable = true,
     .installed = true,
     .status = u"Update",
     .updateNotes = u"Faster"},
    {.name = "UpdateWithoutUpdateMarker",
     .notes = u"GEN:Desc:",
     .statusBefore = u"Update",
     .updateAvailable = true,
     .installed = true,
     .status = u"Update"},
    {.name = "UpdateOnRecentRelease",
     .notes = u"GEN:Desc:",
     .releaseDaysBefore = 2,
     .statusBefore = u"Update",
     .updateAvailable = true,
     .installed = true,
     .status = u"Update"},
    {.name = "UpdateAndStatusMarker",
     .notes = u"STATUS:Beta@Try:",
     .statusBefore = u"Update",
     .updateAvailable = true,
     .installed = true,
     .status = u"Update"},
    {.name = "UpdateUnderBadge",
     .notes = u"BADGE:Gold:UPDATE:Faster:GEN:Desc:",
     .statusBefore = u"Update",
     .updateAvailable = true,
     .installed = true,
     .status = u"Badge",
     .displayNotes = u"BADGE: Gold\r\n\r\nNOTE: Desc",
     .updateNotes = u"Faster",
     .copyToFavorites = true},
    {.name = "UpdateMarkerWithoutUpdate",
     .notes = u"BADGE:Gold:UPDATE:Faster:",
     .installed = true,
     .status = u"Badge",
     .displayNotes = u"BADGE: Gold",
     .copyToFavorites = true},
};

// Each row's name becomes the test-name suffix, so names must stay unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Notes, StatusNotesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Uses its own clock, fixed at 18:00 local on 15 June 2023, separate from the table fixture's
// clock.
class NewestReleaseTest : public ::testing::Test {
protected:
    // Putting daysBefore into gameName keeps the entries from different calls distinct.
    CatalogueEntry Released(int daysBefore, bool installed = false) const
    {
        CatalogueEntry e;
        e.gameName = QStringLiteral("Game%1").arg(daysBefore);
        e.site = QStringLiteral("Site");
        e.releaseDate = DateDaysBefore(clock, daysBefore);
        e.installed = installed;
        return e;
    }
    // The record form of a date that many days before now.
    refresh::CalendarDate DateOf(int daysBefore) const
    {
        // Gets the expected record through AgeOfDate, the same parser the code under test uses. A
        // later assertion separately pins one absolute value.
        return refresh::AgeOfDate(DateDaysBefore(clock, daysBefore), clock).date;
    }
    platform::ManualClock clock{Instant(LocalTime(2023, 6, 15, 18, 0))};
};

TEST_F(NewestReleaseTest, ANewQuibbitNotInstalledRaisesTheStoredDate)
{
    NewestRelease newest;
    CatalogueEntry e = Released(3);
    DeriveStatusAndNotes(e, newest, clock);
    EXPECT_TRUE(newest.hasNewRelease);
    EXPECT_EQ(newest.Date(), DateOf(3));
    // Three days before 15 June 2023 is 12 June 2023. That gives year 123 (counted from 1900),
    // month 5 (June, counted from 0) and day 12.
    EXPECT_EQ(newest.Date(), (refresh::CalendarDate{123, 5, 12}));
}

TEST_F(NewestReleaseTest, InstalledOrOldQuibbitsLeaveItAlone)
{
    // An installed quibbit released 3 days ago and an uninstalled one released 30 days ago must
    // both leave NewestRelease equal to a default one.
    for (const auto& [daysBefore, installed] : {std::pair{3, true}, std::pair{30, false}}) {
        SCOPED_TRACE(daysBefore);
        NewestRelease newest;
        CatalogueEntry e = Released(daysBefore, installed);
        DeriveStatusAndNotes(e, newest, clock);
        EXPECT_EQ(newest, NewestRelease());
    }
}

TEST_F(NewestReleaseTest, TheStoredDateOnlyMovesForward)
{
    // Feeds releases from 5 and 2 days ago in both orders. Either way the stored date ends at the
    // more recent one, 2 days ago.
    const std::pair<int, int> orders[] = {{5, 2}, {2, 5}};
    for (const auto& [first, second] : orders) {
        SCOPED_TRACE(first);
        NewestRelease newest;
        CatalogueEntry a = Released(first);
        CatalogueEntry b = Released(second);
        DeriveStatusAndNotes(a, newest, clock);
        DeriveStatusAndNotes(b, newest, clock);
        EXPECT_TRUE(newest.hasNewRelease);
        EXPECT_EQ(newest.Date(), DateOf(2));
    }

    // A stored date later than the entry's (by day, month or year) stays put.
    const refresh::CalendarDate entryDate = DateOf(2);
    // Candidates are the next day, the first of the next month, 1 January of the next year (month
    // 0), and the same date. The same date is included because only a strictly later entry date
    // moves the stored value.
    const refresh::CalendarDate later[] = {{entryDate.year, entryDate.month, entryDate.day + 1},
                                           {entryDate.year, entryDate.month + 1, 1},
                                           {entryDate.year + 1, 0, 1},
                                           entryDate};
    for (const refresh::CalendarDate& stored : later) {
        // Packs the date into one number for the trace. For example, 13 June 2023 gives 123*10000
        // + 5*100 + 13 = 1230513.
        SCOPED_TRACE(stored.year * 10000 + stored.month * 100 + stored.day);
        NewestRelease newest;
        newest.newYear = stored.year;
        newest.newMonth = stored.month;
        newest.newDay = stored.day;
        CatalogueEntry e = Released(2);
        DeriveStatusAndNotes(e, newest, clock);
        // The entry still shows "New" even though the stored newest date is not raised.
        EXPECT_EQ(e.status, u"New");
        EXPECT_FALSE(newest.hasNewRelease);
        EXPECT_EQ(newest.Date(), stored);
    }
}

// A day past the month's end rolls over. "6/31/2023" becomes 1 July 2023, stored as {123, 6, 1}.
// Although that date is after now, it still counts as a new release.
TEST_F(NewestReleaseTest, StoresTheNormalisedDate)
{
    NewestRelease newest;
    CatalogueEntry e = Released(0);
    e.releaseDate = QStringLiteral("6/31/2023"); // 1 July
    DeriveStatusAndNotes(e, newest, clock);
    EXPECT_EQ(newest.Date(), (refresh::CalendarDate{123, 6, 1}));
}

// MarkerText finds the first occurrence of the marker and returns the text up to the next colon.
// It returns an empty QString when no colon follows or nothing lies between the marker and that
// colon.
TEST(MarkerTextTest, TakesTheFirstMarkerUpToTheNextColon)
{
    // The second "GEN:" is ignored because only the first match counts. The trailing "UPDATE:" has
    // no closing colon after it, so it yields an empty result.
    const QString notes = QStringLiteral("a GEN:one: GEN:two: UPDATE:");
    EXPECT_EQ(MarkerText(notes, u"GEN:"), u"one");
    EXPECT_EQ(MarkerText(notes, u"UPDATE:"), QString());
    EXPECT_EQ(MarkerText(notes, u"BADGE:"), QString());
    // The two colons are adjacent, so the text between them is empty and an empty QString comes
    // back.
    EXPECT_EQ(MarkerText(QStringLiteral("GEN::"), u"GEN:"), QString());
}

} // namespace
