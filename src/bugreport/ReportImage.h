#pragma once

#include <QImage>
#include <QString>

namespace bugreport {

// The report picture: the screenshot unscaled on top and below it a white box
// with a black one-pixel frame holding the report text, word-wrapped within
// the screenshot's width in a fixed monospace font. Its height is the
// screenshot's plus the text's (at most 16384 rows; the rest is cut) plus
// the two frame rows. Null when the
// screenshot is null or the text empty. Needs a QGuiApplication (fonts).
QImage ComposeReportImage(const QImage& screenshot, const QString& reportText);

// The width of the screen area captured: a 1366 pixel wide screen loses its
// six rightmost columns, any other width is captured whole.
int CaptureWidth(int screenWidth);

} // namespace bugreport
