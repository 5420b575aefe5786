/*
 * Searches an ordered list of base folders for base/title/exeName and gives the first regular
 * file. FolderListings can list each base once beforehand, so FindExecutable skips bases whose
 * listing lacks the title folder. A listing is matched to a base by its index, so it must be built
 * over the same list.
 */
#include "catalogue/QuibbitLocation.h"

#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <dirent.h>

QStringList ExecutableSearchBases(const QString& prevInstallDir, const QString& installDir)
{
    QStringList bases;
    if (!prevInstallDir.isEmpty())
        bases << prevInstallDir;
    bases << installDir << platform::GamesFolder() << platform::DefaultInstallDir()
          << platform::SystemProgramsFolder();
    return bases;
}

FolderListings::FolderListings(const QStringList& bases)
{
    names_.reserve(bases.size());
    for (const QString& base : bases) {
        std::optional<QSet<QByteArray>> names;
        // Names are kept as raw bytes, including "." and "..", and compared with QFile::encodeName
        // output; an empty or unreadable base keeps nullopt.
        if (DIR* dir = base.isEmpty() ? nullptr : ::opendir(QFile::encodeName(base).constData())) {
            names.emplace();
            while (const dirent* entry = ::readdir(dir))
                names->insert(QByteArray(entry->d_name));
            ::closedir(dir);
        }
        // An entry is pushed even for unlisted bases so that indexes stay aligned with bases.
        names_.push_back(std::move(names));
    }
}

bool FolderListings::MayHold(qsizetype index, const QByteArray& encodedName) const
{
    // An unknown index or an unlisted base answers true, sending the caller to the file system.
    if (index < 0 || static_cast<std::size_t>(index) >= names_.size() || !names_[index])
        return true;
    return names_[index]->contains(encodedName);
}

QString FindExecutable(const QStringList& bases, const QString& title, const QString& exeName,
                       const FolderListings* listings)
{
    if (!platform::IsSafeFileName(title) || !platform::IsSafeFileName(exeName))
        return QString();
    const QByteArray encodedTitle = listings ? QFile::encodeName(title) : QByteArray();
    for (qsizetype i = 0; i < bases.size(); ++i) {
        const QString& base = bases[i];
        // An unset folder names no place; it must not turn into the root.
        if (base.isEmpty() || (listings && !listings->MayHold(i, encodedTitle)))
            continue;
        const QString candidate = platform::JoinPath(base, title, exeName);
        // isFile follows links, so a link to a regular file counts.
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}
