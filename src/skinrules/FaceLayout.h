#pragma once

#include <QRect>
#include <QSize>
#include <vector>

// Where the main window's controls sit, in pixels of the window face.
struct ControlPlace {
    int controlId;
    QRect rect;
};

// Every control of the main window that has a place of its own, including
// the hidden ones (kTickerArea, kOkButton and kCancelButton).
// The hidden kTabControl and the unused kSunkenFrame have none.
const std::vector<ControlPlace>& FaceLayout();

// The place of one control; an invalid QRect for an id without a place.
QRect ControlRect(int controlId);

// Dialog units of the 8-point dialog font to pixels: x * 6 / 4, y * 13 / 8,
// truncated.
QSize DialogUnitsToPixels(int x, int y);
// A template rectangle (x, y, width, height in dialog units) in pixels.
QRect DialogUnitsRect(int x, int y, int cx, int cy);

// The main window's client size: its template of 242 by 268 dialog units.
QSize MainWindowTemplateSize();
