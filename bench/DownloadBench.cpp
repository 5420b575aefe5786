// One installer download as the install worker makes it (its options and its
// progress observer), for bench/run to compare with the curl command line:
// prints seconds, bytes and the peak resident memory (kB) before and after
// the transfer as one JSON line.
#include "ProcStatus.h"
#include "operations/DownloadStatus.h"
#include "operations/InstallThread.h"
#include "platform/Download.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_download URL TARGET\n");
        return 2;
    }
    const QString url = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    // A tiny transfer first, so libcurl's one-time set-up is not counted as growth.
    platform::DownloadToFile(url + QStringLiteral(".absent"), target + QStringLiteral(".warm"),
                             nullptr);
    const long before = ProcStatusKb("VmHWM");
    QElapsedTimer timer;
    timer.start();
    operations::DownloadStatus status;
    const platform::DownloadResult result =
        platform::DownloadToFile(url, target, &status, operations::InstallerDownloadOptions());
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("{\"result\": %d, \"seconds\": %.6f, \"bytes\": %lld, \"peak_kb_before\": %ld, "
                "\"peak_kb_after\": %ld}\n",
                static_cast<int>(result), seconds, static_cast<long long>(QFileInfo(target).size()),
                before, ProcStatusKb("VmHWM"));
    return result == platform::DownloadResult::kOk ? 0 : 1;
}
