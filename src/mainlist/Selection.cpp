/*
 * Works out, after a selection or an install, whether the selected entry counts as installed,
 * brings its installed, update and status fields in line, and picks the action button to show. Two
 * small helpers decide whether the info box keeps its text and which notes it shows.
 */
#include "mainlist/Selection.h"

#include "catalogue/FileCrc32.h"

#include <algorithm>

namespace {

// The info box is read back into a 100-character buffer.
constexpr qsizetype kInfoReadLimit = 99;

} // namespace

EntryVerdict EvaluateSelectedEntry(CatalogueEntry& entry, const QStringList& bases,
                                   const InstallWatch& watch, std::uint32_t& lastCrc)
{
    EntryVerdict verdict;
    const QString candidate = FindExecutable(bases, entry.title, entry.exeName);
    if (!candidate.isEmpty() && entry.installedPath.isEmpty())
        entry.installedPath = candidate;

    if (!watch.updatingInstalled) {
        verdict.installedNow = !candidate.isEmpty() || !entry.installedPath.isEmpty();
    } else if (FileCrc32(entry.installedPath, lastCrc) != 0) {
        verdict.installedNow = false;
    } else {
        // A changed file means the installer has replaced it; an unchanged
        // one may already be the catalogue's version.
        verdict.installedNow =
            lastCrc != watch.preUpdateCrc || Crc32Text(lastCrc) == entry.checksum;
    }

    if (!verdict.installedNow) {
        verdict.button = SelectionButton::Install;
        return verdict;
    }

    entry.installed = true;
    if (watch.updatingInstalled && entry.updateAvailable) {
        entry.updateAvailable = false;
        if (entry.status == u"Update") {
            entry.status.clear();
            verdict.statusCleared = true;
        }
    }
    // Update takes precedence over Running, which takes precedence over Launch.
    if (entry.updateAvailable)
        verdict.button = SelectionButton::Update;
    else if (entry.status == u"Running")
        verdict.button = SelectionButton::Running;
    else
        verdict.button = SelectionButton::Launch;
    return verdict;
}

bool KeepsInfoText(QStringView infoText, bool updateAllRunning)
{
    if (updateAllRunning)
        return true;
    // Only the first 99 characters are searched, so "Install: " starting at character 95 is not
    // found.
    const QStringView read = infoText.first(std::min(infoText.size(), kInfoReadLimit));
    return read.contains(u"Install: ") || read.contains(u"Launch: ");
}

const QString& NotesToShow(const CatalogueEntry& entry)
{
    return entry.updateAvailable ? entry.updateNotes : entry.notes;
}
