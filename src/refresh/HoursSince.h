#pragma once

#include "platform/Tick.h"

#include <QStringView>

namespace refresh {

// A calendar date as the newest-release record holds it: year - 1900, month
// 0-11, day of the month.
struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;

    friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

struct DateAge {
    int hours = 0;     // whole hours from the date until now; negative in the future
    CalendarDate date; // the date's fields after the calendar normalised them
};

// Reads a "month/day/year" text and measures it against now in local time.
// The clock time and the daylight-saving flag are those of now, so the age is
// counted in whole days of 24 hours. Fields are leading decimal integers
// (0 when absent); out-of-range fields roll over as the calendar does; a text
// without '/' is read whole for each field.
DateAge AgeOfDate(QStringView dateText, const platform::Clock& clock);

inline int HoursSince(QStringView dateText, const platform::Clock& clock)
{
    return AgeOfDate(dateText, clock).hours;
}

// A leading decimal integer: blanks, an optional sign, digits; 0 when there
// are none; saturates at the int range.
int LeadingInteger(QStringView text);

} // namespace refresh
