#pragma once

#include <QString>
#include <cstdint>

namespace platform {

// What a file's first bytes say it is, so the start seam knows whether it
// runs as it is or through Wine. Decided by content, never by name.
enum class ExecutableKind {
    kNative,         // an ELF file or a "#!" script: started as it is
    kWindows,        // "MZ" with "PE\0\0" at e_lfanew: started through Wine
    kUnreadable,     // could not be opened or read: left to the start to report
    kUnknown,        // neither of the above (a DOS program, a picture, zeros...)
    kCutShort,       // a Windows program whose headers or sections end early
    kHeaderPastEnd,  // e_lfanew points at or beyond the end of the file
    kUnknownMachine, // a Windows program for a processor other than x86 or x86-64
};

inline constexpr std::uint16_t kMachineI386 = 0x14c;
inline constexpr std::uint16_t kMachineAmd64 = 0x8664;

struct ExecutableInfo {
    ExecutableKind kind = ExecutableKind::kUnknown;
    std::uint16_t machine = 0; // the PE machine field, for Windows programs
    int error = 0;             // errno, for kUnreadable
    bool IsWindows32() const { return kind == ExecutableKind::kWindows && machine == kMachineI386; }
};

// Reads at most a few kilobytes of `path` (its headers), whatever its size.
ExecutableInfo ExamineExecutable(const QString& path);

} // namespace platform
