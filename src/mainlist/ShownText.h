#pragma once

#include <QString>

// Texts from the catalogue may be megabytes long, and laying out such a text
// would hold the window for seconds: a control shows at most a limit of
// characters, the last one "…" when the text is longer. The entry keeps the
// whole text.
inline constexpr qsizetype kCellTextLimit = 256;  // a list cell
inline constexpr qsizetype kInfoTextLimit = 4096; // the info box

QString ShownText(const QString& text, qsizetype limit);
