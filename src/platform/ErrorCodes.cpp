/*
 * Translates POSIX errno values into the program's Windows-style error codes and turns either kind
 * of code into short English text. WinErrorFromErrno maps the errno values it knows to named codes
 * and passes any other through, shifted by kErrnoCodeOffset. ErrorText names the known codes and
 * hands shifted ones back to ErrnoText, which falls back to the system's strerror wording.
 */
#include "platform/ErrorCodes.h"

#include <cerrno>
#include <cstring>

namespace platform {

int WinErrorFromErrno(int err)
{
    // Several errno values share one code (EACCES, EPERM, EISDIR and EROFS all give
    // kErrorAccessDenied), so these cannot be told apart afterwards.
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
        // The shift keeps unmapped values recoverable: an errno of EIO becomes kErrnoCodeOffset +
        // EIO, which ErrorText turns back into EIO.
        return kErrnoCodeOffset + err;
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
    // Only codes strictly above the offset are taken as shifted errno values; subtracting restores
    // the errno for ErrnoText.
    if (code > kErrnoCodeOffset)
        return ErrnoText(code - kErrnoCodeOffset);
    return QStringLiteral("an unexpected system error (code %1)").arg(code);
}

QString ErrnoText(int err)
{
    switch (err) {
    case 0:
        return QStringLiteral("no error");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission was denied");
    case EROFS:
        return QStringLiteral("the disk is read-only");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("the disk is full");
    case EIO:
        return QStringLiteral("an input/output error occurred");
    case ENOENT:
        return QStringLiteral("the file or folder was not found");
    case ENOTDIR:
        return QStringLiteral("a part of the path is not a folder");
    case EISDIR:
        return QStringLiteral("a folder is in the way");
    case ENAMETOOLONG:
        return QStringLiteral("the name is too long");
    case ENOMEM:
        return QStringLiteral("not enough memory");
    case ETXTBSY:
        return QStringLiteral("the file is in use");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("too many files are open");
    default:
        break;
    }
    // The system's own words, in the sentence's lower case.
    QString text = QString::fromLocal8Bit(std::strerror(err));
    // The check keeps text[0] from indexing an empty message.
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

} // namespace platform
