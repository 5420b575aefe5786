#include "updater/VersionCheck.h"

#include "platform/Download.h"
#include "platform/FileDigest.h"
#include "updater/CompletionWatch.h"

#include <QFile>
#include <QFileInfo>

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
                 QByteArray* setupSha256, platform::DownloadResult* downloadResult)
{
    // Read where it lies, in a temporary file of its own (so two programs
    // checking at once never share it), and never kept.
    CompletionWatch watch;
    int result = kVersionDownloadFailed;
    QByteArray checksum;
    platform::DownloadOptions options;
    options.maxBytes = kMaxVersionFileBytes;
    options.flushBeforeReplace = false;
    options.replaceTarget = false;
    options.accept = [&](const QString& body, const QByteArray&) {
        result = CompareFirstLine(body, version);
        checksum = SetupChecksum(body);
        return true;
    };
    const platform::DownloadResult download =
        platform::DownloadToFile(url, folder + QStringLiteral("/version.txt"), &watch, options);
    if (downloadResult)
        *downloadResult = download;
    if (download != platform::DownloadResult::kOk || !watch.Complete())
        return kVersionDownloadFailed;
    if (setupSha256)
        *setupSha256 = checksum;
    return result;
}

} // namespace updater
