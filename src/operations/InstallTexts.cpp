#include "operations/InstallTexts.h"

#include "platform/ErrorCodes.h"

#include <QDir>

namespace operations {

QString TransferStoppedText(const QString& statusWord, bool anyData)
{
    return QStringLiteral(
               "Download failed: transfer stopped: Last status - %1\r\n%2 recieved after "
               "30 seconds\r\n\r\nCheck your internet or restart your computer")
        .arg(statusWord, anyData ? QStringLiteral("No new data") : QStringLiteral("No data"));
}

std::optional<QString> StartFailureText(QStringView prefix, int code)
{
    const char* text = nullptr;
    switch (code) {
    case 2:
        text = "The specified file was not found.";
        break;
    case 3:
        text = "The specified path was not found.";
        break;
    case 1156:
        text = "The Dynamic Data Exchange (DDE) transaction failed.";
        break;
    case 1155:
        text = "There is no application associated with the specified file name extension.";
        break;
    case 5:
        text = "Access to the specified file is denied.";
        break;
    case 1157:
        text = "One of the library files necessary to run the application can't be found.";
        break;
    case 1223:
        text = "The function prompted the user for additional information, but the user canceled "
               "the request.";
        break;
    case 8:
        text = "There is not enough memory to perform the specified action.";
        break;
    case 32:
        text = "A sharing violation occurred.";
        break;
    default:
        // A cause with no system code of its own is still told in words.
        if (code > platform::kErrnoCodeOffset)
            return prefix.toString() + QStringLiteral("the file could not be started: %1.")
                                           .arg(platform::ErrorText(code));
        return std::nullopt;
    }
    return prefix.toString() + QString::fromLatin1(text);
}

std::optional<QString> InstallFolderProblem(const QString& folder)
{
    if (folder.isEmpty())
        return QStringLiteral("no install folder is set");
    if (!QDir::isAbsolutePath(folder))
        return QStringLiteral("the install folder \"%1\" is not a full path (one that starts "
                              "with \"/\")")
            .arg(folder);
    return std::nullopt;
}

QString InstallFolderRefusedText(const QString& problem)
{
    return QStringLiteral("Install: %1. Choose the install folder in Settings; nothing was "
                          "downloaded.")
        .arg(problem);
}

QString InfoAsRead(const QString& text)
{
    return text.left(99);
}

bool ShowsNoFailureText(const QString& info)
{
    const QString read = InfoAsRead(info);
    return read.size() <= 3 || read.contains(QLatin1String("**UPDATING**"));
}

std::optional<QString> TimeoutText(const QString& info, bool updatingInstalled)
{
    if (!ShowsNoFailureText(info))
        return std::nullopt;
    return QString::fromUtf16(updatingInstalled ? installtext::kTimedOutUpdate
                                                : installtext::kTimedOutInstall);
}

QString CaptionAnimation::Frame(const QString& word, int frame)
{
    return QString(frame, QLatin1Char(' ')) + word + QString(frame, QLatin1Char('.'));
}

std::optional<QString> CaptionAnimation::Step(std::uint32_t now)
{
    if (!started_) {
        started_ = true;
        lastTick_ = now - 1000;
    }
    if (now - lastTick_ > 3000)
        frame_ = 0;
    std::optional<QString> caption;
    if (frame_ <= 7) {
        caption = Frame(word_, frame_);
        ++frame_;
    } else {
        frame_ = 1;
    }
    lastTick_ = now;
    return caption;
}

} // namespace operations
