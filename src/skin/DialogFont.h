#pragma once

#include <QFont>

// The font the dialog templates are laid out for, and in whose base units
// their dialog units are measured: 8-point "MS Shell Dlg". Fontconfig
// substitutes a sans-serif face for it.
QFont DialogFont();
