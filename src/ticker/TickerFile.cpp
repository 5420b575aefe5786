/*
 * Parses the ticker schedule text into items. ParseTickerFile splits the text into lines, skips
 * empty ones, and takes the rest in groups of five: two date lines read through one DateReader,
 * whose fields carry over from line to line, then a duration, a key and the text. Numbers are read
 * by a scanf-like integer scan that clamps to int, and times come out in the tm conventions of
 * TickerTime.
 */
#include "ticker/TickerFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace ticker {

namespace {

bool IsSpace(char c)
{
    // The C-locale isspace set: space plus tab, newline, vertical tab, form feed and carriage
    // return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsSeparator(char c)
{
    // The characters that may separate the date from the time on a date line.
    return c == ' ' || c == '\t' || c == '-';
}

int ClampToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// A scanf "%d": blanks, an optional sign, at least one digit. On failure
// `value` and `pos` stay as they were.
bool ScanInt(QByteArrayView line, qsizetype& pos, int& value)
{
    qsizetype i = pos;
    while (i < line.size() && IsSpace(line[i]))
        ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
        negative = line[i] == '-';
        ++i;
    }
    const qsizetype digits = i;
    std::int64_t number = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        number = std::min<std::int64_t>(number * 10 + (line[i] - '0'), std::int64_t{INT_MAX} + 1);
    if (i == digits)
        return false;
    // Larger magnitudes clamp: "99999999999" gives INT_MAX and "-99999999999" gives INT_MIN.
    value = ClampToInt(negative ? -number : number);
    pos = i;
    return true;
}

bool ScanChar(QByteArrayView line, qsizetype& pos, char c)
{
    if (pos >= line.size() || line[pos] != c)
        return false;
    ++pos;
    return true;
}

// What the date lines read so far: a field that a line does not give keeps
// the value of the line before.
struct DateReader {
    int month = 0;
    int day = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;

    bool Read(QByteArrayView line, TickerTime& time)
    {
        qsizetype timeStart = 0;
        // timeStart first passes the date part, then the run of separators. A line with no
        // separator at all is rejected.
        while (timeStart < line.size() && !IsSeparator(line[timeStart]))
            ++timeStart;
        if (timeStart == line.size())
            return false;
        while (timeStart < line.size() && IsSeparator(line[timeStart]))
            ++timeStart;

        qsizetype pos = 0;
        (void)(ScanInt(line, pos, month) && ScanChar(line, pos, '/') && ScanInt(line, pos, day) &&
               ScanChar(line, pos, '/') && ScanInt(line, pos, year));
        // The time is scanned from after the separators, whatever happened in the date scan.
        pos = timeStart;
        (void)(ScanInt(line, pos, hour) && ScanChar(line, pos, ':') && ScanInt(line, pos, minute));

        // timeStart > 0: a separator stands before it.
        const qsizetype m = line.sliced(timeStart).indexOf('M');
        const char marker = m >= 0 ? line[timeStart + m - 1] : '\0';
        // 12 PM stays 12 and 12 AM becomes 0. Hours outside 1 to 12 are kept as given.
        if (marker == 'P' && hour >= 1 && hour <= 11)
            hour += 12;
        else if (marker == 'A' && hour == 12)
            hour = 0;

        time.second = 0;
        time.minute = minute;
        time.hour = hour;
        time.day = day;
        // Converts to tm offsets, so month 3 becomes 2 and year 2024 becomes 124. The 64-bit step
        // keeps INT_MIN minus one from overflowing.
        time.month = ClampToInt(std::int64_t{month} - 1);
        time.year = ClampToInt(std::int64_t{year} - 1900);
        return true;
    }
};

int LeadingInteger(QByteArrayView line)
{
    qsizetype pos = 0;
    int value = 0;
    // A line without a leading integer gives 0.
    ScanInt(line, pos, value);
    return value;
}

} // namespace

QList<TickerItem> ParseTickerFile(QByteArrayView text)
{
    // Everything from the first zero byte on is ignored.
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text = text.first(zero);

    QList<TickerItem> items;
    TickerItem item;
    DateReader dates;
    int lineInGroup = 0;
    qsizetype begin = 0;
    while (begin < text.size()) {
        qsizetype end = begin;
        // Lines end at either \n or \r, so a \r\n pair yields an empty line, which the check below
        // skips.
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        const QByteArrayView line = text.sliced(begin, end - begin);
        begin = end + 1;
        if (line.isEmpty())
            continue;
        switch (lineInGroup) {
        case 0:
        case 1:
            // A bad date line ends parsing and returns the groups completed so far, discarding the
            // partial item.
            if (!dates.Read(line, lineInGroup == 0 ? item.start : item.end))
                return items;
            break;
        case 2:
            // A non-numeric duration reads as 0, which makes the item never due.
            item.duration = LeadingInteger(line);
            break;
        case 3:
            item.key = line.toByteArray();
            break;
        // The fifth line completes the item. Resetting item and lineInGroup starts the next group,
        // while dates keeps its fields for the next date line.
        default:
            item.text = line.toByteArray();
            items.append(item);
            item = TickerItem{};
            lineInGroup = 0;
            continue;
        }
        ++lineInGroup;
    }
    return items;
}

} // namespace ticker
