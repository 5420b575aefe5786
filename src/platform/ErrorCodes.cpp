#include "platform/ErrorCodes.h"

#include <cerrno>
#include <cstring>

namespace platform {

int WinErrorFromErrno(int err)
{
    switch (err) {
    case 0:
        return kErrorSuccess;
    case ENOENT:
        return kErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
        return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return kErrorAccessDenied;
    case ENOMEM:
        return kErrorNotEnoughMemory;
    case ETXTBSY:
        return kErrorSharingViolation;
    case ENOSPC:
        return kErrorDiskFull;
    case ENOEXEC:
        return kErrorBadExeFormat;
    default:
        return 10000 + err;
    }
}

QString ErrorText(int code)
{
    switch (code) {
    case kErrorSuccess:
        return QStringLiteral("no error");
    case kErrorFileNotFound:
        return QStringLiteral("the file was not found");
    case kErrorPathNotFound:
        return QStringLiteral("the folder was not found");
    case kErrorAccessDenied:
        return QStringLiteral("access was denied");
    case kErrorNotEnoughMemory:
        return QStringLiteral("not enough memory");
    case kErrorSharingViolation:
        return QStringLiteral("the file is in use");
    case kErrorDiskFull:
        return QStringLiteral("the disk is full");
    case kErrorBadExeFormat:
        return QStringLiteral("the file cannot be run");
    default:
        break;
    }
    if (code > 10000)
        return QString::fromLocal8Bit(std::strerror(code - 10000));
    return QStringLiteral("error %1").arg(code);
}

} // namespace platform
