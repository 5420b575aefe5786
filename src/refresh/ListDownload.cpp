#include "refresh/ListDownload.h"

#include "catalogue/ListFile.h"
#include "platform/Download.h"
#include "platform/StartTrace.h"
#include "refresh/InstalledScan.h"
#include "refresh/ListValidator.h"

#include <QFile>
#include <QFileInfo>

namespace refresh {

namespace {

// Media types of pages and data, never of a list: a sign-in page or an error
// answer sent with status 200.
bool IsPageOrDataType(const QByteArray& contentType)
{
    const QByteArray type = contentType.split(';').front().trimmed().toLower();
    return type == "text/html" || type.endsWith("/xml") || type.endsWith("+xml") ||
           type.endsWith("/json") || type.endsWith("+json");
}

// HTML and XML open with '<', JSON with '{' or an array of values.
bool StartsLikePageOrData(QByteArrayView bytes)
{
    const QByteArrayView text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    const QByteArrayView start = text.trimmed();
    if (start.startsWith('<') || start.startsWith('{'))
        return true;
    if (!start.startsWith('['))
        return false;
    const QByteArrayView inner = start.sliced(1).trimmed();
    return inner.isEmpty() || QByteArrayView("{[\"]").contains(inner.front());
}

// A body the program can take as its list: not a page or data by its type or
// its first bytes, and text whose lines mostly name a quibbit by game and
// site (a binary file or a page would otherwise split into nonsense entries).
bool IsQuibbitList(const QString& path, const QByteArray& contentType)
{
    if (IsPageOrDataType(contentType))
        return false;
    const std::optional<QByteArray> bytes = ReadListFile(path);
    return bytes && !StartsLikePageOrData(*bytes) && IsListText(*bytes);
}

QString MessageFor(platform::DownloadResult result, const operations::DownloadStatus& status,
                   const ListServices& services)
{
    switch (result) {
    case platform::DownloadResult::kConnectionFailed:
        return QString::fromUtf16(services.encryptedPagesNotSaved() ? listtext::kBrowserSetting
                                                                    : listtext::kFirewall);
    case platform::DownloadResult::kOutOfMemory:
        return QString::fromUtf16(listtext::kOutOfMemory);
    case platform::DownloadResult::kBodyTooLarge:
        return QString::fromUtf16(listtext::kTooLarge);
    case platform::DownloadResult::kDiskFull:
        return QString::fromUtf16(listtext::kDiskFull);
    case platform::DownloadResult::kNotAccepted:
        return QString::fromUtf16(listtext::kNotAList);
    case platform::DownloadResult::kOk:
        return status.IsComplete(result) ? QString() : QString::fromUtf16(listtext::kStopped);
    case platform::DownloadResult::kNotModified:
        return QString(); // the list on disk is the server's
    case platform::DownloadResult::kAborted:
        return QString::fromUtf16(listtext::kStopped);
    default:
        return QString::fromUtf16(listtext::kFailed);
    }
}

struct Downloaded {
    QString message;
    bool replaced = false; // a new list is on disk
    platform::ContentVersion version;
};

// The download replaces the list only when it is one, so a server answering
// with something else loses nothing. A list file the user made a link keeps
// its link: the file it names is the one replaced. The list on disk, when
// the server named its version, is asked for only if it changed: an
// unchanged list then costs the server a few hundred bytes, not the list.
Downloaded DownloadList(const ListJob& job, const operations::DownloadStatus::TextSink& progress,
                        const ListServices& services)
{
    const QFileInfo info(job.listFile);
    const QString target = info.isSymLink() ? info.symLinkTarget() : job.listFile;
    operations::DownloadStatus status(progress, *services.clock, *services.control);
    Downloaded downloaded;
    platform::DownloadOptions options;
    options.maxBytes = kMaxListFileSize;
    options.accept = IsQuibbitList;
    options.version = &downloaded.version;
    AskIfChanged(MatchingListValidator(job.listFile), options);
    const platform::DownloadResult result =
        platform::DownloadToFile(job.listUrl, target, &status, options);
    downloaded.message = MessageFor(result, status, services);
    downloaded.replaced = result == platform::DownloadResult::kOk && downloaded.message.isEmpty();
    return downloaded;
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
    platform::TracePhase("list-job");
    const Downloaded downloaded = DownloadList(job, progress, services);
    platform::TracePhase("list-downloaded");
    result.message = downloaded.message;
    std::optional<QByteArray> list = ReadListFile(job.listFile);
    // Only a list taken names a new version; a failed or refused one leaves
    // the old version with the old list.
    if (downloaded.replaced)
        KeepListValidator(job.listFile, downloaded.version, list);
    // A list that cannot be read leaves the last one read.
    result.rawList = std::move(list).value_or(job.rawList);
    result.favorites = job.favorites;
    if (!job.keepFavorites)
        result.favoritesRead =
            !QFile::exists(job.favoritesFile) || LoadListFile(job.favoritesFile, result.favorites);
    result.catalogue = ParseListText(result.rawList);
    result.newest = job.newest;
    result.newest.hasNewRelease = false;
    ScanInstalled(result.catalogue, result.favorites, job.searchBases, result.newest,
                  *services.clock);
    platform::TracePhase("list-scanned");
    return result;
}

} // namespace refresh
