/*
 * Tests how ticker items read from the five-line records of a ticker file (start, end, duration,
 * key, text) are turned into times, judged due, and joined into the scrolling text, both by the
 * free functions and by a StatusBarTicker object. Item builds every test item through
 * ParseTickerFile, Wall gives the instant a user's clock shows, and ClockAt wraps that instant in
 * a ManualClock so the text builders see a fixed "now". All times depend on the zone the suite
 * fixes once before its first test, so Wall and the code under test read wall-clock times the same
 * way.
 */
#include "ticker/TickerSchedule.h"

#include "ids/ControlIds.h"
#include "ticker/StatusBarTicker.h"

#include <QDateTime>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using ticker::BuildTickerText;
using ticker::IsDue;
using ticker::ParseTickerFile;
using ticker::TickerItem;
using ticker::ToTime;

namespace {

// Central European time with its daylight-saving rule, so both readings of a
// wall-clock time exist whatever zone the machine is in.
class TickerScheduleTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite; tzset makes the new TZ take effect for mktime
    // here and for any local-time conversion the ticker code does.
    static void SetUpTestSuite()
    {
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
};

// A wall-clock time as the user's clock shows it.
std::time_t Wall(int year, int month, int day, int hour, int minute, int second = 0)
{
    // Zero-initialising the tm leaves the weekday and year-day fields at zero; mktime ignores them
    // on input.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime decide from the date whether summer time applies, so a July hour and a
    // January hour are both read as the clock shows them.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The record's fields are joined with line feeds and a line feed ends the last one. If parsing
// yields no item, the EXPECT fails and value(0) returns a default TickerItem, so the calling test
// keeps running.
TickerItem Item(const char* start, const char* end, int duration, const char* key = "ZENDRELMAIN",
                const char* text = "News")
{
    const QList<TickerItem> items =
        ParseTickerFile(QByteArray(start) + '\n' + end + '\n' + QByteArray::number(duration) +
                        '\n' + key + '\n' + text + '\n');
    EXPECT_EQ(items.size(), 1);
    return items.value(0);
}

platform::ManualClock ClockAt(std::time_t t)
{
    // Seconds since the epoch carry no zone, so giving them as UTC yields the same instant that
    // Wall computed in local time.
    return platform::ManualClock(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t), Qt::UTC));
}

// The one key every default Item carries; the tests pass it as the list of keys the program
// answers to.
const QByteArrayList kKeys{"ZENDRELMAIN"};

} // namespace

