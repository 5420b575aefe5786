#include "updater/VersionCheck.h"

#include "platform/AtomicFile.h"
#include "platform/FileDigest.h"
#include "updater/CompletionWatch.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace updater {

int CompareFirstLine(const QString& path, QByteArrayView version)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return kUpToDate;
    // A line longer than the version differs whatever follows.
    const qint64 limit = version.size() + 2;
    QByteArray line = file.readLine(limit + 1);
    if (line.endsWith('\n'))
        line.chop(line.endsWith("\r\n") ? 2 : 1);
    if (line.isEmpty())
        return kUpToDate;
    return line == version ? kUpToDate : kVersionDiffers;
}

QByteArray SetupChecksum(const QString& path)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return {};
    // Past the first line, however long, but not through a huge file.
    constexpr qint64 kMostToSkip = 1024 * 1024;
    qint64 skipped = 0;
    char c = 0;
    while (skipped < kMostToSkip && file.getChar(&c) && c != '\n')
        ++skipped;
    if (c != '\n')
        return {};
    QByteArray line = file.readLine(128).trimmed();
    return platform::ParseSha256Field(line).value_or(QByteArray());
}

int CheckVersion(const QString& url, const QString& folder, QByteArrayView version,
                 QByteArray* setupSha256)
{
    // A name of its own, so two programs checking at once never share it.
    QByteArray scratch;
    int err = 0;
    const int fd = platform::OpenUniqueSibling(
        QFile::encodeName(folder + QStringLiteral("/version.txt")), ".check-", &scratch, &err);
    if (fd < 0)
        return kVersionDownloadFailed;
    ::close(fd);
    const QString scratchPath = QFile::decodeName(scratch);
    CompletionWatch watch;
    const long hr = platform::DownloadToFile(url, scratchPath, &watch);
    int result = kVersionDownloadFailed;
    if (hr == platform::kSOk && watch.Complete()) {
        result = CompareFirstLine(scratchPath, version);
        if (setupSha256)
            *setupSha256 = SetupChecksum(scratchPath);
    }
    platform::RemoveFileIfExists(scratchPath);
    return result;
}

} // namespace updater
