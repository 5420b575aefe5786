#pragma once

#include "platform/ErrorCodes.h"

namespace platform {

// Why a file was not started, for causes without a system error code: the
// callers turn each into a text telling the user what to do.
enum StartError : int {
    kStartNotAProgram = 20001,      // neither a Linux nor a Windows program
    kStartCutShort = 20002,         // a Windows program whose file ends early
    kStartHeaderPastEnd = 20003,    // its header points beyond the end of the file
    kStartUnknownMachine = 20004,   // a Windows program for another processor
    kStartNoWine = 20005,           // a Windows program, and no Wine
    kStartNoWine32 = 20006,         // a 32-bit Windows program, and no 32-bit Wine
    kStartNoWine64 = 20007,         // a 64-bit Windows program, and no 64-bit Wine
    kStartWinePrefixFailed = 20008, // Zendrel's Wine folder could not be made
};

} // namespace platform