// File times are read as standard time all year, so 8:00 AM on 1 July is the 9:00 a summer clock
// shows. Fields out of range roll over like mktime's normalisation. For example, 2022 is not a
// leap year, so February 30 is 30 - 28 = 2 days into March, and minute 75 is 1 h 15 min past 8:00,
// giving 9:15.
TEST_F(TickerScheduleTest, ConvertsAsStandardTimeAndRollsOver)
{
    struct Case {
        const char* line;
        std::time_t wall;
    } cases[] = {
        {"1/10/2022 8:00 AM", Wall(2022, 1, 10, 8, 0)},
        {"7/1/2022 8:00 AM", Wall(2022, 7, 1, 9, 0)}, // an hour later under summer time
        {"2/30/2022 8:00", Wall(2022, 3, 2, 8, 0)},
        {"1/32/2022 8:00", Wall(2022, 2, 1, 8, 0)},
        {"13/1/2022 8:00", Wall(2023, 1, 1, 8, 0)},
        {"1/10/2022 8:75", Wall(2022, 1, 10, 9, 15)},
        {"1/10/2022 24:00", Wall(2022, 1, 11, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The line serves as both start and end with a duration of 1, so the item parses as valid
        // and only its start is checked.
        EXPECT_EQ(ToTime(Item(c.line, c.line, 1).start), c.wall);
    }
}

// Both ends of the window count as due, to the second. The fourth field is how long the ticker has
// already run: 119 of 120 seconds is still due, 120 is not. A key must equal one of the given keys
// exactly, case and blanks included, and an empty list of keys matches nothing.
TEST_F(TickerScheduleTest, DueFromStartToEndForDurationTicksAndOwnKeys)
{
    const TickerItem item = Item("1/10/2022 8:00 AM", "1/31/2022 11:59 PM", 120);
    struct Case {
        const char* name;
        std::time_t now;
        int seconds;
        QByteArrayList keys;
        bool due;
    } cases[] = {
        {"before the start", Wall(2022, 1, 10, 7, 59, 59), 0, kKeys, false},
        {"at the start", Wall(2022, 1, 10, 8, 0), 0, kKeys, true},
        {"at the end", Wall(2022, 1, 31, 23, 59), 0, kKeys, true},
        {"after the end", Wall(2022, 1, 31, 23, 59, 1), 0, kKeys, false},
        {"last tick", Wall(2022, 1, 20, 12, 0), 119, kKeys, true},
        {"duration over", Wall(2022, 1, 20, 12, 0), 120, kKeys, false},
        {"another key", Wall(2022, 1, 20, 12, 0), 0, {"ZENDRELOTHER"}, false},
        {"key in other case", Wall(2022, 1, 20, 12, 0), 0, {"zendrelmain"}, false},
        {"key prefix", Wall(2022, 1, 20, 12, 0), 0, {"ZENDRELMAI"}, false},
        {"key with a blank", Wall(2022, 1, 20, 12, 0), 0, {"ZENDRELMAIN "}, false},
        {"second key matches", Wall(2022, 1, 20, 12, 0), 0, {"X", "ZENDRELMAIN"}, true},
        {"no keys", Wall(2022, 1, 20, 12, 0), 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDue(item, c.keys, c.now, c.seconds), c.due);
    }

    // One moment inside every window below, so any refusal there comes from the item itself.
    const std::time_t inside = Wall(2022, 1, 20, 12, 0);
    // A duration of 0 or below, or a start after the end, makes the item never due.
    EXPECT_FALSE(IsDue(Item("1/10/2022 8:00", "1/31/2022 8:00", 0), kKeys, inside, 0));
    EXPECT_FALSE(IsDue(Item("1/10/2022 8:00", "1/31/2022 8:00", -3), kKeys, inside, 0));
    EXPECT_FALSE(IsDue(Item("1/31/2022 8:00", "1/10/2022 8:00", 120), kKeys, inside, 0));
}

// 12 AM reads as midnight and 12 PM as noon. Because of the standard-time reading, the July item
// from 8:00 to 10:00 AM is due from 9:00 to 11:00 on the summer wall clock, both ends included.
TEST_F(TickerScheduleTest, ReadsTwelveOClockAndSummerTimeAtTheEdges)
{
    const TickerItem morning = Item("1/10/2022 12:00 AM", "1/10/2022 12:00 PM", 10);
    const TickerItem summer = Item("7/1/2022 8:00 AM", "7/1/2022 10:00 AM", 10);
    struct Case {
        const char* name;
        // A reference member; it binds to morning and summer, which outlive the array.
        const TickerItem& item;
        std::time_t now;
        bool due;
    } cases[] = {
        {"before midnight", morning, Wall(2022, 1, 9, 23, 59, 59), false},
        {"12 AM is midnight", morning, Wall(2022, 1, 10, 0, 0), true},
        {"12 PM is noon", morning, Wall(2022, 1, 10, 12, 0), true},
        {"after noon", morning, Wall(2022, 1, 10, 12, 0, 1), false},
        {"summer wall clock at the start", summer, Wall(2022, 7, 1, 8, 0), false},
        {"summer start read as standard time", summer, Wall(2022, 7, 1, 8, 59, 59), false},
        {"an hour after the start", summer, Wall(2022, 7, 1, 9, 0), true},
        {"an hour after the end", summer, Wall(2022, 7, 1, 11, 0), true},
        {"past it", summer, Wall(2022, 7, 1, 11, 0, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDue(c.item, kKeys, c.now, 0), c.due);
    }
}

// Due texts are joined with " ... " in list order. At noon on 20 January, "Other program" has
// another key and "Ended" has passed its end. As the run time grows, "Short" (5 s) drops out at 5,
// "First" at 120, and "Last" (300 s) at 300, which leaves an empty text.
TEST_F(TickerScheduleTest, JoinsTheDueTextsInFileOrder)
{
    const QList<TickerItem> items{
        Item("1/10/2022 8:00", "1/31/2022 8:00", 120, "ZENDRELMAIN", "First"),
        Item("1/10/2022 8:00", "1/31/2022 8:00", 120, "ZENDRELOTHER", "Other program"),
        Item("1/10/2022 8:00", "1/31/2022 8:00", 5, "ZENDRELMAIN", "Short"),
        Item("1/1/2022 8:00", "1/2/2022 8:00", 120, "ZENDRELMAIN", "Ended"),
        Item("1/10/2022 8:00", "1/31/2022 8:00", 300, "ZENDRELMAIN", "Last"),
    };
    const platform::ManualClock clock = ClockAt(Wall(2022, 1, 20, 12, 0));
    struct Case {
        int seconds;
        QByteArray text;
    } cases[] = {
        {0, "First ... Short ... Last"},
        {4, "First ... Short ... Last"},
        {5, "First ... Last"},
        {120, "Last"},
        {300, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(BuildTickerText(items, c.seconds, kKeys, clock), c.text);
    }
    // One second after the end time every item here shares, so nothing is due whatever the run
    // time.
    const platform::ManualClock later = ClockAt(Wall(2022, 1, 31, 8, 0, 1));
    EXPECT_EQ(BuildTickerText(items, 0, kKeys, later), QByteArray());
}

// Init clears lastError, replaces the colour set before it, takes its control id and copies the
// keys. The member BuildTickerText reads the time from the clock pointer and appends to the buffer
// it is given instead of replacing it.
TEST_F(TickerScheduleTest, TickerCopiesItsKeysAndAppendsToTheText)
{
    ticker::StatusBarTicker tickerObject;
    tickerObject.lastError = "stale";
    tickerObject.textColour = 0;
    tickerObject.Init(QStringLiteral("http://127.0.0.1:9/tickertext/ticker.txt"), kKeys);
    EXPECT_EQ(tickerObject.controlId, ControlId::kTickerArea);
    EXPECT_EQ(tickerObject.keys, kKeys);
    EXPECT_TRUE(tickerObject.lastError.isEmpty());
    EXPECT_EQ(tickerObject.textColour, 0xFFFFFFu);
    EXPECT_EQ(tickerObject.backColour, 0x0000FFu);

    platform::ManualClock clock = ClockAt(Wall(2022, 1, 20, 12, 0));
    // The ticker keeps only a pointer, so the local clock must outlive every call below.
    tickerObject.clock = &clock;
    const QList<TickerItem> items{Item("1/10/2022 8:00", "1/31/2022 8:00", 2, "ZENDRELMAIN", "A"),
                                  Item("1/10/2022 8:00", "1/31/2022 8:00", 2, "ZENDRELMAIN", "B")};
    QByteArray text;
    tickerObject.BuildTickerText(items, 1, text);
    EXPECT_EQ(text, QByteArray("A ... B"));
    // The new run is joined to the old text with the same separator: "A ... B" + " ... " + "A ...
    // B".
    tickerObject.BuildTickerText(items, 0, text);
    EXPECT_EQ(text, QByteArray("A ... B ... A ... B"));
    // Both items last 2 seconds, so at 2 none is due and nothing, not even a separator, is
    // appended.
    tickerObject.BuildTickerText(items, 2, text);
    EXPECT_EQ(text, QByteArray("A ... B ... A ... B"));

    // Moving the clock the ticker points to puts every item past its end.
    clock.SetNow(QDateTime::fromSecsSinceEpoch(Wall(2022, 2, 1, 0, 0), Qt::UTC));
    QByteArray none;
    tickerObject.BuildTickerText(items, 0, none);
    EXPECT_TRUE(none.isEmpty());
}
