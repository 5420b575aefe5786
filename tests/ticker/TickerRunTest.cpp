// The running strip's text over its one-second ticks and scroll steps.
#include "ticker/TickerRun.h"

#include <QDateTime>
#include <gtest/gtest.h>

using ticker::StatusBarTicker;
using ticker::TickerItem;
using ticker::TickerRun;

namespace {

// Due all through 2022; the clock stands in the middle of it.
TickerItem Item(const char* text, int duration, const char* key = "ZENDRELMAIN")
{
    TickerItem item;
    item.start = {0, 0, 0, 1, 0, 122};
    item.end = {0, 59, 23, 31, 11, 122};
    item.duration = duration;
    item.key = key;
    item.text = text;
    return item;
}

class TickerRunTest : public ::testing::Test {
protected:
    TickerRunTest() { ticker_.Init(QStringLiteral("http://127.0.0.1:9/t"), {"ZENDRELMAIN"}); }
    void SetUp() override { ticker_.clock = &clock_; }

    platform::ManualClock clock_{QDateTime(QDate(2022, 6, 15), QTime(12, 0))};
    StatusBarTicker ticker_;
};

TEST_F(TickerRunTest, AnEntryIsShownAtTheStartAndForItsDurationInTicks)
{
    TickerRun run(ticker_, {Item("News", 2)});
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.Current(), QStringLiteral("News"));
    // Ticks count 0, 0, 1, 2: a duration of 2 lasts the start and two ticks.
    EXPECT_TRUE(run.OnSecond());
    EXPECT_TRUE(run.OnSecond());
    EXPECT_FALSE(run.OnSecond());
    EXPECT_TRUE(run.Current().isEmpty());
}

TEST_F(TickerRunTest, NothingDueMeansNoStrip)
{
    struct Case {
        const char* name;
        QList<TickerItem> items;
    } cases[] = {
        {"duration 0", {Item("Never", 0)}},
        {"another program's key", {Item("Other", 60, "OTHERAPP")}},
        {"no entries", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TickerRun run(ticker_, c.items);
        EXPECT_FALSE(run.Start());
        EXPECT_FALSE(run.OnSecond());
    }
}

TEST_F(TickerRunTest, ALongTextMovesOneCharacterPerPaintAndWraps)
{
    TickerRun run(ticker_, {Item("ABCDEFGH", 60)});
    ASSERT_TRUE(run.Start());
    QStringList strip;
    for (int paint = 0; paint < 10; ++paint)
        strip.append(run.NextFrame(5).left(5));
    EXPECT_EQ(strip.join(u'|'), QStringLiteral("ABCDE|BCDEF|CDEFG|DEFGH|EFGH |FGH .|GH ..|"
                                               "H ...|ABCDE|BCDEF"));
    EXPECT_EQ(run.Offset(), 2);
}

TEST_F(TickerRunTest, TwoEntriesThenTheShorterExpiresWhileScrolledPastTheRest)
{
    TickerRun run(ticker_, {Item("First", 10), Item("A much longer second text", 1)});
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.Current(), QStringLiteral("First ... A much longer second text"));
    for (int paint = 0; paint < 20; ++paint)
        run.NextFrame(8);
    EXPECT_EQ(run.Offset(), 20);
    ASSERT_TRUE(run.OnSecond()); // tick 0
    ASSERT_TRUE(run.OnSecond()); // tick 1: the second entry is gone
    EXPECT_EQ(run.Current(), QStringLiteral("First"));
    // "First" fits: it stands still whatever the old offset was.
    EXPECT_EQ(run.NextFrame(8), QStringLiteral("First"));
    // Too narrow for it: scrolling starts again from the first character.
    EXPECT_EQ(run.NextFrame(3), QStringLiteral("First"));
    EXPECT_EQ(run.NextFrame(3), QStringLiteral("irst"));
}

// Skipping steps lands where as many steps would: through the wrap, past the
// end of a text that got shorter, and standing still where the text fits.
TEST_F(TickerRunTest, SkippedStepsLandWhereTakenStepsWould)
{
    struct Case {
        const char* name;
        qsizetype fit;
        int stepsBefore;
        qsizetype steps;
    } cases[] = {
        {"a few", 5, 0, 3}, {"through the wrap", 5, 2, 9}, {"many rounds", 5, 1, 100},
        {"none", 5, 3, 0},  {"a text that fits", 8, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TickerRun taken(ticker_, {Item("ABCDEFGH", 60)});
        TickerRun skipped(ticker_, {Item("ABCDEFGH", 60)});
        ASSERT_TRUE(taken.Start() && skipped.Start());
        for (int step = 0; step < c.stepsBefore; ++step) {
            taken.NextFrame(c.fit);
            skipped.NextFrame(c.fit);
        }
        for (qsizetype step = 0; step < c.steps; ++step)
            taken.NextFrame(c.fit);
        skipped.Skip(c.fit, c.steps);
        EXPECT_EQ(skipped.Offset(), taken.Offset());
        EXPECT_EQ(skipped.Frame(c.fit), taken.Frame(c.fit)) << "the last step's text";
        EXPECT_EQ(skipped.NextFrame(c.fit), taken.NextFrame(c.fit));
    }
}

TEST_F(TickerRunTest, SkippingPastTheEndOfATextThatGotShorterStartsItAgain)
{
    TickerRun run(ticker_, {Item("First", 10), Item("A much longer second text", 1)});
    ASSERT_TRUE(run.Start());
    run.Skip(8, 20);
    ASSERT_TRUE(run.OnSecond()); // tick 0
    ASSERT_TRUE(run.OnSecond()); // tick 1: only "First" is left
    run.Skip(3, 2);
    EXPECT_EQ(run.Frame(3), QStringLiteral("irst"));
    EXPECT_EQ(run.NextFrame(3), QStringLiteral("rst"));
}

// A strip that changed width shows the last step's place laid out anew.
TEST_F(TickerRunTest, TheLastFrameIsLaidOutAgainForANewWidth)
{
    TickerRun run(ticker_, {Item("ABCDEFGH", 60)});
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.Frame(5), QStringLiteral("ABCDEFGH")) << "before any step";
    for (int step = 0; step < 6; ++step)
        run.NextFrame(5);
    EXPECT_EQ(run.Frame(5), QStringLiteral("FGH ... ABCDEFGH"));
    EXPECT_EQ(run.Frame(2), QStringLiteral("FGH")) << "narrower: its own rest is enough";
    EXPECT_EQ(run.Frame(8), QStringLiteral("ABCDEFGH")) << "wide enough: it stands still";
    EXPECT_EQ(run.Offset(), 6) << "the next step is unchanged";
}

TEST_F(TickerRunTest, AnEntryThatEndsWhileShownLeavesTheStrip)
{
    TickerItem ending = Item("Last minutes", 3600);
    ending.end = {0, 1, 12, 15, 5, 122}; // 12:01 on the clock's day
    TickerRun run(ticker_, {ending, Item("Stays", 3600)});
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.Current(), QStringLiteral("Last minutes ... Stays"));
    clock_.SetNow(QDateTime(QDate(2022, 6, 15), QTime(12, 2)));
    ASSERT_TRUE(run.OnSecond());
    EXPECT_EQ(run.Current(), QStringLiteral("Stays"));
}

} // namespace
