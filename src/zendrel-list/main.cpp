// zendrel-list: a maker's and tester's view of list files, read exactly as
// Zendrel reads them.
#include "catalogue/Config.h"
#include "catalogue/FavoritesFile.h"
#include "catalogue/FileCrc32.h"
#include "catalogue/FileNames.h"
#include "catalogue/ListFile.h"
#include "platform/ErrorCodes.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "refresh/InstalledScan.h"

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <cstring>

namespace {

// Printed to standard output for --help and to standard error, with exit status 2, for any
// argument shape main does not accept.
constexpr char kUsage[] =
    "Usage: zendrel-list parse FILE\n"
    "       zendrel-list crc FILE...\n"
    "       zendrel-list scan DIR [--now YYYY-MM-DDTHH:MM:SS]\n"
    "\n"
    "parse  Reads a list file as Zendrel does and prints each entry as one JSON\n"
    "       object per line, with the keys gameName, site, title, exeName,\n"
    "       setupName, checksum, releaseDate, notes and installerSha256 (all\n"
    "       strings; notes keep their CR LF line breaks; installerSha256 is the\n"
    "       ninth field's \"sha256=\" checksum, or empty). Names that are unsafe as file names "
    "(empty,\n"
    "       \".\", \"..\", or holding \"/\") are reported on standard error.\n"
    "crc    Prints the CRC-32 of each file as Zendrel compares it with a list\n"
    "       entry's checksum: \"0x%08x  FILE\".\n"
    "scan   Reads gnames.txt, gnamesfav.txt and Zendrel.ini from the program\n"
    "       folder DIR as Zendrel does, looks for the installed quibbits at the\n"
    "       given local time (default: now) and prints one JSON object per entry\n"
    "       with gameName, site, status, baseStatus, notes, updateNotes,\n"
    "       installedPath, installed and updateAvailable, then one object with\n"
    "       hasNewRelease, newYear, newMonth and newDay.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read, 2 on wrong usage.\n";

void AppendJsonString(QByteArray& out, const QString& text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        // Compared unsigned because char may be signed: a byte such as 0xc3 would otherwise be
        // negative and be taken for a control byte.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", u);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Writes the keys in this fixed order, as one line ending in a newline.
QByteArray EntryJson(const CatalogueEntry& e)
{
    const std::pair<const char*, const QString*> fields[] = {
        {"gameName", &e.gameName},
        {"site", &e.site},
        {"title", &e.title},
        {"exeName", &e.exeName},
        {"setupName", &e.setupName},
        {"checksum", &e.checksum},
        {"releaseDate", &e.releaseDate},
        {"notes", &e.notes},
        {"installerSha256", &e.installerSha256}};
    QByteArray out = "{";
    for (const auto& [key, value] : fields) {
        // Only before the first pair is out just "{" (size 1), so every later pair gets a leading
        // comma and none trails.
        if (out.size() > 1)
            out += ',';
        out += '"';
        out += key;
        out += "\":";
        AppendJsonString(out, *value);
    }
    out += "}\n";
    return out;
}

// Checks the three fields that Zendrel uses as file names; index counts from 0 and is reported
// from 1, so the first entry shows as "entry 1".
void WarnUnsafeNames(const char* file, qsizetype index, const CatalogueEntry& e)
{
    const std::pair<const char*, const QString*> names[] = {
        {"title", &e.title}, {"exeName", &e.exeName}, {"setupName", &e.setupName}};
    for (const auto& [key, value] : names) {
        if (platform::IsSafeFileName(*value))
            continue;
        std::fprintf(
            stderr,
            "zendrel-list: %s: entry %lld (%s / %s): %s \"%s\" is not safe as a file name\n", file,
            static_cast<long long>(index + 1), e.gameName.toUtf8().constData(),
            e.site.toUtf8().constData(), key, value->toUtf8().constData());
    }
}

// Exit 1 when the list cannot be loaded, with LoadListFile's error text; otherwise each entry's
// JSON line, followed by any warnings for it on standard error.
int Parse(const char* file)
{
    EntrySequence entries;
    QString error;
    if (!LoadListFile(QString::fromLocal8Bit(file), entries, &error)) {
        std::fprintf(stderr, "zendrel-list: cannot read %s: %s\n", file,
                     error.toUtf8().constData());
        return 1;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const CatalogueEntry entry = entries.at(i);
        const QByteArray line = EntryJson(entry);
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        WarnUnsafeNames(file, i, entry);
    }
    // A failed flush turns a write error on standard output into exit status 1 instead of a silent
    // truncation.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Turns FileCrc32's nonzero codes into text; any code not listed gets the generic message.
const char* OpenErrorText(int code)
{
    switch (code) {
    case platform::kErrorFileNotFound:
        return "No such file or directory";
    case platform::kErrorPathNotFound:
        return "A part of the path is not a folder";
    case platform::kErrorAccessDenied:
        return "Permission denied, or not a regular file";
    default:
        return "Cannot be opened";
    }
}

// Keeps going past unreadable files: with three files where the second is missing, it prints two
// CRC lines and one error line, and returns 1.
int Crc(int count, char** files)
{
    int status = 0;
    for (int i = 0; i < count; ++i) {
        std::uint32_t crc = 0;
        // FileCrc32 returns 0 on success, so crc is only printed when the condition is false.
        if (const int code = FileCrc32(QString::fromLocal8Bit(files[i]), crc)) {
            std::fprintf(stderr, "zendrel-list: cannot read %s: %s\n", files[i],
                         OpenErrorText(code));
            status = 1;
            continue;
        }
        // Two spaces between checksum and name, the layout the usage text promises.
        std::printf("%s  %s\n", Crc32Text(crc).toLatin1().constData(), files[i]);
    }
    return status;
}

// Keys are literals from this file, so they are not escaped.
QByteArray Key(const char* key)
{
    return QByteArray("\"") + key + "\":";
}

// Seven text fields, each followed by a comma, then the two booleans; the last one closes the
// object, so no comma is left dangling.
QByteArray ScannedEntryJson(const CatalogueEntry& e)
{
    const std::pair<const char*, const QString*> texts[] = {
        {"gameName", &e.gameName},          {"site", &e.site},   {"status", &e.status},
        {"baseStatus", &e.baseStatus},      {"notes", &e.notes}, {"updateNotes", &e.updateNotes},
        {"installedPath", &e.installedPath}};
    QByteArray out = "{";
    for (const auto& [key, value] : texts) {
        out += Key(key);
        AppendJsonString(out, *value);
        out += ',';
    }
    out += Key("installed") + (e.installed ? "true" : "false") + ',';
    out += Key("updateAvailable") + (e.updateAvailable ? "true" : "false") + "}\n";
    return out;
}

// Returns 1 when DIR is not a folder or gnames.txt cannot be read, 2 for a malformed --now value,
// otherwise the result of flushing the output.
int Scan(const char* dir, const char* now)
{
    const QString folder = QString::fromLocal8Bit(dir);
    if (!QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "zendrel-list: %s is not a folder\n", dir);
        return 1;
    }
    QDateTime at = QDateTime::currentDateTime();
    if (now) {
        // ISO form without an offset is read as local time; any text it cannot parse leaves an
        // invalid QDateTime and exit status 2.
        at = QDateTime::fromString(QString::fromLatin1(now), Qt::ISODate);
        if (!at.isValid()) {
            std::fprintf(stderr, "zendrel-list: --now %s is not YYYY-MM-DDTHH:MM:SS\n", now);
            return 2;
        }
    }
    // The program folder decides every file the program reads.
    qputenv("ZENDREL_HOME", QFile::encodeName(folder));
    // Comes after ZENDREL_HOME is set; moving this or the list loads above it would read from
    // another folder.
    const Settings settings = ReadSettings(CConfig()).values;
    EntrySequence catalogue;
    QString error;
    if (!LoadListFile(platform::ProgramFilePath(QString::fromLatin1(kListFileName)), catalogue,
                      &error)) {
        std::fprintf(stderr, "zendrel-list: cannot read %s/%s: %s\n", dir, kListFileName,
                     error.toUtf8().constData());
        return 1;
    }
    EntrySequence favorites;
    // Result ignored: an unreadable favourites file does not stop the scan.
    LoadListFile(FavoritesFilePath(), favorites);
    // Seeded from the settings and handed to the scan; its fields make up the last output line.
    refresh::NewestRelease newest = refresh::NewestRelease::FromSettings(settings);
    // Fixes the scan's present moment at `at`, so one --now value gives the same output on every
    // run.
    const platform::ManualClock clock(at);
    refresh::ScanInstalled(catalogue, favorites, refresh::SearchBases::FromSettings(settings),
                           newest, clock);
    // One entry at a time: the output of a long list is never held whole.
    for (const CatalogueEntry& e : catalogue) {
        const QByteArray line = ScannedEntryJson(e);
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    }
    const QByteArray out = "{" + Key("hasNewRelease") + (newest.hasNewRelease ? "true" : "false") +
                           ',' + Key("newYear") + QByteArray::number(newest.newYear) + ',' +
                           Key("newMonth") + QByteArray::number(newest.newMonth) + ',' +
                           Key("newDay") + QByteArray::number(newest.newDay) + "}\n";
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

// Dispatches on the argument count as well as the command: "scan DIR --now" (four arguments) or a
// bare "crc" matches no branch and ends with the usage text and exit status 2.
int main(int argc, char** argv)
{
    // With no argument the command is the empty string, so strcmp never receives a null pointer.
    const char* command = argc > 1 ? argv[1] : "";
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::strcmp(command, "parse") == 0 && argc == 3)
        return Parse(argv[2]);
    if (std::strcmp(command, "crc") == 0 && argc >= 3)
        return Crc(argc - 2, argv + 2);
    if (std::strcmp(command, "scan") == 0 && argc == 3)
        return Scan(argv[2], nullptr);
    if (std::strcmp(command, "scan") == 0 && argc == 5 && std::strcmp(argv[3], "--now") == 0)
        return Scan(argv[2], argv[4]);
    std::fputs(kUsage, stderr);
    return 2;
}
