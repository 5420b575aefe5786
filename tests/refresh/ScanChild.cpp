// Scans one quibbit under one base folder and prints what the scan decided;
// the tests run it as another user to meet an executable it cannot read.
// Usage: zendrel-refresh-scan <base> <title> <exeName> <checksum> <status before>
#include "refresh/InstalledScan.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fputs("usage: zendrel-refresh-scan base title exe checksum status\n", stderr);
        return 2;
    }
    CatalogueEntry e;
    e.gameName = QStringLiteral("Game");
    e.site = QStringLiteral("Site");
    e.title = QString::fromLocal8Bit(argv[2]);
    e.exeName = QString::fromLocal8Bit(argv[3]);
    e.checksum = QString::fromLocal8Bit(argv[4]);
    e.status = QString::fromLocal8Bit(argv[5]);
    e.updateAvailable = e.status == u"Update";
    EntrySequence catalogue{e};
    EntrySequence favorites;
    refresh::SearchBases bases;
    bases.installDir = QString::fromLocal8Bit(argv[1]);
    refresh::NewestRelease newest;
    refresh::ScanInstalled(catalogue, favorites, bases, newest, platform::DefaultClock());
    const CatalogueEntry& r = catalogue.front();
    std::printf("installed=%d updateAvailable=%d status=%s path=%s\n", r.installed ? 1 : 0,
                r.updateAvailable ? 1 : 0, r.status.toLocal8Bit().constData(),
                r.installedPath.toLocal8Bit().constData());
    return 0;
}
