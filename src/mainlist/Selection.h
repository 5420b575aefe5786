#pragma once

#include "catalogue/CatalogueEntry.h"
#include "catalogue/QuibbitLocation.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>

// A running install or update that the selection check may end.
struct InstallWatch {
    bool updatingInstalled = false; // the install goes over an installed quibbit
    std::uint32_t preUpdateCrc = 0; // CRC-32 of its executable when the update began
};

// Which action button the selected entry offers.
enum class SelectionButton {
    Update,  // Install button captioned "Update"
    Running, // Launch button captioned "Running", disabled
    Launch,  // Launch button captioned "Launch", enabled
    Install, // Install button, caption left as it is
};

struct EntryVerdict {
    bool installedNow = false;
    // The entry's status was "Update" and is now empty: every row of this
    // quibbit must show the empty status.
    bool statusCleared = false;
    SelectionButton button = SelectionButton::Install;
};

// The selection check for one catalogue entry of the selected row: finds its
// executable under `bases` (filling an empty installedPath), decides whether
// it is installed now (during an update: the executable's CRC-32, kept in
// `lastCrc`, differs from the one before the update or equals the catalogue's
// checksum), and updates installed, updateAvailable and status to match.
EntryVerdict EvaluateSelectedEntry(CatalogueEntry& entry, const QStringList& bases,
                                   const InstallWatch& watch, std::uint32_t& lastCrc);

// The info box keeps its text while update-all runs, and while it shows a
// start failure (its first 99 code units hold "Install: " or "Launch: ").
bool KeepsInfoText(QStringView infoText, bool updateAllRunning);

// What the info box shows for a selected entry: updateNotes when an update is
// available, notes otherwise.
const QString& NotesToShow(const CatalogueEntry& entry);
