/*
 * Decides how a file request is answered from its conditional and Range headers. ValidatorsOf
 * derives an ETag and a Last-Modified date from a file's stat data. NotModified checks those
 * validators against If-None-Match, or else If-Modified-Since. AnswerRange checks If-Range by
 * exact string comparison, parses at most one bytes range, and returns the status, offset, length
 * and Content-Range to send. Anything it cannot parse falls back to the whole file.
 */
#include "Ranges.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>
#include <time.h>

namespace zendrelserver {

namespace {

// Also fails on a '-' sign, which from_chars does not accept for this unsigned type, and on any
// value that overflows size_t.
std::optional<size_t> Number(std::string_view text)
{
    size_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

struct Requested {
    std::optional<size_t> first; // empty: the last `last` bytes
    std::optional<size_t> last;  // empty: to the end
};

// Examples: "bytes=0-99" gives first 0 and last 99, "bytes=500-" gives only first 500, and
// "bytes=-200" gives only last 200. These all return nullopt: "bytes=-", "bytes=5-3",
// "bytes=0-1,5-9" and any other unit.
std::optional<Requested> ParseRange(std::string_view range)
{
    constexpr std::string_view kUnit = "bytes=";
    if (range.substr(0, kUnit.size()) != kUnit)
        return std::nullopt;
    range.remove_prefix(kUnit.size());
    const size_t dash = range.find('-');
    if (dash == std::string_view::npos || range.find(',') != std::string_view::npos)
        return std::nullopt;
    const std::string_view first = range.substr(0, dash);
    const std::string_view last = range.substr(dash + 1);
    Requested requested;
    if (!first.empty() && !(requested.first = Number(first)))
        return std::nullopt;
    if (!last.empty() && !(requested.last = Number(last)))
        return std::nullopt;
    if ((!requested.first && !requested.last) ||
        (requested.first && requested.last && *requested.last < *requested.first))
        return std::nullopt;
    return requested;
}

constexpr const char* kHttpDate = "%a, %d %b %Y %H:%M:%S GMT";

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Dropping the "W/" prefix from both sides makes ListsTag compare weakly, so W/"x" matches "x".
std::string_view Opaque(std::string_view tag)
{
    return tag.substr(0, 2) == "W/" ? tag.substr(2) : tag;
}

// "*" or a comma-separated list of entity tags, one of which is `etag`.
bool ListsTag(std::string_view list, const std::string& etag)
{
    // The "*" test trims the whole list, so " * " also matches any file.
    if (Trimmed(list) == "*")
        return true;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view tag = Trimmed(list.substr(0, comma));
        if (!tag.empty() && Opaque(tag) == Opaque(etag))
            return true;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

// strptime must consume the whole text in exactly the kHttpDate form that ValidatorsOf writes, so
// other date forms fail. timegm then reads the fields as UTC.
std::optional<time_t> ParseHttpDate(const std::string& text)
{
    struct tm utc {};
    const char* end = ::strptime(text.c_str(), kHttpDate, &utc);
    if (text.empty() || !end || *end != '\0')
        return std::nullopt;
    return ::timegm(&utc);
}

} // namespace

FileValidators ValidatorsOf(const struct stat& st)
{
    // The tag joins inode, size and modification seconds in hex, with the nanoseconds in hex after
    // a dot, all inside quotes. Rewriting the file within the same second therefore still changes
    // it. Example: inode 0x1a, 0x400 bytes, 0x65 s and 0x7b ns give "1a-400-65.7b" in quotes.
    char etag[96];
    std::snprintf(etag, sizeof etag, "\"%llx-%llx-%llx.%lx\"",
                  static_cast<unsigned long long>(st.st_ino),
                  static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec);
    char date[64];
    struct tm utc {};
    const time_t seconds = st.st_mtim.tv_sec;
    gmtime_r(&seconds, &utc);
    std::strftime(date, sizeof date, kHttpDate, &utc);
    // modified keeps whole seconds only, so a date a client echoes back from lastModified compares
    // equal to it.
    return {etag, date, seconds};
}

bool NotModified(const std::string& ifNoneMatch, const std::string& ifModifiedSince,
                 const FileValidators& validators, time_t now)
{
    // If-None-Match, when present, decides alone, and If-Modified-Since is ignored even if no tag
    // matches.
    if (!ifNoneMatch.empty())
        return ListsTag(ifNoneMatch, validators.etag);
    const std::optional<time_t> since = ParseHttpDate(ifModifiedSince);
    // A date later than now or one that does not parse sends the file. Example: for a file
    // modified at second 1000, a header at 1000 gives 304, and a header at 999 sends the file.
    return since && *since <= now && validators.modified <= *since;
}

RangeAnswer AnswerRange(const std::string& range, const std::string& ifRange, size_t size,
                        const FileValidators& validators)
{
    const RangeAnswer whole{200, 0, size, {}};
    if (range.empty())
        return whole;
    // If-Range must equal the ETag or the Last-Modified string byte for byte. A weak tag or a date
    // written differently gets the whole file.
    if (!ifRange.empty() && ifRange != validators.etag && ifRange != validators.lastModified)
        return whole;
    const auto requested = ParseRange(range);
    if (!requested)
        return whole;
    size_t first = 0;
    // For an empty file, any first offset is at least size, so every range on it ends in 416.
    size_t last = size == 0 ? 0 : size - 1;
    if (requested->first) {
        first = *requested->first;
        if (requested->last && *requested->last < last)
            last = *requested->last;
    } else {
        // A suffix range means the last N bytes, or the whole file when N is larger. Example: size
        // 1000 with "bytes=-200" gives first 800 and last 999.
        first = size - std::min(size, *requested->last);
    }
    if (first >= size || (!requested->first && *requested->last == 0))
        return {416, 0, 0, "bytes */" + std::to_string(size)};
    return {206, first, last - first + 1,
            "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                std::to_string(size)};
}

} // namespace zendrelserver
