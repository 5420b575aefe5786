#pragma once

#include <QString>

namespace platform {

// Windows system error codes that callers report and compare.
enum WinError : int {
    kErrorSuccess = 0,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorAccessDenied = 5,
    kErrorNotEnoughMemory = 8,
    kErrorSharingViolation = 32,
    kErrorDiskFull = 112,
    kErrorBadExeFormat = 1155, // "no application is associated" for a file that cannot run
};

// System error codes above this carry an errno value without a listed code.
inline constexpr int kErrnoCodeOffset = 10000;

// Maps an errno value to the system error code the rest of the program expects.
// Values without a listed counterpart keep their errno number offset by 10000,
// so they never collide with a listed code and never read as success.
int WinErrorFromErrno(int err);

// A short lower-case reason for a system error code, for messages.
QString ErrorText(int code);

// The same for an errno value; tells apart causes that share a system error
// code (a read-only disk is no missing permission).
QString ErrnoText(int err);

} // namespace platform
