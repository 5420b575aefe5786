#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The folders in which a quibbit's executable is looked for, in order:
// prevInstallDir (only when not empty), installDir, ~/Games,
// ~/Games/Zendrel Quibbits, /opt.
QStringList ExecutableSearchBases(const QString& prevInstallDir, const QString& installDir);

// The names in each search base, read once, so a scan of many quibbits asks
// the file system only about title folders that exist. A base that cannot
// be listed is asked about every name, as without a listing.
class FolderListings {
public:
    explicit FolderListings(const QStringList& bases);
    // False only when base `index` was listed and holds no entry `name`
    // (in the file system's encoding).
    bool MayHold(qsizetype index, const QByteArray& encodedName) const;

private:
    std::vector<std::optional<QSet<QByteArray>>> names_;
};

// The first base/title/exeName that is a regular file (or a link to one).
// Empty when there is none, or when title or exeName is not a safe single
// path component (then nothing is looked up at all). `listings`, made over
// the same bases, spares the lookups in bases without the title folder.
QString FindExecutable(const QStringList& bases, const QString& title, const QString& exeName,
                       const FolderListings* listings = nullptr);
