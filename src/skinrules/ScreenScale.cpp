/*
 * Derives the main window's size and the list's font size from the DPI sum and the background
 * size, using three fixed bands.
 */
#include "skinrules/ScreenScale.h"

namespace {

// Factors in hundredths, so that the products truncate exactly as written.
int Scaled(int length, int hundredths, int minus)
{
    // The 64-bit product cannot overflow before the division. For example, 500 * 118 / 100 - 45
    // gives 545.
    return static_cast<int>(static_cast<long long>(length) * hundredths / 100) - minus;
}

} // namespace

ScreenScale ScaleForDpiSum(int dpiSum, QSize background)
{
    ScreenScale scale;
    if (dpiSum < 194)
        return scale;
    scale.resize = true;
    int height = 0;
    if (dpiSum >= 290) {
        height = Scaled(background.height(), 139, 122);
        scale.listFontPoints = 6.0;
    } else if (dpiSum >= 242) {
        height = Scaled(background.height(), 121, 52);
        scale.listFontPoints = 8.0;
    } else {
        height = Scaled(background.height(), 118, 45);
        scale.listFontPoints = 9.6;
    }
    scale.windowSize = QSize(Scaled(background.width(), 103, 5), height);
    return scale;
}
