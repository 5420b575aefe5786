#include "catalogue/QuibbitLocation.h"

#include "platform/Paths.h"

#include <QFileInfo>

QStringList ExecutableSearchBases(const QString& prevInstallDir, const QString& installDir)
{
    QStringList bases;
    if (!prevInstallDir.isEmpty())
        bases << prevInstallDir;
    bases << installDir << platform::GamesFolder() << platform::DefaultInstallDir()
          << platform::SystemProgramsFolder();
    return bases;
}

QString FindExecutable(const QStringList& bases, const QString& title, const QString& exeName)
{
    if (!platform::IsSafeFileName(title) || !platform::IsSafeFileName(exeName))
        return QString();
    for (const QString& base : bases) {
        // An unset folder names no place; it must not turn into the root.
        if (base.isEmpty())
            continue;
        const QString candidate = platform::JoinPath(base, title, exeName);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}
