/*
 * Helpers that the site generators share. ParseOptions reads the arguments, ReadProgram loads a
 * built program, QuibbitFile appends one catalogue entry's window title, lowercased exe base name,
 * window class and version to that program, and WriteOut stores the result. Every failure goes
 * through Fail, which prints the application name and the message and exits with status 1, so no
 * helper ever returns an error to its caller.
 */
#include "SiteFiles.h"

#include "Trailer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>

namespace demo {

QString Text(std::string_view view)
{
    // The size is passed explicitly because a string_view, such as a table entry, need not end in
    // a null byte.
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

void Fail(const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 message.toLocal8Bit().constData());
    std::exit(1);
}

QMap<QString, QString> ParseOptions(int argc, char** argv, const QStringList& known,
                                    const QString& usage)
{
    // argv[0] plus name/value pairs always gives an odd count; argc 4, for example, is the
    // program, one pair and a name with no value.
    if (argc % 2 == 0)
        Fail(usage);
    QMap<QString, QString> options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString option = QString::fromLocal8Bit(argv[i]);
        if (!known.contains(option))
            Fail(QStringLiteral("unknown option %1\n%2").arg(option, usage));
        // A repeated option replaces its earlier value, so the last one wins.
        options.insert(option, QString::fromLocal8Bit(argv[i + 1]));
    }
    return options;
}

std::string ReadProgram(const QString& path)
{
    const auto bytes = ReadWholeFile(QFile::encodeName(path).toStdString());
    // An empty file is rejected as well, so an empty build is never packed into a quibbit.
    if (!bytes || bytes->empty())
        Fail(QStringLiteral("cannot read %1 (build it first, or pass --bin)").arg(path));
    return *bytes;
}

void WriteOut(const QString& path, std::string_view bytes, bool executable)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        Fail(QStringLiteral("cannot create the folder of %1").arg(path));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.commit())
        Fail(QStringLiteral("cannot write %1").arg(path));
    // The execute bits are added after commit, on top of the permissions the committed file
    // already has.
    if (executable)
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner |
                                        QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

std::string QuibbitFile(const std::string& program, const DemoQuibbit& q, std::string_view version)
{
    // For "ChessQuibbit.exe" this gives "chessquibbit", because completeBaseName drops only the
    // last suffix.
    const std::string resName =
        QFileInfo(Text(q.exeName)).completeBaseName().toLower().toStdString();
    // The fields are packed in the order title, resource name, class, version, which is the order
    // the Windows quibbit reads.
    return WithTrailer(program,
                       PackFields({std::string(q.windowTitle), resName, std::string(kWindowClass),
                                   std::string(version)}),
                       kQuibbitMagic);
}

} // namespace demo
