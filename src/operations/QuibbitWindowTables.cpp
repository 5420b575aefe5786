/*
 * Derives the text that a launched quibbit's window title carries and looks for it among the
 * running windows, using the header's tables for shorter keys and alternative sites.
 */
#include "operations/QuibbitWindowTables.h"

#include "operations/RunningDetection.h"

namespace operations {

QString WatchKeyFor(const QString& title)
{
    static const QString word = QStringLiteral("Quibbit");
    const qsizetype at = title.indexOf(word);
    QString key = at < 0 ? title.left(4) : title.left(at + word.size());
    // Every row is checked, so when several prefixes match, the last one wins, and a table key
    // replaces the computed key.
    for (const WatchKeyRow& row : kWatchKeyRows) {
        if (title.startsWith(QString::fromUtf8(row.fullTitle)))
            key = QString::fromUtf8(row.watchKey);
    }
    return key;
}

bool IsWatchedQuibbitRunning(const RunningWindows& windows, const QByteArray& key,
                             const QByteArray& site)
{
    if (windows.IsQuibbitRunning(key, site))
        return true;
    // An alternative site is tried only after the catalogue site failed, and only for a key
    // exactly equal to the row's watchKey.
    for (const AltSiteRow& row : kAltSiteRows) {
        if (key == row.watchKey && windows.IsQuibbitRunning(key, QByteArray(row.site)))
            return true;
    }
    return false;
}

} // namespace operations
