#pragma once

#include "ids/TimerIds.h"

#include <QByteArray>
#include <initializer_list>

namespace testsupport {

// One item of ZENDREL_PERIODS: a timer under its id (a TimerId), or a named wait such as
// "stall", with its period in milliseconds.
struct Period {
    Period(int timerId, int periodMs)
        : key(QByteArray::number(timerId))
        , ms(periodMs)
    {
    }
    Period(const char* name, int periodMs)
        : key(name)
        , ms(periodMs)
    {
    }
    QByteArray key;
    int ms;
};

// A ZENDREL_PERIODS value with the items in the order given, e.g.
// Periods({{"stall", 600}, {TimerId::kInstallTimeoutTimer, 1500}}).
inline QByteArray Periods(std::initializer_list<Period> items)
{
    QByteArray value;
    for (const Period& item : items) {
        if (!value.isEmpty())
            value += ',';
        value += item.key + '=' + QByteArray::number(item.ms);
    }
    return value;
}

} // namespace testsupport
