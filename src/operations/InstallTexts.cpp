/*
 * Builds the info box texts that the install and launch paths show, plus the button caption
 * animation. A start failure's text is the caller's prefix plus a cause, looked up first among the
 * program's own start codes, then in a fixed set of system codes, then through ErrorText for codes
 * above kErrnoCodeOffset. InfoAsRead cuts the box text to 99 code units, and ShowsNoFailureText
 * and TimeoutText use that cut to decide whether a failure's text already fills the box.
 * CaptionAnimation keeps its frame and last tick between Step calls.
 */
#include "operations/InstallTexts.h"

#include "platform/ErrorCodes.h"
#include "platform/StartErrors.h"

#include <QDir>

namespace operations {

QString TransferStoppedText(const QString& statusWord, bool anyData)
{
    // anyData picks "No new data" or "No data" to open the second line.
    return QStringLiteral(
               "Download failed: transfer stopped: Last status - %1\r\n%2 recieved after "
               "30 seconds\r\n\r\nCheck your internet or restart your computer")
        .arg(statusWord, anyData ? QStringLiteral("No new data") : QStringLiteral("No data"));
}

namespace {

// Causes of our own: what the file is, and what to install to run it.
const char* StartErrorText(int code)
{
    // Returns nullptr for codes the program does not own, so StartFailureText falls through to the
    // system table.
    switch (code) {
    case platform::kStartNotAProgram:
        return "the file is not a program Zendrel can start (neither a Linux nor a Windows "
               "program). Download it again or ask the quibbit's maker.";
    case platform::kStartCutShort:
        return "the file is an incomplete Windows program (it ends too early). Download it again.";
    case platform::kStartHeaderPastEnd:
        return "the file is a damaged Windows program (its header points past its end). Download "
               "it again.";
    case platform::kStartUnknownMachine:
        return "the file is a Windows program for another kind of processor; it cannot run here.";
    case platform::kStartNoWine:
        return "this quibbit is a Windows program, and Wine is needed to run it. Install the "
               "packages \"wine\" and, for 32-bit programs, \"wine32\" (Debian: dpkg "
               "--add-architecture i386; apt install wine wine32:i386), then try again.";
    case platform::kStartNoWine32:
        return "this quibbit is a 32-bit Windows program, and the installed Wine runs only 64-bit "
               "ones. Install \"wine32\" (Debian: dpkg --add-architecture i386; apt install "
               "wine32:i386), then try again.";
    case platform::kStartNoWine64:
        return "this quibbit is a 64-bit Windows program, and the installed Wine runs only 32-bit "
               "ones. Install \"wine64\", then try again.";
    case platform::kStartWinePrefixFailed:
        return "Wine could not prepare its folder for Windows quibbits (\"wine\" in Zendrel's "
               "folder). Check that Wine works (run \"wineboot\") and that the disk has room, "
               "then try again.";
    default:
        return nullptr;
    }
}

} // namespace

std::optional<QString> StartFailureText(QStringView prefix, int code)
{
    // Own codes are checked first, so an own code equal to one of the system codes below would get
    // this wording.
    if (const char* own = StartErrorText(code))
        return prefix.toString() + QString::fromLatin1(own);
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
    // Only an empty or a relative folder is refused; any absolute path passes, whether or not it
    // exists.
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
    // left(99) returns the whole string when it is shorter.
    return text.left(99);
}

bool ShowsNoFailureText(const QString& info)
{
    const QString read = InfoAsRead(info);
    // Three code units or fewer count as empty. The "**UPDATING**" marker counts only if it lies
    // within the first 99 units.
    return read.size() <= 3 || read.contains(QLatin1String("**UPDATING**"));
}

std::optional<QString> TimeoutText(const QString& info, bool updatingInstalled)
{
    if (!ShowsNoFailureText(info))
        return std::nullopt;
    // nullopt tells the caller to leave the box alone, so an earlier failure's text outlives the
    // time-out.
    return QString::fromUtf16(updatingInstalled ? installtext::kTimedOutUpdate
                                                : installtext::kTimedOutInstall);
}

QString CaptionAnimation::Frame(const QString& word, int frame)
{
    // For example, Frame("Installing", 3) gives "   Installing...".
    return QString(frame, QLatin1Char(' ')) + word + QString(frame, QLatin1Char('.'));
}

std::optional<QString> CaptionAnimation::Step(std::uint32_t now)
{
    if (!started_) {
        started_ = true;
        // The first call backdates the last tick by 1000 ms, so a gap of 1000 is seen, which is
        // not a pause, and frame 0 is shown.
        lastTick_ = now - 1000;
    }
    // Unsigned subtraction keeps the gap correct across a wrap of the 32-bit tick.
    if (now - lastTick_ > 3000)
        frame_ = 0;
    std::optional<QString> caption;
    // Frames 0 to 7 are shown in turn. The call after frame 7 sets frame_ to 1 and returns
    // nullopt, so the caption stays for one tick before frame 1.
    if (frame_ <= 7) {
        caption = Frame(word_, frame_);
        ++frame_;
    } else {
        frame_ = 1;
    }
    // This is updated on every call, the unchanged tick included, so only the gap between
    // consecutive calls decides a restart.
    lastTick_ = now;
    return caption;
}

} // namespace operations
