/*
 * Tests ScrollStep, which takes a text, the number of characters that fit the strip and a start
 * offset, and returns the frame to draw and the offset for the next step. Text that fits is shown
 * whole and keeps its offset. Longer text is shown from the offset; once the rest is shorter than
 * the strip, " ... " and the whole text follow it so the strip stays filled. The offset then comes
 * back to 0.
 */
#include "ticker/TickerScroll.h"

#include <QStringList>
#include <gtest/gtest.h>

using ticker::ScrollFrame;
using ticker::ScrollStep;

// The ten-character text is shown in full at offset 0 and only moves one step. An offset past the
// end of the text, as after the text got shorter, starts again from 0. A strip that fits nothing
// still scrolls.
TEST(TickerScrollTest, ShowsTheTextFromTheOffsetAndWrapsAfterASeparator)
{
    const QString ten = QStringLiteral("ABCDEFGHIJ");
    struct Case {
        const char* name;
        QString text;
        qsizetype fit;
        qsizetype offset;
        QString shown;
        qsizetype next;
    } cases[] = {
        {"fits exactly: stands still", QStringLiteral("Hello"), 5, 3, QStringLiteral("Hello"), 3},
        {"room to spare", QStringLiteral("Hello"), 9, 0, QStringLiteral("Hello"), 0},
        {"empty text", QString(), 0, 4, QString(), 4},
        {"first step", ten, 4, 0, ten, 1},
        {"rest still fills the strip", ten, 4, 6, QStringLiteral("GHIJ"), 7},
        {"rest shorter than the strip", ten, 4, 7, QStringLiteral("HIJ ... ABCDEFGHIJ"), 8},
        {"last character", ten, 4, 9, QStringLiteral("J ... ABCDEFGHIJ"), 0},
        {"offset at the end", ten, 4, 10, QStringLiteral(" ... ABCDEFGHIJ"), 0},
        {"text got shorter than the offset", ten, 4, 11, ten, 1},
        {"nothing fits", QStringLiteral("AB"), 0, 0, QStringLiteral("AB"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScrollFrame frame = ScrollStep(c.text, c.fit, c.offset);
        EXPECT_EQ(frame.shown, c.shown);
        EXPECT_EQ(frame.nextOffset, c.next);
    }
}

TEST(TickerScrollTest, MovesOneCharacterPerStepAndComesRound)
{
    const QString text = QStringLiteral("ABCDEFGHIJ");
    QStringList strip;
    qsizetype offset = 0;
    // Twelve steps over a ten-character text: offsets 0 to 9, then the step at 9 returns 0, so
    // steps 10 and 11 show the start again. left(4) is the part the four-character strip shows.
    for (int step = 0; step < 12; ++step) {
        const ScrollFrame frame = ScrollStep(text, 4, offset);
        strip.append(frame.shown.left(4));
        offset = frame.nextOffset;
    }
    const QStringList expected{
        QStringLiteral("ABCD"), QStringLiteral("BCDE"), QStringLiteral("CDEF"),
        QStringLiteral("DEFG"), QStringLiteral("EFGH"), QStringLiteral("FGHI"),
        QStringLiteral("GHIJ"), QStringLiteral("HIJ "), QStringLiteral("IJ ."),
        QStringLiteral("J .."), QStringLiteral("ABCD"), QStringLiteral("BCDE"),
    };
    EXPECT_EQ(strip, expected);
}
