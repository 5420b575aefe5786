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
#include "Trailer.h"
#include "catalogue/FileCrc32.h"

#include <QByteArray>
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

QString Text(std::string_view view)
{
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

[[noreturn]] void Fail(const QString& message)
{
    std::fprintf(stderr, "demo-site-windows: %s\n", message.toLocal8Bit().constData());
    std::exit(1);
}

void WriteOut(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        Fail(QStringLiteral("cannot create the folder of %1").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        Fail(QStringLiteral("cannot write %1").arg(path));
}

std::string ReadProgram(const QString& path)
{
    const auto bytes = demo::ReadWholeFile(QFile::encodeName(path).toStdString());
    if (!bytes || bytes->empty())
        Fail(QStringLiteral("cannot read %1 (build it first, or pass --bin)").arg(path));
    return *bytes;
}

// The quibbit as installed: the build for its word size with its window
// title and version appended, as the native demo quibbits carry theirs.
QByteArray QuibbitFile(const std::string& program, const demo::DemoQuibbit& q)
{
    const std::string resName =
        QFileInfo(Text(q.exeName)).completeBaseName().toLower().toStdString();
    const std::string bytes = demo::WithTrailer(
        program,
        demo::PackFields({std::string(q.windowTitle), resName, std::string(demo::kWindowClass),
                          std::string(q.version)}),
        demo::kQuibbitMagic);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void RunMakensis(const QString& makensis, const QString& script, const demo::DemoQuibbit& q,
                 const QString& quibbit, const QString& installer)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(makensis, {QStringLiteral("-V2"), QStringLiteral("-DEXE_NAME=") + Text(q.exeName),
                             QStringLiteral("-DQUIBBIT=") + quibbit,
                             QStringLiteral("-DTITLE=") + Text(q.title),
                             QStringLiteral("-DOUTFILE=") + installer, script});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        Fail(QStringLiteral("%1 failed for %2:\n%3")
                 .arg(makensis, Text(q.title), QString::fromLocal8Bit(process.readAll())));
}

} // namespace

int main(int argc, char** argv)
{
    QString out;
    QString bin;
    QString makensis;
    QString script;
    QDate today = QDate::currentDate();
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString option = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (option == QLatin1String("--out"))
            out = value;
        else if (option == QLatin1String("--bin"))
            bin = value;
        else if (option == QLatin1String("--makensis"))
            makensis = value;
        else if (option == QLatin1String("--script"))
            script = value;
        else if (option == QLatin1String("--today"))
            today = QDate::fromString(value, Qt::ISODate);
        else
            Fail(QStringLiteral("unknown option %1").arg(option));
    }
    if (out.isEmpty() || bin.isEmpty() || makensis.isEmpty() || script.isEmpty() ||
        argc % 2 == 0 || !today.isValid())
        Fail(QStringLiteral("usage: demo-site-windows --out <folder> --bin <folder> "
                            "--makensis <program> --script <Installer.nsi> [--today yyyy-MM-dd]"));
    if (!QFileInfo(script).isFile())
        Fail(QStringLiteral("no installer script %1").arg(script));

    QTemporaryDir scratch;
    if (!scratch.isValid())
        Fail(QStringLiteral("cannot create a temporary folder"));
    QByteArray catalogue;
    for (const demo::WindowsDemoQuibbit& w : demo::kWindowsDemoQuibbits) {
        const demo::DemoQuibbit& q = w.quibbit;
        const std::string program =
            ReadProgram(QStringLiteral("%1/demo-win-quibbit%2.exe").arg(bin).arg(w.bits));
        // The file makensis packs, under the name it is installed as.
        const QString quibbit = scratch.filePath(Text(q.setupName) + QLatin1Char('/') +
                                                 Text(q.exeName));
        WriteOut(quibbit, QuibbitFile(program, q));
        std::uint32_t crc = 0;
        if (FileCrc32(quibbit, crc) != 0)
            Fail(QStringLiteral("cannot read back %1").arg(quibbit));

        const QString installer = QStringLiteral("%1/download/%2.exe").arg(out, Text(q.setupName));
        if (!QDir().mkpath(QFileInfo(installer).path()))
            Fail(QStringLiteral("cannot create the folder of %1").arg(installer));
        RunMakensis(makensis, QFileInfo(script).absoluteFilePath(), q, quibbit,
                    QFileInfo(installer).absoluteFilePath());

        const QStringList fields{Text(q.gameName),
                                 Text(q.site),
                                 Text(q.title),
                                 Text(q.exeName),
                                 Text(q.setupName),
                                 Crc32Text(crc),
                                 today.addDays(-q.releaseDaysAgo).toString(QStringLiteral("M/d/yyyy")),
                                 Text(q.notes)};
        catalogue += fields.join(QLatin1Char('#')).toLocal8Bit() + '\n';
    }
    WriteOut(out + QStringLiteral("/appdata/windows.gnames.txt"), catalogue);
    return 0;
}
