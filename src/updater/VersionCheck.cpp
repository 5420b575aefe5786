#include "updater/VersionCheck.h"

#include "platform/AtomicFile.h"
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

int CheckVersion(const QString& url, const QString& folder, QByteArrayView version)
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
    if (hr == platform::kSOk && watch.Complete())
        result = CompareFirstLine(scratchPath, version);
    platform::RemoveFileIfExists(scratchPath);
    return result;
}

} // namespace updater
