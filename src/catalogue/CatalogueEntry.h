#pragma once

#include <QString>

// One quibbit of the catalogue: what the list file says about it and what the
// program learns about it on this computer. Copied by value; identified by
// (gameName, site), compared exactly.
struct CatalogueEntry {
    // What every refill of the list reads comes first, close together.
    QString gameName;
    QString site;
    QString status;
    bool installed = false;
    bool updateAvailable = false;

    QString title;
    QString exeName;
    QString setupName;
    QString installedPath;
    QString uninstallerPath;
    QString notes;
    QString updateNotes;
    QString baseStatus;
    QString checksum;
    QString releaseDate;
    // The installer's SHA-256 (lower-case hex) when the list gives one.
    QString installerSha256;

    bool SameQuibbit(const QString& game, const QString& gameSite) const
    {
        return gameName == game && site == gameSite;
    }
    friend bool operator==(const CatalogueEntry&, const CatalogueEntry&) = default;
};
