/*
 * Tests ParseTickerFile on in-memory text: each group of five non-empty lines (start, end,
 * duration, key, text) becomes a TickerItem. Dates fill a TickerTime in struct tm style, with
 * month 0-11 and year minus 1900. The tests cover line endings and empty lines, the parsing of
 * date and time lines, fields carried over from an earlier date line, the stop at a bad date line,
 * and very large or binary input. Group builds a valid group with replaceable lines, and Texts
 * reduces the result to the text lines for comparison.
 */
#include "ticker/TickerFile.h"

#include <QByteArrayList>
#include <climits>
#include <gtest/gtest.h>

using ticker::ParseTickerFile;
using ticker::TickerItem;
using ticker::TickerTime;

namespace {

const QByteArray kEndLine = "1/31/2022 11:59 PM";

// Each line ends in '\n', the last included; with the defaults Group("1/10/2022 8:00") makes a
// valid group whose text is "News".
QByteArray Group(const QByteArray& start, const QByteArray& end = kEndLine,
                 const QByteArray& duration = "120", const QByteArray& key = "ZENDRELMAIN",
                 const QByteArray& text = "News")
{
    return QByteArrayList{start, end, duration, key, text}.join('\n') + '\n';
}

// second, minute, hour, day, month 0-11, year - 1900
TickerTime Time(int minute, int hour, int day, int month, int year)
{
    // The seconds are always 0: Time(0, 8, 10, 0, 122) is 8:00 on January 10, 2022.
    return {0, minute, hour, day, month, year};
}

QByteArrayList Texts(const QList<TickerItem>& items)
{
    QByteArrayList texts;
    for (const TickerItem& item : items)
        texts.append(item.text);
    return texts;
}

} // namespace

TEST(TickerFileTest, ReadsAGroupIntoAnItem)
{
    const QList<TickerItem> items = ParseTickerFile(
        "1/10/2022 8:00 AM\n1/31/2022 11:59 PM\n120\nZENDRELMAIN\nNew quibbits this week!\n");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].start, Time(0, 8, 10, 0, 122));
    EXPECT_EQ(items[0].end, Time(59, 23, 31, 0, 122));
    EXPECT_EQ(items[0].duration, 120);
    EXPECT_EQ(items[0].key, QByteArray("ZENDRELMAIN"));
    EXPECT_EQ(items[0].text, QByteArray("New quibbits this week!"));
}

TEST(TickerFileTest, ReadsDateAndTimeLines)
{
    struct Case {
        const char* line;
        TickerTime time;
    } cases[] = {
        {"1/10/2022 8:00 AM", Time(0, 8, 10, 0, 122)},
        {"1/10/2022 8:00", Time(0, 8, 10, 0, 122)},
        {"1/10/2022 8:00PM", Time(0, 20, 10, 0, 122)},
        {"1/10/2022 11:59 PM", Time(59, 23, 10, 0, 122)},
        {"1/10/2022 1:05 PM", Time(5, 13, 10, 0, 122)},
        {"1/10/2022 12:00 AM", Time(0, 0, 10, 0, 122)},
        {"1/10/2022 12:30 AM", Time(30, 0, 10, 0, 122)},
        {"1/10/2022 12:30 PM", Time(30, 12, 10, 0, 122)},
        {"1/10/2022 0:15 PM", Time(15, 0, 10, 0, 122)},
        {"1/10/2022 13:00 PM", Time(0, 13, 10, 0, 122)},
        {"1/10/2022 8:00 pm", Time(0, 8, 10, 0, 122)},   // only "PM" in capitals
        {"1/10/2022 8:00 P.M.", Time(0, 8, 10, 0, 122)}, // "P" must stand right before "M"
        {"1/10/2022 8:00 MPM", Time(0, 8, 10, 0, 122)},  // only the first "M" counts
        {"1/10/2022-8:00 PM", Time(0, 20, 10, 0, 122)},
        {"1/10/2022 - -8:00", Time(0, 8, 10, 0, 122)},
        {"1/10/2022\t8:00", Time(0, 8, 10, 0, 122)},
        {"12/31/1999 23:59", Time(59, 23, 31, 11, 99)},
        {"2/30/2022 25:75", Time(75, 25, 30, 1, 122)}, // rolled over when converted
        {"1/10/2022  8: 07", Time(7, 8, 10, 0, 122)},
        // The time starts after the first run of blanks and dashes.
        {"1/ 10/ 2022 8:07", Time(0, 10, 10, 0, 122)},
        {" 1/10/2022 8:07", Time(0, 1, 10, 0, 122)},
        {"1/10/2022 8", Time(0, 8, 10, 0, 122)},
        {"1/10 8:00", Time(0, 8, 10, 0, -1900)},
        {"today 8:00 PM", Time(0, 20, 0, -1, -1900)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each line is parsed as the start of a group of its own.
        const QList<TickerItem> items = ParseTickerFile(Group(c.line));
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].start, c.time);
    }
}

