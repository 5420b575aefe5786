/*
 * Checks ComposeReportImage, which puts a screenshot on top and a black-framed box of text on
 * white below it, and also checks CaptureWidth. The tests inspect pixels directly. The screenshot
 * rows must come through unchanged, the frame must edge the box, and the ink must sit at the box's
 * top left. The box height is probed through line counts, wrapping at narrow widths and a cap on
 * very long text. A null image or empty text must give a null result.
 */
#include "bugreport/ReportImage.h"

#include <QGuiApplication>
#include <QPainter>
#include <gtest/gtest.h>

using namespace bugreport;

namespace {

class ReportImageTest : public testing::Test {
protected:
    // Fonts need a running QGuiApplication; one for the whole program.
    static void SetUpTestSuite()
    {
        // argc and argv are static because QGuiApplication keeps references to them for as long as
        // it lives.
        static int argc = 1;
        static char name[] = "bugreport_image_test";
        static char* argv[] = {name, nullptr};
        // An application is created only when none exists yet, so a process that already has one
        // reuses it.
        if (!QGuiApplication::instance())
            app_ = new QGuiApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete app_;
        // Resetting to null lets a later SetUpTestSuite create a fresh application.
        app_ = nullptr;
    }

    // A screenshot whose every pixel differs from its neighbours, so a shift,
    // scaling or overdraw by one pixel shows.
    static QImage Screenshot(int width, int height)
    {
        QImage shot(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                shot.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 13) & 0xff, (x + y) & 0xff));
        }
        return shot;
    }

    // Counts pixels whose grey level is below 128, with area's right and bottom edges included as
    // QRect defines them.
    static int DarkPixels(const QImage& image, const QRect& area)
    {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
        return dark;
    }

    static inline QGuiApplication* app_ = nullptr;
};

TEST_F(ReportImageTest, ScreenshotOnTopFramedTextBelow)
{
    const QImage shot = Screenshot(320, 200);
    const QImage report = ComposeReportImage(shot, QStringLiteral("Application k: Zendrel\nHello"));
    ASSERT_FALSE(report.isNull());
    ASSERT_EQ(report.width(), 320);
    // More than 220 rows means the box below the 200 screenshot rows holds two lines of text plus
    // the frame.
    ASSERT_GT(report.height(), 200 + 2 * 10) << "two lines of text and the frame";
    const int bottom = report.height() - 1;

    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(report.pixel(x, y), shot.pixel(x, y)) << x << "," << y;
    }
    for (int x = 0; x < 320; ++x) {
        EXPECT_EQ(report.pixel(x, 200), qRgb(0, 0, 0)) << "top frame at " << x;
        EXPECT_EQ(report.pixel(x, bottom), qRgb(0, 0, 0)) << "bottom frame at " << x;
    }
    for (int y = 200; y <= bottom; ++y) {
        EXPECT_EQ(report.pixel(0, y), qRgb(0, 0, 0)) << "left frame at " << y;
        EXPECT_EQ(report.pixel(319, y), qRgb(0, 0, 0)) << "right frame at " << y;
    }
    // The text sits at the top left of the box; the right part of the box stays white.
    const QRect inside(1, 201, 318, bottom - 201);
    // Inside the frame, the left 200 columns must hold more than 20 dark pixels of text, while
    // columns 250 to 318 carry no ink. The white pixel at (300,205) shows that the box background
    // is white.
    EXPECT_GT(DarkPixels(report, QRect(1, 201, 200, inside.height())), 20);
    EXPECT_EQ(DarkPixels(report, QRect(250, 201, 69, inside.height())), 0);
    EXPECT_EQ(report.pixel(300, 205), qRgb(255, 255, 255));
}

TEST_F(ReportImageTest, HeightGrowsWithTheText)
{
    const QImage shot = Screenshot(200, 50);
    const int one = ComposeReportImage(shot, QStringLiteral("one line")).height();
    const int ten =
        ComposeReportImage(shot, QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10")).height();
    EXPECT_GT(one, 50 + 2);
    // Subtracting the 50 screenshot rows and 2 frame rows leaves the box's text height. Ten lines
    // must take at least nine times the height of one line, which allows for spacing differences.
    EXPECT_GE(ten - 50 - 2, 9 * (one - 50 - 2)) << "ten lines are at least nine times one";

    // Words that do not fit the width wrap onto more lines: narrower is taller.
    const QString words =
        QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa");
    const int wide = ComposeReportImage(Screenshot(1000, 50), words).height();
    const int narrow = ComposeReportImage(Screenshot(100, 50), words).height();
    // At 1000 pixels wide all ten words fit on one line, so the height matches the single-line
    // text.
    EXPECT_EQ(wide, one) << "one line either way at full width";
    EXPECT_GT(narrow, wide);
}

TEST_F(ReportImageTest, EndlessLinesAreCutAtTheHeightLimit)
{
    // 40000 newlines would need far more rows than allowed. The expected height is 50 screenshot
    // rows, plus a text box capped at 16384 rows, plus 2 frame rows.
    const QImage report = ComposeReportImage(Screenshot(200, 50), QString(40000, u'\n') + u'x');
    ASSERT_FALSE(report.isNull());
    EXPECT_EQ(report.height(), 50 + 16384 + 2);
    EXPECT_EQ(report.pixel(0, report.height() - 1), qRgb(0, 0, 0)) << "the frame is closed";
}

TEST_F(ReportImageTest, WrappedTextStaysInsideTheFrame)
{
    const QImage report = ComposeReportImage(Screenshot(120, 10),
                                             QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg"));
    ASSERT_FALSE(report.isNull());
    // The last text row above the bottom frame carries ink: the box was sized to
    // the wrapped text, not to one line.
    int lastInk = -1;
    // Scans the rows between the 10 screenshot rows and the bottom frame, inside the side frames,
    // and remembers the lowest row with ink.
    for (int y = 11; y < report.height() - 1; ++y) {
        if (DarkPixels(report, QRect(1, y, 118, 1)) > 0)
            lastInk = y;
    }
    // Ink below row 31 means text deeper than two 10-pixel lines was drawn, so the box grew with
    // the wrapping.
    EXPECT_GT(lastInk, 11 + 2 * 10) << "at least three lines drawn";
}

TEST_F(ReportImageTest, NothingToComposeGivesNull)
{
    EXPECT_TRUE(ComposeReportImage(QImage(), QStringLiteral("text")).isNull());
    EXPECT_TRUE(ComposeReportImage(Screenshot(10, 10), QString()).isNull());
}

TEST(CaptureWidthTest, Only1366Shrinks)
{
    // Only a width of exactly 1366 becomes 1360; its neighbours 1365 and 1367, and zero, pass
    // through unchanged.
    EXPECT_EQ(CaptureWidth(1366), 1360);
    for (const int width : {0, 1, 1024, 1360, 1365, 1367, 1920, 3840})
        EXPECT_EQ(CaptureWidth(width), width);
}

} // namespace
