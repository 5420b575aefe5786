#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zendrelserver {

enum class FaultKind { Delay, Stall, Short, Status, Drip, Refuse, NoRanges, Endless, Type };

// A misbehaviour the server shows on one path; `arg` is milliseconds, a byte
// count, a status code or bytes per second, by kind. NoRanges: the whole file
// for every request, as a server without range support answers. Endless: the
// file over and over without end and without a length. Type: the file with
// `text` as its Content-Type (a sign-in page sent for the file).
struct Fault {
    FaultKind kind = FaultKind::Delay;
    long long arg = 0;
    std::string text;
};

// "KIND[:ARG]", e.g. "stall:100", "refuse" or "type:text/html".
std::optional<Fault> ParseFault(std::string_view spec);

// "PATH=KIND[:ARG]"; PATH starts with '/'.
std::optional<std::pair<std::string, Fault>> ParseFaultAssignment(std::string_view text);

} // namespace zendrelserver
