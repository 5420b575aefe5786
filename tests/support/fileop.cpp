// Performs one of the program's file writes in a process of its own, so
// tests can run it as an unprivileged user. Exit status: 0, or the errno.
//   zendrel-fileop ini FILE SECTION KEY VALUE
//   zendrel-fileop fav FILE LISTFILE   (saves LISTFILE's entries as favourites)
//   zendrel-fileop folder              (prints the program folder)
//   zendrel-fileop provide NAME        (the first start's copy of a shipped file;
//                                       prints "copied" or "kept")
//   zendrel-fileop line FILE TEXT N    (the updater's line replacement)
//   zendrel-fileop version URL FOLDER VERSION (prints the updater's version check)
#include "catalogue/FavoritesFile.h"
#include "catalogue/ListFile.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "updater/LineFile.h"
#include "updater/VersionCheck.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    int err = 0;
    bool ok = false;
    if (argc == 6 && std::strcmp(argv[1], "ini") == 0) {
        ok = platform::WriteProfileString(
            QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
            QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]), &err);
    } else if (argc == 4 && std::strcmp(argv[1], "fav") == 0) {
        EntrySequence entries;
        LoadListFile(QString::fromLocal8Bit(argv[3]), entries);
        ok = SaveFavorites(entries, QString::fromLocal8Bit(argv[2]), &err);
    } else if (argc == 2 && std::strcmp(argv[1], "folder") == 0) {
        std::printf("%s\n", platform::ProgramFolder().toLocal8Bit().constData());
        return 0;
    } else if (argc == 3 && std::strcmp(argv[1], "provide") == 0) {
        const bool copied = platform::ProvideShippedFile(QString::fromLocal8Bit(argv[2]));
        std::puts(copied ? "copied" : "kept");
        return 0;
    } else if (argc == 5 && std::strcmp(argv[1], "line") == 0) {
        return updater::WriteAtLine(QString::fromLocal8Bit(argv[2]), argv[3], std::atoi(argv[4]))
                   ? 0
                   : 1;
    } else if (argc == 5 && std::strcmp(argv[1], "version") == 0) {
        std::printf("%d\n", updater::CheckVersion(QString::fromLocal8Bit(argv[2]),
                                                  QString::fromLocal8Bit(argv[3]), argv[4]));
        return 0;
    } else {
        std::fputs(
            "usage: zendrel-fileop ini FILE SECTION KEY VALUE | fav FILE LISTFILE | folder | "
            "provide NAME | "
            "line FILE TEXT N | version URL FOLDER VERSION\n",
            stderr);
        return 64;
    }
    if (!ok)
        std::fprintf(stderr, "failed: %s\n", std::strerror(err));
    return ok ? 0 : (err ? err : 1);
}
