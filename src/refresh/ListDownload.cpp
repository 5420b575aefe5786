#include "refresh/ListDownload.h"

#include "catalogue/ListFile.h"
#include "platform/AtomicFile.h"
#include "platform/Download.h"
#include "refresh/InstalledScan.h"

#include <QFile>
#include <algorithm>
#include <cstdio>

namespace refresh {

namespace {

// A body the program can take as its list: text without NUL bytes (a binary
// file would otherwise split into nonsense entries) that names at least one
// quibbit by game and site.
bool IsQuibbitList(const QString& path)
{
    const std::optional<QByteArray> bytes = ReadListFile(path);
    return bytes && !bytes->contains('\0') && NamesAQuibbit(*bytes);
}

// The download lands beside the list and replaces it only when it holds
// entries, so a server answering with something else loses nothing.
QString DownloadList(const ListJob& job, const operations::DownloadStatus::TextSink& progress,
                     const ListServices& services)
{
    const QString fresh = job.listFile + QStringLiteral(".download");
    operations::DownloadStatus status(progress, *services.clock, *services.control);
    const long result = platform::DownloadToFile(job.listUrl, fresh, &status);
    QString message;
    switch (result) {
    case platform::kInetEDownloadFailure:
        message = QString::fromUtf16(services.encryptedPagesNotSaved() ? listtext::kBrowserSetting
                                                                       : listtext::kFirewall);
        break;
    case platform::kEOutOfMemory:
        message = QString::fromUtf16(listtext::kOutOfMemory);
        break;
    case platform::kSOk:
        if (!status.IsComplete(result))
            message = QString::fromUtf16(listtext::kStopped);
        break;
    case platform::kEAbort:
        message = QString::fromUtf16(listtext::kStopped);
        break;
    default:
        message = QString::fromUtf16(listtext::kFailed);
        break;
    }
    if (result == platform::kSOk && QFile::exists(fresh)) {
        if (!IsQuibbitList(fresh)) {
            if (message.isEmpty())
                message = QString::fromUtf16(listtext::kNotAList);
        } else if (std::rename(QFile::encodeName(fresh).constData(),
                               QFile::encodeName(job.listFile).constData()) != 0) {
            message = QString::fromUtf16(listtext::kFailed);
        }
    }
    platform::RemoveFileIfExists(fresh);
    return message;
}

} // namespace

operations::TransferControl& ListTransferControl()
{
    static operations::TransferControl control;
    return control;
}

ListResult ListDownloadThread(const ListJob& job,
                              const operations::DownloadStatus::TextSink& progress,
                              const ListServices& services)
{
    ListResult result;
    result.message = DownloadList(job, progress, services);
    // A list that cannot be read leaves the last one read.
    result.rawList = ReadListFile(job.listFile).value_or(job.rawList);
    result.favorites = job.favorites;
    if (!job.keepFavorites)
        result.favoritesRead =
            !QFile::exists(job.favoritesFile) || LoadListFile(job.favoritesFile, result.favorites);
    result.catalogue = ParseListText(result.rawList);
    result.newest = job.newest;
    result.newest.hasNewRelease = false;
    ScanInstalled(result.catalogue, result.favorites, job.searchBases, result.newest,
                  *services.clock);
    return result;
}

} // namespace refresh
