/*
 * Checks ScaleForDpiSum, which takes a sum of DPI values and a background size and gives whether
 * the window is resized, its new size and the list font's point size. A parameterized suite tries
 * sums on both sides of each edge the cases show (193/194, 241/242, 289/290), plus zero. A
 * separate test pins the truncation of the scaled products, and the last one ties a default
 * ScreenScale to the standard screen's result.
 */
#include "skinrules/ScreenScale.h"

#include <gtest/gtest.h>

namespace {

// The background size passed with every parameterized case.
const QSize kBackground(366, 438);

// One expected outcome: windowSize counts only when resize is true; points is the expected list
// font size.
struct ScaleCase {
    int dpiSum;
    bool resize;
    QSize windowSize;
    double points;
};

class ScreenScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScreenScaleTest, WindowSizeAndListFont)
{
    const ScaleCase& c = GetParam();
    const ScreenScale scale = ScaleForDpiSum(c.dpiSum, kBackground);
    EXPECT_EQ(scale.resize, c.resize);
    // Cases that do not resize leave windowSize as an empty QSize, so it is compared only when a
    // resize is expected.
    if (c.resize) {
        EXPECT_EQ(scale.windowSize, c.windowSize);
    }
    EXPECT_EQ(scale.listFontPoints, c.points);
}

// The width is always 366 * 1.03 - 5 = 371; the heights follow the three bands.
INSTANTIATE_TEST_SUITE_P(DpiSums, ScreenScaleTest,
                         ::testing::Values(ScaleCase{192, false, QSize(), 12.0},
                                           ScaleCase{193, false, QSize(), 12.0},
                                           ScaleCase{0, false, QSize(), 12.0},
                                           ScaleCase{194, true, QSize(371, 471), 9.6},
                                           ScaleCase{240, true, QSize(371, 471), 9.6},
                                           ScaleCase{241, true, QSize(371, 471), 9.6},
                                           ScaleCase{242, true, QSize(371, 477), 8.0},
                                           ScaleCase{288, true, QSize(371, 477), 8.0},
                                           ScaleCase{289, true, QSize(371, 477), 8.0},
                                           ScaleCase{290, true, QSize(371, 486), 6.0},
                                           ScaleCase{384, true, QSize(371, 486), 6.0}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                             // Names each case after its sum, e.g. "Sum242"; the names must be
                             // unique, which holds because no sum repeats.
                             return "Sum" + std::to_string(info.param.dpiSum);
                         });

TEST(ScreenScale, ProductsTruncateExactly)
{
    // 50 * 1.03 is 51.5: truncated, not rounded. 300 * 1.39 is 417, not the
    // 416.99... a binary double gives.
    EXPECT_EQ(ScaleForDpiSum(240, QSize(50, 100)).windowSize, QSize(46, 73));
    // Width 100 * 1.03 = 103, minus 5, gives 98.
    EXPECT_EQ(ScaleForDpiSum(288, QSize(100, 100)).windowSize, QSize(98, 69));
    EXPECT_EQ(ScaleForDpiSum(384, QSize(100, 300)).windowSize, QSize(98, 295));
}

TEST(ScreenScale, DefaultIsTheStandardScreen)
{
    // Needs ScreenScale's operator== and holds its default members to what sum 192 yields.
    EXPECT_EQ(ScreenScale{}, ScaleForDpiSum(192, kBackground));
}

} // namespace
