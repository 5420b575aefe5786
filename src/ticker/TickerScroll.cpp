/*
 * Cuts the text one paint shows on the scrolling strip and advances the offset by one character,
 * going back to 0 at the text's end.
 */
#include "ticker/TickerScroll.h"

namespace ticker {

ScrollFrame ScrollStep(const QString& text, qsizetype fit, qsizetype offset)
{
    if (fit >= text.size())
        return {text, offset};
    if (offset > text.size())
        offset = 0;
    QString tail = text.sliced(offset);
    if (tail.size() < fit)
        tail += QStringLiteral(" ... ") + text;
    ++offset;
    if (offset >= text.size())
        offset = 0;
    return {tail, offset};
}

} // namespace ticker
