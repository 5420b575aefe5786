#include "refresh/HoursSince.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <tuple>

namespace refresh {

namespace {

bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

int ClampToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

int LeadingInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > std::int64_t{INT_MAX} + 1)
            break;
    }
    return ClampToInt(negative ? -value : value);
}

namespace {

// mktime consults the time-zone file on every call, and a scan asks about
// the same few dates for thousands of entries within one second: the
// answers are kept for the second they were computed in.
class LocalTimeMemo {
public:
    std::tm NowFields(std::time_t now)
    {
        // The zone the program is told to use may change meanwhile.
        const char* zone = std::getenv("TZ");
        const std::string zoneNow = zone ? zone : "\n(unset)";
        if (now != now_ || zoneNow != zone_) {
            now_ = now;
            zone_ = zoneNow;
            localtime_r(&now, &nowFields_);
            made_.clear();
        }
        return nowFields_;
    }
    // mktime over `fields`, which it normalises as mktime does.
    std::time_t Make(std::tm& fields)
    {
        const std::tuple key(fields.tm_year, fields.tm_mon, fields.tm_mday);
        if (const auto it = made_.find(key); it != made_.end()) {
            fields = it->second.second;
            return it->second.first;
        }
        if (made_.size() > 4096)
            made_.clear();
        const std::time_t then = std::mktime(&fields);
        made_.emplace(key, std::pair(then, fields));
        return then;
    }

private:
    std::time_t now_ = -1;
    std::string zone_;
    std::tm nowFields_{};
    std::map<std::tuple<int, int, int>, std::pair<std::time_t, std::tm>> made_;
};

} // namespace

DateAge AgeOfDate(QStringView dateText, const platform::Clock& clock)
{
    thread_local LocalTimeMemo memo;
    const std::time_t now = static_cast<std::time_t>(clock.Now().toSecsSinceEpoch());
    std::tm fields = memo.NowFields(now);

    const qsizetype firstSlash = dateText.indexOf(u'/');
    const qsizetype lastSlash = dateText.lastIndexOf(u'/');
    const QStringView yearText = lastSlash < 0 ? dateText : dateText.mid(lastSlash + 1);
    const QStringView dayText = firstSlash < 0 ? dateText : dateText.mid(firstSlash + 1);

    fields.tm_year = ClampToInt(std::int64_t{LeadingInteger(yearText)} - 1900);
    fields.tm_mon = ClampToInt(std::int64_t{LeadingInteger(dateText)} - 1);
    fields.tm_mday = LeadingInteger(dayText);
    // tm_hour, tm_min, tm_sec and tm_isdst stay those of now.
    const std::time_t then = memo.Make(fields);

    const double hours = std::difftime(now, then) / 3600.0;
    DateAge age;
    age.hours = static_cast<int>(std::clamp(hours, double{INT_MIN}, double{INT_MAX}));
    age.date = {fields.tm_year, fields.tm_mon, fields.tm_mday};
    return age;
}

} // namespace refresh
