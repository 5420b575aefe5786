#pragma once

#include <QString>

namespace ticker {

// What one paint of the strip shows, and the offset the next paint starts at.
struct ScrollFrame {
    QString shown;
    qsizetype nextOffset = 0;
};

// A text that fits (all of its `fit` leading characters) stands still. A
// longer one is shown from `offset` on, followed by " ... " and itself when
// the rest is shorter than the strip, and moves one character per paint. An
// offset past the end (the text got shorter) starts again at 0.
ScrollFrame ScrollStep(const QString& text, qsizetype fit, qsizetype offset);

} // namespace ticker