TEST(TickerFileTest, FieldsALineLacksKeepThoseOfTheDateLineBefore)
{
    // Carrying over crosses groups. "x 7:xx" keeps March 4, 2021 and minute 30 and reads hour 7.
    // "5 8" then reads month 5 (stored as 4) and hour 8 and keeps the rest. "6/7/2023 - PM" keeps
    // hour 8 and adds 12 for PM, giving 20:30.
    const QList<TickerItem> items =
        ParseTickerFile(Group("3/4/2021 9:30 PM", "x 7:xx") + Group("5 8", "6/7/2023 - PM"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].start, Time(30, 21, 4, 2, 121));
    EXPECT_EQ(items[0].end, Time(30, 7, 4, 2, 121));
    EXPECT_EQ(items[1].start, Time(30, 8, 4, 4, 121));
    EXPECT_EQ(items[1].end, Time(30, 20, 7, 5, 123));
}

TEST(TickerFileTest, ReadsDurationKeyAndTextLines)
{
    struct Case {
        QByteArray duration;
        int value;
    } cases[] = {
        {"120", 120}, {"  42 seconds", 42},     {"+7", 7}, {"-5", -5}, {"abc", 0},
        {"- 5", 0},   {"99999999999", INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration.toStdString());
        const QList<TickerItem> items =
            ParseTickerFile(Group("1/10/2022 8:00", kEndLine, c.duration));
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].duration, c.value);
    }

    // Key and text are kept byte for byte, with blanks, a tab and any high byte left as they are.
    const QByteArray key = " ZENDRELMAIN ";
    const QByteArray text = "  Caf\xe9 - 50% off\t";
    const QList<TickerItem> items =
        ParseTickerFile(Group("1/10/2022 8:00", kEndLine, "1", key, text));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].key, key);
    EXPECT_EQ(items[0].text, text);
}

TEST(TickerFileTest, GroupsFiveNonEmptyLines)
{
    const QByteArray a = Group("1/10/2022 8:00", kEndLine, "120", "K", "A");
    const QByteArray b = Group("1/11/2022 8:00", kEndLine, "120", "K", "B");
    struct Case {
        const char* name;
        QByteArray text;
        QByteArrayList texts;
    } cases[] = {
        {"empty", "", {}},
        {"two groups", a + b, {"A", "B"}},
        {"no final line end", a + b.chopped(1), {"A", "B"}},
        {"CR LF", QByteArray(a + b).replace("\n", "\r\n"), {"A", "B"}},
        {"CR", QByteArray(a + b).replace('\n', '\r'), {"A", "B"}},
        {"empty lines",
         "\n\r\n" + QByteArray(a).replace("\n", "\n\n\r\r") + "\r\n\n" + b,
         {"A", "B"}},
        {"incomplete last group", a + "1/11/2022 8:00\n1/31/2022 8:00\n5\nK\n", {"A"}},
        {"zero byte ends the text", a + b.left(20) + '\0' + b.mid(20), {"A"}},
        {"zero byte inside a text", a.chopped(1) + QByteArray("X\0Y\n", 4) + b, {"AX"}},
        {"one line of markup", "<html><body>Not Found</body></html>\n", {}},
        {"six lines", a + "extra\n", {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Texts(ParseTickerFile(c.text)), c.texts);
    }
}

TEST(TickerFileTest, DateLineWithoutBlankOrDashEndsTheReading)
{
    const QByteArray a = Group("1/10/2022 8:00", kEndLine, "120", "K", "A");
    const QByteArray c = Group("1/12/2022 8:00", kEndLine, "120", "K", "C");
    struct Case {
        const char* name;
        QByteArray text;
        QByteArrayList texts;
    } cases[] = {
        {"bad start line", a + Group("1/11/2022_8:00") + c, {"A"}},
        {"bad end line", a + Group("1/11/2022 8:00", "1/31/2022") + c, {"A"}},
        {"bad first line", Group("1/10/2022") + a, {}},
        {"blank at the very end still counts",
         a + Group("1/11/2022 ", kEndLine, "1", "K", "B"),
         {"A", "B"}},
    };
    for (const Case& x : cases) {
        SCOPED_TRACE(x.name);
        EXPECT_EQ(Texts(ParseTickerFile(x.text)), x.texts);
    }
}

TEST(TickerFileTest, HostileSchedulesAreReadWithoutHarm)
{
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 131 + 7) % 256);
    QByteArray manyGroups;
    for (int i = 0; i < 100000; ++i)
        manyGroups += Group("1/10/2022 8:00 AM");
    const QByteArray longText(1 << 20, 'x');
    struct Case {
        const char* name;
        QByteArray text;
        qsizetype items;
    } cases[] = {
        {"binary", binary, 0},
        {"100,000 groups", manyGroups, 100000},
        {"a text line of 1 MB",
         Group("1/10/2022 8:00 AM", kEndLine, "120", "ZENDRELMAIN", longText), 1},
        {"a date line of 1 MB", QByteArray(1 << 20, '1') + " 8:00\n" + Group("1/10/2022 8:00 AM"),
         1},
        {"a duration beyond int", Group("1/10/2022 8:00 AM", kEndLine, "99999999999999999999"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseTickerFile(c.text).size(), c.items);
    }
    // The 1 MB text comes back in full.
    EXPECT_EQ(ParseTickerFile(cases[2].text).value(0).text.size(), longText.size());
}
