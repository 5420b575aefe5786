#pragma once

#include "ticker/TickerFile.h"

#include <QByteArray>

// A schedule entry of the main ticker key, due all year, showing `text` for
// `duration` seconds.
inline ticker::TickerItem DueTickerItem(const QByteArray& text, int duration)
{
    ticker::TickerItem item;
    item.start = {0, 0, 0, 1, 0, 122};
    item.end = {0, 59, 23, 31, 11, 122};
    item.duration = duration;
    item.key = "ZENDRELMAIN";
    item.text = text;
    return item;
}
