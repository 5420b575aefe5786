// The markers in a list entry's notes over any text: status and notes are
// derived for an installed and a not installed quibbit.
#include "refresh/StatusNotes.h"

#include <QDateTime>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const platform::ManualClock clock(QDateTime(QDate(2022, 1, 20), QTime(12, 0)));
    const QString notes =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (bool installed : {false, true}) {
        CatalogueEntry entry;
        entry.gameName = QStringLiteral("Chess");
        entry.site = QStringLiteral("Arena");
        entry.notes = notes;
        entry.releaseDate = QStringLiteral("1/10/2022");
        entry.installed = installed;
        refresh::NewestRelease newest;
        refresh::DeriveStatusAndNotes(entry, newest, clock);
    }
    refresh::MarkerText(notes, u"GEN:");
    return 0;
}
