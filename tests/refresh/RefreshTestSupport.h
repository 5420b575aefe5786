#pragma once

#include "platform/Tick.h"

#include <QDateTime>
#include <QString>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace refreshtest {

// Sets TZ for the scope and restores the previous value afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            previous_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (previous_)
            ::setenv("TZ", previous_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

// A local wall-clock time in the current TZ, as seconds since the epoch.
inline std::time_t LocalTime(int year, int month, int day, int hour = 12, int minute = 0)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Held in UTC so the instant does not move when TZ changes.
inline QDateTime Instant(std::time_t t)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t), Qt::UTC);
}

// "month/day/year" of the local date `days` days before the clock's now
// (negative: after it).
inline QString DateDaysBefore(const platform::Clock& clock, int days)
{
    const std::time_t now = static_cast<std::time_t>(clock.Now().toSecsSinceEpoch());
    std::tm t{};
    localtime_r(&now, &t);
    t.tm_mday -= days;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    std::mktime(&t);
    return QStringLiteral("%1/%2/%3").arg(t.tm_mon + 1).arg(t.tm_mday).arg(t.tm_year + 1900);
}

} // namespace refreshtest
