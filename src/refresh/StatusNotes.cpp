/*
 * Turns the markers a list entry carries in its notes into the status and notes the list shows.
 * DeriveStatusAndNotes reads a copy of the raw notes and takes the first case that applies: a
 * badge (a dated one only while recent), an update entry's UPDATE: text, or, for an entry with a
 * release date and no status, "New" when it is recent. A STATUS:text@note: marker then fills a
 * status still empty. All positions go through Find and Piece, whose edge rules the marker parsing
 * relies on; besides the entry itself, the only state written is the NewestRelease raised for new
 * releases not installed.
 */
#include "refresh/StatusNotes.h"

#include "catalogue/Config.h"

namespace refresh {

namespace {

constexpr QStringView kGen = u"GEN:";
constexpr QStringView kUpdate = u"UPDATE:";
constexpr QStringView kBadge = u"BADGE:";
constexpr QStringView kDatedBadge = u"BADGE:{";
constexpr QStringView kStatus = u"STATUS:";

// Positions follow one set of rules: not found is -1, a search starting at or
// past the end finds nothing, and a piece whose end lies before its start is
// empty. The odd marker layouts depend on exactly this.
qsizetype Find(const QString& text, QStringView what, qsizetype from = 0)
{
    if (from < 0)
        from = 0;
    if (from >= text.size())
        return -1;
    return text.indexOf(what, from);
}

// Example: Piece("ab:c", 3, -1) is empty because -1 - 3 < 0, so a closing colon that Find did not
// find yields empty text, not the rest of the string.
QString Piece(const QString& text, qsizetype from, qsizetype to)
{
    if (to - from < 0 || from < 0 || from > text.size())
        return QString();
    return text.mid(from, to - from);
}

QString TextUpToColon(const QString& text, qsizetype start)
{
    return Piece(text, start, Find(text, u":", start));
}

void AppendGeneralNote(CatalogueEntry& entry, const QString& raw)
{
    if (!raw.contains(kGen))
        return;
    // Only notes longer than five characters are set apart by a blank line.
    if (entry.notes.size() > 5)
        entry.notes += QStringLiteral("\r\n\r\n");
    entry.notes += QStringLiteral("NOTE: ") + MarkerText(raw, kGen);
}

} // namespace

NewestRelease NewestRelease::FromSettings(const Settings& settings)
{
    NewestRelease r;
    // hasNewRelease keeps its default false; only a scan raises it.
    r.newYear = settings.newYear;
    r.newMonth = settings.newMonth;
    r.newDay = settings.newDay;
    return r;
}

QString MarkerText(const QString& text, QStringView marker)
{
    const qsizetype at = Find(text, marker);
    if (at < 0)
        return QString();
    return TextUpToColon(text, at + marker.size());
}

bool DeriveStatusAndNotes(CatalogueEntry& entry, NewestRelease& newest,
                          const platform::Clock& clock)
{
    // A copy: entry.notes is overwritten below while the markers are still read from the text the
    // list gave.
    const QString raw = entry.notes;
    bool handled = false;
    bool copyToFavorites = false;

    bool recent = false;
    qsizetype badgeClose = -1;
    // Example: in "BADGE:{date}Great:" the dated form sits where BADGE: does, the date lies
    // between the brace and the first '}', and the badge text starts after that '}'.
    const qsizetype datedBadge = Find(raw, kDatedBadge);
    if (datedBadge >= 0) {
        const qsizetype dateStart = datedBadge + kDatedBadge.size();
        badgeClose = Find(raw, u"}", dateStart);
        if (badgeClose >= 0) {
            const int hours = HoursSince(Piece(raw, dateStart, badgeClose), clock);
            // A negative hour count, or one past kDatedBadgeLastHour (167), leaves the dated badge
            // out.
            recent = hours >= 0 && hours <= kDatedBadgeLastHour;
        }
    }

    const qsizetype badge = Find(raw, kBadge);
    // A plain BADGE: always applies; a dated one applies only while recent, and otherwise the
    // entry falls through to the later cases.
    if (badge >= 0 && (recent || datedBadge < 0)) {
        entry.status = QString::fromUtf16(kStatusBadge);
        entry.baseStatus = entry.status;
        const qsizetype start = recent ? badgeClose + 1 : badge + kBadge.size();
        entry.notes = QStringLiteral("BADGE: ") + TextUpToColon(raw, start);
        handled = true;
        if (entry.updateAvailable && raw.contains(kUpdate))
            entry.updateNotes += MarkerText(raw, kUpdate);
        AppendGeneralNote(entry, raw);
        copyToFavorites = true;
    } else if (entry.status == kStatusUpdate && raw.contains(kUpdate)) {
        entry.updateNotes = MarkerText(raw, kUpdate);
        // Without GEN:, handled stays false and the notes are cleared at the end, since the status
        // is not empty.
        if (raw.contains(kGen)) {
            entry.notes = MarkerText(raw, kGen);
            handled = true;
        }
    } else if (!entry.releaseDate.isEmpty() && entry.status.isEmpty()) {
        const DateAge age = AgeOfDate(entry.releaseDate, clock);
        // Example: a date 100 hours old is under 720, so the entry shows New; the newest date
        // moves only for an entry not installed whose date is later than the one already shown.
        if (age.hours < kNewReleaseHours) {
            if (!entry.installed && age.date > newest.Date()) {
                newest.newYear = age.date.year;
                newest.newMonth = age.date.month;
                newest.newDay = age.date.day;
                newest.hasNewRelease = true;
            }
            entry.status = QString::fromUtf16(kStatusNew);
            entry.baseStatus = entry.status;
        }
        // Favourites get the status whether or not it became New.
        copyToFavorites = true;
    }

    if (entry.status.isEmpty()) {
        // A status still empty here means no case above changed the notes, so this reads the text
        // as the list gave it.
        const qsizetype marker = Find(entry.notes, kStatus);
        if (marker >= 0) {
            const QString notes = entry.notes;
            const qsizetype start = marker + kStatus.size();
            const qsizetype at = Find(notes, u"@", start);
            // Example: "STATUS:Beta@Try it:" gives status "Beta" and notes "Try it"; without '@',
            // at is -1, the status comes out empty and the notes become the text before the first
            // colon.
            const qsizetype colon = Find(notes, u":", at + 1);
            entry.notes = Piece(notes, at + 1, colon);
            entry.status = Piece(notes, start, at);
            entry.baseStatus = entry.status;
            handled = true;
            AppendGeneralNote(entry, raw);
            copyToFavorites = true;
        }
    }

    // A New or status-less entry keeps only its GEN: text; any other unhandled entry loses its
    // notes.
    if ((entry.status.isEmpty() || entry.status == kStatusNew) && entry.notes.contains(kGen))
        entry.notes = MarkerText(entry.notes, kGen);
    else if (!handled)
        entry.notes.clear();
    return copyToFavorites;
}

} // namespace refresh
