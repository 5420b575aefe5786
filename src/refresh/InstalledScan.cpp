#include "refresh/InstalledScan.h"

#include "catalogue/Config.h"
#include "catalogue/FileCrc32.h"
#include "catalogue/QuibbitLocation.h"
#include "platform/Paths.h"

namespace refresh {

SearchBases SearchBases::FromSettings(const Settings& settings)
{
    SearchBases b;
    b.prevInstallDir = settings.prevInstallDir;
    b.installDir = settings.installDir;
    b.gamesFolder = platform::GamesFolder();
    b.defaultInstallDir = platform::DefaultInstallDir();
    b.systemProgramsFolder = platform::SystemProgramsFolder();
    return b;
}

QStringList SearchBases::Ordered() const
{
    QStringList list;
    for (const QString* base :
         {&prevInstallDir, &installDir, &gamesFolder, &defaultInstallDir, &systemProgramsFolder}) {
        if (!base->isEmpty())
            list.append(*base);
    }
    return list;
}

void ApplyInstalledCheck(CatalogueEntry& entry, const QString& path)
{
    if (entry.installedPath.isEmpty())
        entry.installedPath = path;
    entry.installed = true;
    std::uint32_t crc = 0;
    if (CachedFileCrc32(entry.installedPath, crc) != 0)
        return;
    const QString text = Crc32Text(crc);
    if (text != entry.checksum && !entry.checksum.isEmpty()) {
        entry.status = QString::fromUtf16(kStatusUpdate);
        entry.updateAvailable = true;
    } else if (text == entry.checksum && entry.status == kStatusUpdate) {
        entry.status.clear();
        entry.baseStatus.clear();
        entry.updateAvailable = false;
    }
}

void CopyToFavorites(const CatalogueEntry& entry, EntrySequence& favorites)
{
    const QuibbitKey key(entry.gameName, entry.site);
    for (qsizetype i = favorites.IndexOf(key); i >= 0; i = favorites.IndexOf(key, i + 1)) {
        CatalogueEntry favorite = favorites.at(i);
        favorite.status = entry.status;
        favorite.installed = entry.installed;
        favorites.SetLearned(i, favorite);
    }
}

void ScanInstalled(EntrySequence& catalogue, EntrySequence& favorites, const SearchBases& bases,
                   NewestRelease& newest, const platform::Clock& clock)
{
    // One instant for the whole pass, in UTC: reading the local clock costs
    // a look at the time-zone file each time.
    const platform::ManualClock passClock(clock.Now().toUTC(), clock.Tick());
    // Each base is listed once for the whole pass.
    const QStringList ordered = bases.Ordered();
    const FolderListings listings(ordered);
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        CatalogueEntry entry = catalogue.at(i);
        const QString path = FindExecutable(ordered, entry.title, entry.exeName, &listings);
        const bool found = !path.isEmpty();
        if (found)
            ApplyInstalledCheck(entry, path);
        // Status and installed do not change after the last point that copies
        // them, so one copy at the end leaves the favourites as copying at
        // every point would.
        const bool copy = DeriveStatusAndNotes(entry, newest, passClock);
        catalogue.SetLearned(i, entry);
        if (found || copy)
            CopyToFavorites(entry, favorites);
    }
}

} // namespace refresh
