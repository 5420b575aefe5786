#pragma once

#include "platform/Tick.h"
#include "ticker/TickerFile.h"

#include <QByteArrayList>
#include <ctime>

namespace ticker {

// The schedule's calendar time as an instant. Out-of-range fields roll over;
// the time is read as standard time even while daylight-saving time holds.
std::time_t ToTime(const TickerTime& time);

// An item is shown by a program holding its key, from its start to its end
// (both included), while fewer than `duration` one-second ticks have passed.
bool IsDue(const TickerItem& item, const QByteArrayList& keys, std::time_t now, int seconds);

// The texts of the due items in file order, joined by " ... ".
QByteArray BuildTickerText(const QList<TickerItem>& items, int seconds, const QByteArrayList& keys,
                           const platform::Clock& clock);

} // namespace ticker
