#pragma once

#include <QSize>
#include <QString>
#include <QTime>
#include <optional>

namespace bugreport {

// What the report says about the machine and the game window.
struct SystemInfo {
    QString appText;
    QString gameTitle; // empty without a game window
    int gameWidth = 0;
    int gameHeight = 0;
    QString gameClass;
    QSize desktop;
    int bitsPerPixel = 0;
    int dpi = 0;
    QString osName;
};

// The system information block, ending with an empty line.
QString SystemInfoText(const SystemInfo& info);

// "<distribution>, <kernel>", e.g. "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64";
// a part that cannot be found reads "Unknown". At most 63 characters.
QString OsName(const QString& osReleasePath = QStringLiteral("/etc/os-release"));

// The settings file as text (its first 64 KiB), or "Default options" when it
// cannot be read.
QString SettingsText(const QString& iniPath);

// The user's description (its first 65,536 characters) followed by an empty line.
QString DescriptionText(const QString& description);

// The file name on the FTP server: address, UTC time as hhmmss, '^', application
// text, '_', extra text, ".png". nullopt when the address would make the name a
// path or put control characters into it (or the time is invalid).
std::optional<QString> RemoteFileName(const QString& email, const QTime& utc,
                                      const QString& appText, const QString& extraText);

} // namespace bugreport
