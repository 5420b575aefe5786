#include "platform/ProgramFolder.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

namespace platform {

QString ExecutableFolder()
{
    // /proc/self/exe works before (and without) a QCoreApplication.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

static QString XdgDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rules ignore a relative value.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/zendrel");
}

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("ZENDREL_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    const QString exeDir = ExecutableFolder();
    if (QFileInfo::exists(exeDir + QLatin1Char('/') + QLatin1String(kPortableMarker)))
        return exeDir;
    const QString data = XdgDataFolder();
    QDir().mkpath(data);
    return data;
}

QString ProgramFilePath(const QString& name)
{
    return ProgramFolder() + QLatin1Char('/') + name;
}

QString ShippedDataFolder()
{
    return QDir::cleanPath(ExecutableFolder() + QLatin1Char('/') +
                           QLatin1String(ZENDREL_SHIPPED_DATA_FROM_BIN));
}

bool ProvideShippedFile(const QString& name)
{
    const QString target = ProgramFilePath(name);
    // A dangling link counts as a file that is there: it is the user's.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return false;
    QFile shipped(ShippedDataFolder() + QLatin1Char('/') + name);
    if (!QFileInfo(shipped.fileName()).isFile() || !shipped.open(QIODevice::ReadOnly))
        return false;
    // Written whole or not at all: a half copy would hide the shipped list
    // from every later start.
    return WriteFileAtomically(target, shipped.readAll(), nullptr, LinkAtPath::Follow);
}

} // namespace platform
