#pragma once

#include <QSize>

// How the main window adapts to the screen: from the sum of the horizontal
// and vertical logical DPI (96 + 96 = 192 on a standard screen) and the size
// of the background picture.
struct ScreenScale {
    bool resize = false;          // false: keep the template size
    QSize windowSize;             // valid only when resize is set
    double listFontPoints = 12.0; // "Courier New" size of the list
    friend bool operator==(const ScreenScale&, const ScreenScale&) = default;
};

// Below 194: no resize, 12 points. Otherwise width W * 1.03 - 5 and height
// H * 1.18 - 45 with 9.6 points (194 to 241), H * 1.21 - 52 with 8 points
// (242 to 289), H * 1.39 - 122 with 6 points (290 and more); products are
// truncated toward zero.
ScreenScale ScaleForDpiSum(int dpiSum, QSize background);
