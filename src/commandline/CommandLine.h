#pragma once

#include <cstdio>
#include <string>

// zendrel's own options, read before the application object exists so that
// --help and --version need no display. Qt's options (-platform NAME,
// -style=NAME, --reverse, ...) pass through untouched for Qt to read.
namespace commandline {

enum class Action { Run, Help, Version, WrongUsage };

struct Parsed {
    Action action = Action::Run;
    std::string problem; // for WrongUsage: what was wrong, e.g. "unknown option '--x'"
};

Parsed ParseArguments(int argc, const char* const* argv);

// Prints the answer for --help, --version or wrong usage and gives the exit
// status (0, or 2 for wrong usage); -1 when the program is to start.
int AnswerBeforeStart(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

inline constexpr char kUsageLine[] = "Usage: zendrel [--help] [--version] [Qt options]\n";

} // namespace commandline
