// What reading a list file into a catalogue costs in memory: the process's
// resident size before and after the load, and its peak, for the list file
// given. Prints one JSON line.
#include "ProcStatus.h"
#include "catalogue/EntrySequence.h"
#include "catalogue/ListFile.h"

#include <QFileInfo>
#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_list_memory LIST-FILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const long before = ProcStatusKb("VmRSS");
    EntrySequence entries;
    QString error;
    if (!LoadListFile(path, entries, &error)) {
        std::fprintf(stderr, "bench_list_memory: %s\n", qPrintable(error));
        return 1;
    }
    const long after = ProcStatusKb("VmRSS");
    const long peak = ProcStatusKb("VmHWM");
    std::printf("{\"file_bytes\": %lld, \"entries\": %lld, \"rss_before_kb\": %ld, "
                "\"rss_after_kb\": %ld, \"peak_kb\": %ld}\n",
                static_cast<long long>(QFileInfo(path).size()),
                static_cast<long long>(entries.size()), before, after, peak);
    return 0;
}
