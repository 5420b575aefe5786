// Runs one download to a file and prints its result; the download tests run
// it as an unprivileged user to meet a folder the program may not write.
// Usage: zendrel-download-child <url> <target file>
#include "platform/Download.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: zendrel-download-child url target\n", stderr);
        return 2;
    }
    const platform::DownloadResult result = platform::DownloadToFile(
        QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), nullptr);
    std::printf("download-result %d\n", static_cast<int>(result));
    return 0;
}
