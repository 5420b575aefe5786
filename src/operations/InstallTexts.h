#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace operations {

// Texts the install shows in the info box.
namespace installtext {
inline constexpr char16_t kBrowserSetting[] =
    u"Download failed: during install: \r\nBlocked by Internet Explorer setting\r\n\r\n"
    u"Internet Explorer>Tools>Internet Options>Advanced>(scroll to Security section)>"
    u"Do not save encrypted pages to disk\r\n";
inline constexpr char16_t kFirewall[] =
    u"Download failed: during install: \r\nBlocked blocked by antivirus or firewall";
inline constexpr char16_t kOutOfMemory[] = u"Download failed: during install: out of memory";
inline constexpr char16_t kTooLarge[] =
    u"Download failed: during install: the server sent more than an installer can be "
    u"(over 4 GiB), so the download was stopped";
inline constexpr char16_t kDiskFull[] =
    u"Download failed: during install: not enough free disk space for the installer in "
    u"Zendrel's folder, so the download was stopped";
inline constexpr char16_t kNotSaved[] =
    u"Download failed: during install: the installer could not be saved in Zendrel's folder";
inline constexpr char16_t kStartFailed[] = u"Install: ShellexecuteEx failed";
inline constexpr char16_t kPreparingWine[] =
    u"Preparing Wine for Windows quibbits... (the first time takes up to a minute)";
inline constexpr char16_t kChecksumMismatch[] = u"Download failed: installer checksum mismatch";
inline constexpr char16_t kThreadFailed[] = u"Failed to create install thread";
inline constexpr char16_t kTimedOutUpdate[] = u"Install failed: timed out - during update attempt";
inline constexpr char16_t kTimedOutInstall[] =
    u"Install failed: timed out - during install attempt";
} // namespace installtext

// "Download failed: transfer stopped: ..." with the last stage word; the
// wording tells whether any byte had come.
QString TransferStoppedText(const QString& statusWord, bool anyData);

// The operation's prefix ("Install: ", "Launch: ", ...) and the text for a
// failed start's error code; nullopt for a code without a text.
std::optional<QString> StartFailureText(QStringView prefix, int code);

// Why the installer cannot be given this install folder, as a clause for a
// message: an empty one would become the root folder and a relative one
// would depend on where Zendrel was started. nullopt for a full path.
std::optional<QString> InstallFolderProblem(const QString& folder);

// The info box text when an install is refused for that reason.
QString InstallFolderRefusedText(const QString& problem);

// The info box text as the program reads it back: at most 99 code units.
QString InfoAsRead(const QString& text);

// The info box is (nearly) empty or shows update-all's progress, so a
// failure may put its own text there; any other text is a failure's own.
bool ShowsNoFailureText(const QString& info);

// What the install time-out leaves in the info box: its own text when the
// box is (nearly) empty or shows update-all progress, else nullopt.
std::optional<QString> TimeoutText(const QString& info, bool updatingInstalled);

// One of the two caption animations ("Downloading", "Installing"): frame k
// has k leading blanks and k dots; after frame 7 one tick shows no change,
// then frames 1 to 7 again; a pause of more than three seconds starts over.
class CaptionAnimation {
public:
    explicit CaptionAnimation(QString word)
        : word_(std::move(word))
    {
    }
    // The caption for this tick, or nullopt when it stays.
    std::optional<QString> Step(std::uint32_t now);
    static QString Frame(const QString& word, int frame);

private:
    QString word_;
    int frame_ = 0;
    bool started_ = false;
    std::uint32_t lastTick_ = 0;
};

} // namespace operations
