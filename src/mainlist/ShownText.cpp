#include "mainlist/ShownText.h"

QString ShownText(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype kept = limit - 1;
    // Never half of a character outside the basic plane.
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.first(kept) + QChar(0x2026);
}
