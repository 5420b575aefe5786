/*
 * Decides which schedule items are due now and joins their texts with " ... ".
 */
#include "ticker/TickerSchedule.h"

namespace ticker {

std::time_t ToTime(const TickerTime& time)
{
    std::tm fields{};
    fields.tm_sec = time.second;
    fields.tm_min = time.minute;
    fields.tm_hour = time.hour;
    fields.tm_mday = time.day;
    fields.tm_mon = time.month;
    fields.tm_year = time.year;
    // tm_isdst 0 makes mktime read the fields as local standard time.
    fields.tm_isdst = 0;
    return std::mktime(&fields);
}

bool IsDue(const TickerItem& item, const QByteArrayList& keys, std::time_t now, int seconds)
{
    // The key must match one of the ticker's keys exactly.
    if (!keys.contains(item.key))
        return false;
    // Both bounds are inclusive and compared in whole seconds.
    if (now < ToTime(item.start) || now > ToTime(item.end))
        return false;
    // duration counts ticks since the run started: with duration 5, seconds 0 to 4 are due.
    return seconds < item.duration;
}

QByteArray BuildTickerText(const QList<TickerItem>& items, int seconds, const QByteArrayList& keys,
                           const platform::Clock& clock)
{
    // Read once per call, so every item is tested against the same moment.
    const auto now = static_cast<std::time_t>(clock.Now().toSecsSinceEpoch());
    QByteArray text;
    for (const TickerItem& item : items) {
        if (!IsDue(item, keys, now, seconds))
            continue;
        if (!text.isEmpty())
            text += " ... ";
        text += item.text;
    }
    return text;
}

} // namespace ticker
