/*
 * Turns text fault specs into Fault values for the test server. ParseFault takes the kind name
 * before the first colon and looks it up in a table that also gives each kind's allowed argument
 * range. "type" is handled on its own because its argument is text. ParseFaultAssignment splits a
 * PATH=SPEC string and passes the spec to ParseFault. Every rejection returns std::nullopt with no
 * message: an unknown kind, a missing or extra argument, or a number out of range.
 */
#include "Fault.h"

#include <charconv>

namespace zendrelserver {

namespace {

// Accepts only a base-10 integer that fills the whole text, because from_chars must consume every
// character. So "", "12ms", " 5" and "+5" fail, and so does a value too large for long long.
std::optional<long long> ParseNumber(std::string_view text)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// A Content-Type: "type/subtype", printable, no line breaks.
bool UsableMediaType(std::string_view text)
{
    // The only structure checked is that a '/' appears somewhere, so "text/html; charset=utf-8"
    // passes. Limiting characters to printable ASCII keeps CR and LF out of the header.
    if (text.empty() || text.size() > 200 || text.find('/') == std::string_view::npos)
        return false;
    for (const char c : text)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

// minArg and maxArg are inclusive bounds and are used only when takesArg is set.
struct KindInfo {
    std::string_view name;
    FaultKind kind;
    bool takesArg;
    long long minArg;
    long long maxArg;
};

// Delay is in milliseconds, so its cap of 600000 is ten minutes. Status is limited to 200..599,
// and drip needs at least one byte per second so that the rate never divides by zero.
constexpr KindInfo kKinds[] = {
    {"delay", FaultKind::Delay, true, 0, 600000},
    {"stall", FaultKind::Stall, true, 0, 1LL << 50},
    {"short", FaultKind::Short, true, 0, 1LL << 50},
    {"status", FaultKind::Status, true, 200, 599},
    {"drip", FaultKind::Drip, true, 1, 1LL << 40},
    {"refuse", FaultKind::Refuse, false, 0, 0},
    {"noranges", FaultKind::NoRanges, false, 0, 0},
    {"endless", FaultKind::Endless, false, 0, 0},
};

} // namespace

std::optional<Fault> ParseFault(std::string_view spec)
{
    // With no colon, substr takes the whole spec as the name. So "refuse" matches its row, while a
    // bare "type" fails below.
    const auto colon = spec.find(':');
    const std::string_view name = spec.substr(0, colon);
    if (name == "type") {
        if (colon == std::string_view::npos || !UsableMediaType(spec.substr(colon + 1)))
            return std::nullopt;
        return Fault{FaultKind::Type, 0, std::string(spec.substr(colon + 1))};
    }
    for (const KindInfo& info : kKinds) {
        if (info.name != name)
            continue;
        // Kinds without an argument reject any colon, even "refuse:" with nothing after it.
        if (!info.takesArg)
            return colon == std::string_view::npos ? std::optional(Fault{info.kind, 0, {}})
                                                   : std::nullopt;
        if (colon == std::string_view::npos)
            return std::nullopt;
        const auto arg = ParseNumber(spec.substr(colon + 1));
        // Example: "status:404" lies within 200..599 and is kept, while "status:99", "drip:0" and
        // "delay:-1" are rejected.
        if (!arg || *arg < info.minArg || *arg > info.maxArg)
            return std::nullopt;
        return Fault{info.kind, *arg, {}};
    }
    return std::nullopt;
}

std::optional<std::pair<std::string, Fault>> ParseFaultAssignment(std::string_view text)
{
    // Splitting at the last '=' lets the path contain '=': "/a=b.bin=refuse" gives the path
    // "/a=b.bin". The npos test comes first, so front() is never called on empty text.
    const auto eq = text.rfind('=');
    if (eq == std::string_view::npos || eq == 0 || text.front() != '/')
        return std::nullopt;
    auto fault = ParseFault(text.substr(eq + 1));
    if (!fault)
        return std::nullopt;
    return std::pair(std::string(text.substr(0, eq)), *fault);
}

} // namespace zendrelserver
