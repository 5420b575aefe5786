/*
 * Builds the text parts of a bug report and the name of the uploaded file. Cut bounds each field
 * in UTF-16 units without splitting a surrogate pair. OsName joins a distribution name, parsed
 * from an os-release style file, with the kernel name and release from uname. SettingsText and
 * DescriptionText read or cut user content. RemoteFileName refuses inputs that would turn the name
 * into a path or put control characters into it, and only then composes the name.
 */
#include "bugreport/ReportText.h"

#include "platform/BoundedRead.h"

#include <QFile>
#include <algorithm>
#include <sys/utsname.h>

namespace bugreport {
namespace {

// Far more than any real settings file or description; beyond it the text
// would only make the picture too large to build or send.
constexpr qint64 kMaxSettingsBytes = 64 * 1024;
constexpr qsizetype kMaxDescription = 64 * 1024;
constexpr qint64 kMaxOsReleaseBytes = 64 * 1024;
// Caps in UTF-16 units: window title and class each get 99, and the whole operating system line
// gets 63.
constexpr qsizetype kMaxWindowText = 99;
constexpr qsizetype kMaxOsName = 63;

// Cuts to at most `max` characters without splitting a surrogate pair.
QString Cut(const QString& text, qsizetype max)
{
    if (text.size() <= max)
        return text;
    qsizetype end = max;
    // E.g. max 99 with a high surrogate at index 98: end becomes 98, so the pair at 98–99 is
    // dropped whole instead of keeping half of it.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

// A value of os-release: shell-like, optionally quoted, with backslash escapes.
QString OsReleaseValue(QStringView raw)
{
    raw = raw.trimmed();
    // Quotes are stripped only when both ends hold the same quote, so a lone or mismatched quote
    // stays in the value.
    if (raw.size() >= 2 && (raw.front() == u'"' || raw.front() == u'\'') &&
        raw.back() == raw.front())
        raw = raw.mid(1, raw.size() - 2);
    QString value;
    value.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // A backslash is dropped and the character after it kept as is, so \" becomes "; a
        // trailing backslash has nothing after it and is kept.
        if (raw[i] == u'\\' && i + 1 < raw.size())
            ++i;
        value.append(raw[i]);
    }
    return value;
}

QString DistributionName(const QString& osReleasePath)
{
    QFile file(osReleasePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(platform::ReadAtMost(file, kMaxOsReleaseBytes));
    QString pretty;
    QString name;
    QString version;
    for (QStringView line : QStringView(text).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        // Lines without '=' or starting with it, such as comments and blanks, are skipped; a
        // repeated key keeps its last value.
        if (eq <= 0)
            continue;
        const QStringView key = line.left(eq).trimmed();
        const QString value = OsReleaseValue(line.mid(eq + 1));
        if (key == u"PRETTY_NAME")
            pretty = value;
        else if (key == u"NAME")
            name = value;
        else if (key == u"VERSION")
            version = value;
    }
    // Preference order: PRETTY_NAME, then "NAME VERSION" when both are set, else NAME alone, which
    // may be empty and then reads "Unknown" in OsName.
    if (!pretty.isEmpty())
        return pretty;
    if (!name.isEmpty() && !version.isEmpty())
        return name + QLatin1Char(' ') + version;
    return name;
}

QString KernelName()
{
    struct utsname names {};
    if (::uname(&names) != 0)
        return QString();
    // E.g. sysname "Linux" and release "6.1.0-18-amd64" give "Linux 6.1.0-18-amd64".
    return QString::fromLocal8Bit(names.sysname) + QLatin1Char(' ') +
           QString::fromLocal8Bit(names.release);
}

bool IsControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

} // namespace

QString SystemInfoText(const SystemInfo& info)
{
    const QString number = QStringLiteral("%1");
    return QStringLiteral("Application k: ") + info.appText + QStringLiteral("\nGame Window: ") +
           Cut(info.gameTitle, kMaxWindowText) + QStringLiteral(" (") + number.arg(info.gameWidth) +
           QLatin1Char('x') + number.arg(info.gameHeight) +
           QStringLiteral(")\nGame Window Class: ") + Cut(info.gameClass, kMaxWindowText) +
           QStringLiteral("\nDesktop Size: ") + number.arg(info.desktop.width()) +
           QLatin1Char('x') + number.arg(info.desktop.height()) +
           QStringLiteral("\nDesktop BPP: ") + number.arg(info.bitsPerPixel) +
           QStringLiteral("\nDesktop DPI: ") + number.arg(info.dpi) +
           QStringLiteral("\nOperating System: ") + Cut(info.osName, kMaxOsName) +
           QStringLiteral("\n\n");
}

QString OsName(const QString& osReleasePath)
{
    QString distribution = DistributionName(osReleasePath);
    QString kernel = KernelName();
    if (distribution.isEmpty())
        distribution = QStringLiteral("Unknown");
    if (kernel.isEmpty())
        kernel = QStringLiteral("Unknown");
    // The cut comes after joining, so a long distribution name can push part or all of the kernel
    // out of the 63 characters.
    return Cut(distribution + QStringLiteral(", ") + kernel, kMaxOsName);
}

QString SettingsText(const QString& iniPath)
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Default options");
    // Sized by the bytes read, so NUL bytes stay in the text instead of ending it.
    return QString::fromLocal8Bit(platform::ReadAtMost(file, kMaxSettingsBytes));
}

QString DescriptionText(const QString& description)
{
    return Cut(description, kMaxDescription) + QStringLiteral("\n\n");
}

std::optional<QString> RemoteFileName(const QString& email, const QTime& utc,
                                      const QString& appText, const QString& extraText)
{
    // An invalid QTime would report -1 for hour, minute and second, so it is refused before any
    // digits are built.
    if (!utc.isValid() || email.contains(QLatin1Char('/')) ||
        email.contains(QStringLiteral("..")) || std::any_of(email.begin(), email.end(), IsControl))
        return std::nullopt;
    // Unlike the address, these two texts may contain ".."; only '/' and control characters are
    // refused.
    for (const QString* part : {&appText, &extraText}) {
        if (part->contains(QLatin1Char('/')) || std::any_of(part->begin(), part->end(), IsControl))
            return std::nullopt;
    }
    const auto twoDigits = [](int value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    return email + twoDigits(utc.hour()) + twoDigits(utc.minute()) + twoDigits(utc.second()) +
           QLatin1Char('^') + appText + QLatin1Char('_') + extraText + QStringLiteral(".png");
}

} // namespace bugreport
