// Runs one list refresh into a program folder and prints each info text, one
// per line, as it comes; the tests kill it in the middle of its download.
// Usage: zendrel-refresh-list <list url> <program folder>
#include "refresh/ListDownload.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: zendrel-refresh-list url folder\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    refresh::ListJob job;
    job.listUrl = QString::fromLocal8Bit(argv[1]);
    job.listFile = folder + QStringLiteral("/gnames.txt");
    job.favoritesFile = folder + QStringLiteral("/gnamesfav.txt");
    const refresh::ListResult result = refresh::ListDownloadThread(job, [](const QString& text) {
        std::printf("%s\n", text.simplified().toLocal8Bit().constData());
        std::fflush(stdout);
    });
    std::printf("done: %s\n", result.message.simplified().toLocal8Bit().constData());
    return 0;
}
