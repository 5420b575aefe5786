#include "refresh/HoursSince.h"

#include "RefreshTestSupport.h"

#include <QDate>
#include <climits>
#include <gtest/gtest.h>

using refresh::AgeOfDate;
using refresh::CalendarDate;
using refresh::HoursSince;
using refresh::LeadingInteger;
using namespace refreshtest;

TEST(LeadingIntegerTest, ReadsTheLeadingDecimalNumber)
{
    struct Case {
        const char16_t* text;
        int value;
    } cases[] = {
        {u"42", 42},
        {u"  42", 42},
        {u"\t\n\v\f\r7", 7},
        {u"+5", 5},
        {u"-5", -5},
        {u"12abc", 12},
        {u"0012", 12},
        {u"", 0},
        {u"abc", 0},
        {u"-", 0},
        {u"- 5", 0},
        {u"\u00a05", 0}, // only ASCII blanks are skipped
        {u"\uff15", 0},  // a full-width digit is no digit
        {u"99999999999999999999", INT_MAX},
        {u"-99999999999999999999", INT_MIN},
        {u"2147483647", INT_MAX},
        {u"-2147483648", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(LeadingInteger(QString::fromUtf16(c.text)), c.value);
    }
}

TEST(HoursSinceTest, CountsWholeDaysInLocalTime)
{
    ScopedTimeZone utc("UTC");
    const platform::ManualClock clock(Instant(LocalTime(2023, 6, 15, 12, 34)));
    const QDate today(2023, 6, 15);
    struct Case {
        const char16_t* text;
        QDate date; // the calendar day the text stands for
    } cases[] = {
        {u"6/15/2023", today},
        {u"6/14/2023", QDate(2023, 6, 14)},
        {u"6/16/2023", QDate(2023, 6, 16)},
        {u"5/16/2023", QDate(2023, 5, 16)},
        {u"06/05/2022", QDate(2022, 6, 5)},
        {u" 6/ 14/ 2023", QDate(2023, 6, 14)},
        {u"+6/+14/+2023", QDate(2023, 6, 14)},
        {u"6x/14y/2023z", QDate(2023, 6, 14)},
        // Fields out of range roll over as the calendar does.
        {u"13/1/2022", QDate(2023, 1, 1)},
        {u"6/0/2023", QDate(2023, 5, 31)},
        {u"2/30/2023", QDate(2023, 3, 2)},
        {u"0/15/2023", QDate(2022, 12, 15)},
        // The day comes after the first '/', the year after the last.
        {u"6/14/7/2023", QDate(2023, 6, 14)},
        // Without '/', the whole text is every field.
        {u"2023", QDate(2023, 1, 1).addMonths(2022).addDays(2022)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(HoursSince(QString::fromUtf16(c.text), clock), c.date.daysTo(today) * 24);
    }
}

TEST(HoursSinceTest, UnreadableFieldsReadAsZero)
{
    ScopedTimeZone utc("UTC");
    const platform::ManualClock clock(Instant(LocalTime(2023, 6, 15)));
    const int zeros = HoursSince(u"0/0/0", clock);
    EXPECT_GT(zeros, 0);
    EXPECT_EQ(HoursSince(u"", clock), zeros);
    EXPECT_EQ(HoursSince(u"abc", clock), zeros);
    EXPECT_EQ(HoursSince(u"x/y/z", clock), zeros);
}

TEST(HoursSinceTest, SaturatesFarOutsideTheIntRange)
{
    ScopedTimeZone utc("UTC");
    const platform::ManualClock clock(Instant(LocalTime(2023, 6, 15)));
    EXPECT_EQ(HoursSince(u"1/1/99999999999", clock), INT_MIN);
    EXPECT_EQ(HoursSince(u"1/1/-99999999999", clock), INT_MAX);
}

TEST(HoursSinceTest, GivesTheNormalisedCalendarFields)
{
    ScopedTimeZone utc("UTC");
    const platform::ManualClock clock(Instant(LocalTime(2023, 6, 15)));
    struct Case {
        const char16_t* text;
        CalendarDate date;
    } cases[] = {
        {u"5/20/2022", {122, 4, 20}},
        {u"13/1/2022", {123, 0, 1}},
        {u"2/30/2024", {124, 2, 1}},
        {u"1/0/2024", {123, 11, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const CalendarDate got = AgeOfDate(QString::fromUtf16(c.text), clock).date;
        EXPECT_EQ(got.year, c.date.year);
        EXPECT_EQ(got.month, c.date.month);
        EXPECT_EQ(got.day, c.date.day);
    }
}

// The clock time and daylight-saving flag of now are kept, so a span across a
// DST change still counts whole days of 24 hours although one hour more or
// less has really passed.
TEST(HoursSinceTest, KeepsNowsDaylightSavingFlagAcrossAChange)
{
    ScopedTimeZone berlin("Europe/Berlin");
    struct Case {
        std::time_t now;
        const char16_t* text;
        std::time_t then; // the same clock time on the date
        int hours;
    } cases[] = {
        // Spring forward on 31 March 2024.
        {LocalTime(2024, 4, 2), u"3/26/2024", LocalTime(2024, 3, 26), 168},
        {LocalTime(2024, 4, 1), u"3/30/2024", LocalTime(2024, 3, 30), 48},
        // Fall back on 27 October 2024.
        {LocalTime(2024, 10, 28), u"10/21/2024", LocalTime(2024, 10, 21), 168},
        // A future date across the change.
        {LocalTime(2024, 3, 30), u"4/1/2024", LocalTime(2024, 4, 1), -48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        // The zone must really be in force, or this case proves nothing.
        ASSERT_NE((c.now - c.then) % (24 * 3600), 0) << "no tzdata for Europe/Berlin";
        const platform::ManualClock clock(Instant(c.now));
        EXPECT_EQ(HoursSince(QString::fromUtf16(c.text), clock), c.hours);
    }
}

TEST(HoursSinceTest, UsesTheLocalDateOfNow)
{
    const std::time_t instant = 1700000000; // 14 Nov 2023 22:13 UTC, 23:13 in Berlin
    const platform::ManualClock clock(Instant(instant));
    {
        ScopedTimeZone utc("UTC");
        EXPECT_EQ(HoursSince(u"11/14/2023", clock), 0);
    }
    {
        ScopedTimeZone tokyo("Asia/Tokyo"); // already 15 November there
        EXPECT_EQ(HoursSince(u"11/14/2023", clock), 24);
    }
}
