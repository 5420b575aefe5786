#pragma once

#include "catalogue/EntrySequence.h"
#include "platform/Tick.h"
#include "refresh/StatusNotes.h"

#include <QStringList>

struct Settings;

namespace refresh {

// The folders a quibbit's executable is looked for in, as base/title/exeName.
struct SearchBases {
    QString prevInstallDir; // searched first, only when set
    QString installDir;
    QString gamesFolder;
    QString defaultInstallDir;
    QString systemProgramsFolder;

    static SearchBases FromSettings(const Settings& settings);
    // The bases in search order; empty ones are left out, so no lookup ever
    // starts at the file system's root.
    QStringList Ordered() const;
};

// Marks an entry found at `path` installed and compares its executable's CRC
// with the catalogue's checksum. An executable that cannot be read leaves the
// update state and status as they were.
void ApplyInstalledCheck(CatalogueEntry& entry, const QString& path);

// Every favourite of the same quibbit takes the entry's status and installed flag.
void CopyToFavorites(const CatalogueEntry& entry, EntrySequence& favorites);

// One pass over a freshly loaded catalogue: locates each quibbit, checks its
// version, derives its status and notes, mirrors the result into `favorites`,
// and raises `newest` for new quibbits that are not installed.
void ScanInstalled(EntrySequence& catalogue, EntrySequence& favorites, const SearchBases& bases,
                   NewestRelease& newest, const platform::Clock& clock);

} // namespace refresh
