// Writes the Windows part of the demo site: one NSIS installer per Windows
// demo quibbit under download/ and their catalogue lines in
// appdata/windows.gnames.txt, kept apart from the native catalogue so the
// demo lists them only where Wine can run them.
//
//   demo-site-windows --out <folder> --bin <folder> --makensis <program>
//                     --script <Installer.nsi> [--today yyyy-MM-dd]
//
// --bin holds demo-win-quibbit32.exe and demo-win-quibbit64.exe.
#include "DemoTables.h"
#include "SiteFiles.h"
#include "catalogue/FileCrc32.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

namespace {

using demo::Fail;
using demo::Text;

// Output is merged into one channel, so a failure message carries everything makensis printed; the
// quibbit's name, file, title and installer path reach the script as defines.
void RunMakensis(const QString& makensis, const QString& script, const demo::DemoQuibbit& q,
                 const QString& quibbit, const QString& installer)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(makensis, {QStringLiteral("-V2"), QStringLiteral("-DEXE_NAME=") + Text(q.exeName),
                             QStringLiteral("-DQUIBBIT=") + quibbit,
                             QStringLiteral("-DTITLE=") + Text(q.title),
                             QStringLiteral("-DOUTFILE=") + installer, script});
    // A run longer than 120 seconds, a crash or a nonzero exit code all end in Fail with the
    // output.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        Fail(QStringLiteral("%1 failed for %2:\n%3")
                 .arg(makensis, Text(q.title), QString::fromLocal8Bit(process.readAll())));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("demo-site-windows"));
    const QString usage =
        QStringLiteral("usage: demo-site-windows --out <folder> --bin <folder> "
                       "--makensis <program> --script <Installer.nsi> [--today yyyy-MM-dd]");
    const QMap<QString, QString> options = demo::ParseOptions(
        argc, argv,
        {QStringLiteral("--out"), QStringLiteral("--bin"), QStringLiteral("--makensis"),
         QStringLiteral("--script"), QStringLiteral("--today")},
        usage);
    const QString out = options.value(QStringLiteral("--out"));
    const QString bin = options.value(QStringLiteral("--bin"));
    const QString makensis = options.value(QStringLiteral("--makensis"));
    const QString script = options.value(QStringLiteral("--script"));
    const QDate today =
        options.contains(QStringLiteral("--today"))
            ? QDate::fromString(options.value(QStringLiteral("--today")), Qt::ISODate)
            : QDate::currentDate();
    // Unlike demo-site, --bin has no default and all four paths are required.
    if (out.isEmpty() || bin.isEmpty() || makensis.isEmpty() || script.isEmpty() ||
        !today.isValid())
        Fail(usage);
    if (!QFileInfo(script).isFile())
        Fail(QStringLiteral("no installer script %1").arg(script));

    QTemporaryDir scratch;
    if (!scratch.isValid())
        Fail(QStringLiteral("cannot create a temporary folder"));
    QByteArray catalogue;
    for (const demo::WindowsDemoQuibbit& w : demo::kWindowsDemoQuibbits) {
        const demo::DemoQuibbit& q = w.quibbit;
        // w.bits picks the build: 64 reads demo-win-quibbit64.exe from bin.
        const std::string program =
            demo::ReadProgram(QStringLiteral("%1/demo-win-quibbit%2.exe").arg(bin).arg(w.bits));
        // The file makensis packs, under the name it is installed as.
        const QString quibbit =
            scratch.filePath(Text(q.setupName) + QLatin1Char('/') + Text(q.exeName));
        demo::WriteOut(quibbit, demo::QuibbitFile(program, q, q.version));
        std::uint32_t crc = 0;
        // The CRC is taken from the very file handed to makensis, so the catalogue checksum
        // describes those bytes.
        if (FileCrc32(quibbit, crc) != 0)
            Fail(QStringLiteral("cannot read back %1").arg(quibbit));

        const QString installer = QStringLiteral("%1/download/%2.exe").arg(out, Text(q.setupName));
        // The download folder is created before makensis runs, since makensis writes to OUTFILE.
        if (!QDir().mkpath(QFileInfo(installer).path()))
            Fail(QStringLiteral("cannot create the folder of %1").arg(installer));
        // Absolute paths keep the script and installer locations independent of the working folder
        // makensis uses.
        RunMakensis(makensis, QFileInfo(script).absoluteFilePath(), q, quibbit,
                    QFileInfo(installer).absoluteFilePath());

        // The field order is the same as in the native catalogue, but the notes are used as they
        // stand, with no {badge} date filled in.
        const QStringList fields{
            Text(q.gameName),
            Text(q.site),
            Text(q.title),
            Text(q.exeName),
            Text(q.setupName),
            Crc32Text(crc),
            today.addDays(-q.releaseDaysAgo).toString(QStringLiteral("M/d/yyyy")),
            Text(q.notes)};
        catalogue += fields.join(QLatin1Char('#')).toLocal8Bit() + '\n';
    }
    // Written once after the loop, so a failure in any makensis run leaves no partial Windows
    // catalogue from this run.
    demo::WriteOut(out + QStringLiteral("/appdata/windows.gnames.txt"), catalogue.toStdString());
    return 0;
}
