#pragma once

#include "catalogue/CatalogueEntry.h"
#include "platform/Tick.h"
#include "refresh/HoursSince.h"

struct Settings;

namespace refresh {

// The newest release date of a quibbit not installed that the user has been
// shown, and whether a scan has found a newer one since.
struct NewestRelease {
    int newYear = -115; // year - 1900
    int newMonth = 1;   // 0-11
    int newDay = 1;
    bool hasNewRelease = false;

    CalendarDate Date() const { return {newYear, newMonth, newDay}; }
    static NewestRelease FromSettings(const Settings& settings);
    friend bool operator==(const NewestRelease&, const NewestRelease&) = default;
};

// Texts of the list column "STATUS" that the scan sets.
inline constexpr char16_t kStatusUpdate[] = u"Update";
inline constexpr char16_t kStatusBadge[] = u"Badge";
inline constexpr char16_t kStatusNew[] = u"New";

// Entries released fewer hours ago than this show "New".
inline constexpr int kNewReleaseHours = 720;
// A dated badge stays for its day and the six after it.
inline constexpr int kDatedBadgeLastHour = 167;

// The text after the first `marker` up to the next ':'; empty when the marker
// or the closing ':' is missing.
QString MarkerText(const QString& text, QStringView marker);

// Sets status, baseStatus, notes and updateNotes from the markers in the
// entry's notes and its release date, and raises `newest` for a new quibbit
// that is not installed. Expects the notes as the list file gave them and the
// install state already settled. Returns true when the entry's status and
// installed flag are to be copied to its favourites.
bool DeriveStatusAndNotes(CatalogueEntry& entry, NewestRelease& newest,
                          const platform::Clock& clock);

} // namespace refresh
