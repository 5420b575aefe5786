// Writes the demo web site: the catalogue, one installer per quibbit, an
// older build of one quibbit, and the program's version file and setup.
// Everything but the dates depends only on the built programs.
//
//   demo-site --out <folder> [--bin <folder>] [--today yyyy-MM-dd]
#include "DemoTables.h"
#include "SiteFiles.h"
#include "Trailer.h"
#include "catalogue/FileCrc32.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using demo::Fail;
using demo::QuibbitFile;
using demo::Text;
using demo::WriteOut;

// A program the build wrote beside this one (or into --bin).
std::string ReadProgram(const QString& bin, const char* name)
{
    // bin and the program name are joined with '/'.
    return demo::ReadProgram(bin + QLatin1Char('/') + QLatin1String(name));
}

QString DateText(const QDate& date)
{
    // Month and day have no leading zeros: 2023-06-05 gives "6/5/2023", the date form of the
    // catalogue lines.
    return date.toString(QStringLiteral("M/d/yyyy"));
}

QString Checksum(const QTemporaryDir& scratch, const std::string& bytes)
{
    // The bytes go to one reused scratch file and are read back with FileCrc32, so the catalogue
    // checksum is computed the same way as for a file on disk.
    const QString path = scratch.filePath(QStringLiteral("quibbit"));
    WriteOut(path, bytes, false);
    std::uint32_t crc = 0;
    if (FileCrc32(path, crc) != 0)
        Fail(QStringLiteral("cannot read back %1").arg(path));
    return Crc32Text(crc);
}

QString Notes(const demo::DemoQuibbit& q, const QDate& today)
{
    QString notes = Text(q.notes);
    // Each "{badge}" placeholder becomes a braced date badgeDaysAgo days before today: today
    // 2023-06-15 with badgeDaysAgo 6 gives "{6/9/2023}".
    notes.replace(QStringLiteral("{badge}"),
                  QLatin1Char('{') + DateText(today.addDays(-q.badgeDaysAgo)) + QLatin1Char('}'));
    return notes;
}

// News for the demo's ticker: due from yesterday for a month, shown for the
// first hour of each run; the second one is too long for the strip.
std::string TickerSchedule(const QDate& today)
{
    const auto date = [](const QDate& d) { return d.toString(QStringLiteral("M/d/yyyy")); };
    // With today 2023-06-15 each entry runs from "6/14/2023 12:00 AM" to "7/15/2023 11:59 PM".
    const QString from = date(today.addDays(-1)) + QStringLiteral(" 12:00 AM\n");
    const QString to = date(today.addDays(30)) + QStringLiteral(" 11:59 PM\n");
    QString text;
    for (const char* news : {"Welcome to Zendrel! New quibbits arrive every week.",
                             "Tip: double-click a quibbit to launch it, and keep the ones you "
                             "like best under the Favorites tab."})
        text += from + to + QStringLiteral("3600\nZENDRELMAIN\n") + QLatin1String(news) +
                QStringLiteral("\n\n");
    return text.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("demo-site"));
    const QMap<QString, QString> options = demo::ParseOptions(
        argc, argv, {QStringLiteral("--out"), QStringLiteral("--bin"), QStringLiteral("--today")},
        QStringLiteral("usage: demo-site --out <folder> [--bin <folder>] [--today yyyy-MM-dd]"));
    const QString out = options.value(QStringLiteral("--out"));
    // Without --bin, the programs are read from the folder of argv[0].
    const QString bin = options.value(QStringLiteral("--bin"),
                                      QFileInfo(QFile::decodeName(argv[0])).absolutePath());
    // A --today that is not yyyy-MM-dd gives an invalid date, which the check below turns into the
    // usage failure.
    const QDate today =
        options.contains(QStringLiteral("--today"))
            ? QDate::fromString(options.value(QStringLiteral("--today")), Qt::ISODate)
            : QDate::currentDate();
    if (out.isEmpty() || !today.isValid())
        Fail(QStringLiteral("usage: demo-site --out <folder> [--bin <folder>] "
                            "[--today yyyy-MM-dd]"));

    const std::string quibbit = ReadProgram(bin, "demo-quibbit");
    const std::string stub = ReadProgram(bin, "demo-installer");
    const std::string uninstaller = ReadProgram(bin, "demo-uninstaller");
    QTemporaryDir scratch;
    if (!scratch.isValid())
        Fail(QStringLiteral("cannot create a temporary folder"));

    QByteArray catalogue;
    for (const demo::DemoQuibbit& q : demo::kDemoQuibbits) {
        // The quibbit executable for this entry at its current version; its bytes also feed the
        // catalogue checksum below.
        const std::string exe = QuibbitFile(quibbit, q, q.version);
        // The installer is the stub with a trailer that packs the exe name, the exe and the
        // uninstaller, tagged with kInstallerMagic.
        const std::string installer =
            demo::WithTrailer(stub, demo::PackFields({std::string(q.exeName), exe, uninstaller}),
                              demo::kInstallerMagic);
        WriteOut(QStringLiteral("%1/download/%2.exe").arg(out, Text(q.setupName)), installer, true);

        const QStringList fields{Text(q.gameName),
                                 Text(q.site),
                                 Text(q.title),
                                 Text(q.exeName),
                                 Text(q.setupName),
                                 Checksum(scratch, exe),
                                 DateText(today.addDays(-q.releaseDaysAgo)),
                                 Notes(q, today)};
        // Fields are joined with '#' in the order gameName, site, title, exeName, setupName,
        // checksum, date, notes, one LF-ended line per quibbit, in local 8-bit encoding.
        catalogue += fields.join(QLatin1Char('#')).toLocal8Bit() + '\n';

        // Only the entry matching both kOutdatedGame and kOutdatedSite gets an older build: its
        // folder is cleared, then written with the exe at kOutdatedVersion and an uninstaller
        // whose trailer names that exe.
        if (q.gameName == demo::kOutdatedGame && q.site == demo::kOutdatedSite) {
            const QString folder = QStringLiteral("%1/outdated/%2").arg(out, Text(q.title));
            QDir(folder).removeRecursively();
            WriteOut(folder + QLatin1Char('/') + Text(q.exeName),
                     QuibbitFile(quibbit, q, demo::kOutdatedVersion), true);
            WriteOut(folder + QLatin1Char('/') + Text(demo::kUninstallerName),
                     demo::WithTrailer(uninstaller, demo::PackFields({std::string(q.exeName)}),
                                       demo::kUninstallerMagic),
                     true);
        }
    }
    // Written after the loop so that it holds the line of every quibbit.
    WriteOut(out + QStringLiteral("/appdata/zendrel.gnames.txt"), catalogue.toStdString(), false);
    WriteOut(out + QStringLiteral("/tickertext/ticker.txt"), TickerSchedule(today), false);

    // The server offers the version the program is, so the demo starts quietly.
    WriteOut(out + QStringLiteral("/downloadverfiles/zendrelmainapp.txt"), "3.3\n", false);
    WriteOut(out + QStringLiteral("/download/DIREDURORAZIvazu.exe"), ReadProgram(bin, "demo-setup"),
             true);
    return 0;
}
