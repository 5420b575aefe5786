#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace ticker {

// A local calendar time as the schedule gives it, read as standard time.
struct TickerTime {
    int second = 0;
    int minute = 0;
    int hour = 0;
    int day = 0;
    int month = 0; // 0-11
    int year = 0;  // year - 1900

    friend bool operator==(const TickerTime&, const TickerTime&) = default;
};

struct TickerItem {
    TickerTime start;
    TickerTime end;
    int duration = 0; // one-second ticks after the ticker started
    QByteArray key;
    QByteArray text;

    friend bool operator==(const TickerItem&, const TickerItem&) = default;
};

// Reads the schedule: groups of five non-empty lines (start, end, duration,
// key, text). The text ends at its first zero byte; a date line without a
// blank or '-' ends the reading; an incomplete group is dropped.
QList<TickerItem> ParseTickerFile(QByteArrayView text);

} // namespace ticker
