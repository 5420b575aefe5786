/*
 * Builds the 8-point dialog font, with a sans-serif hint for substitution.
 */
#include "skin/DialogFont.h"

namespace {
constexpr int kDialogFontPoints = 8;
} // namespace

QFont DialogFont()
{
    QFont font(QStringLiteral("MS Shell Dlg"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(kDialogFontPoints);
    return font;
}
