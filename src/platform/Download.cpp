#include "platform/Download.h"

#include "platform/AtomicFile.h"
#include "platform/CurlSetup.h"
#include "platform/Periods.h"
#include "platform/ServerAddresses.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <curl/curl.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 5;
constexpr int kDefaultStallMs = 30000;
// Reports keep coming at least this often while nothing happens, as the
// no-data rules of the watchdog and of the observers depend on them.
constexpr int kMaxReportGapMs = 1000;
// Body data is reported at most this often: a report per network read costs
// the observers more than the read itself on a fast link.
constexpr int kDataReportGapMs = 100;
// Written data is handed to the disk in windows of this size while the
// transfer runs, so the flush before the rename finds little left to write.
constexpr std::uint64_t kWriteBehindBytes = 8u << 20;

std::uint32_t Clamp32(std::uint64_t value)
{
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

long ResultOfCode(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return kSOk;
    case CURLE_OUT_OF_MEMORY:
        return kEOutOfMemory;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_UNSUPPORTED_PROTOCOL: // also a redirect to a scheme we refuse
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_USE_SSL_FAILED:
        return kInetEDownloadFailure;
    default:
        return kEFail;
    }
}

// One libcurl transfer with its stage and progress reports and the no-data watchdog.
class Transfer {
public:
    Transfer(DownloadProgress* observer, const DownloadOptions& options)
        : observer_(observer)
        , stallMs_(options.stallMs >= 0 ? options.stallMs : PeriodMs(u"stall", kDefaultStallMs))
        , reportGapMs_(std::clamp(stallMs_ / 4, 10, kMaxReportGapMs))
    {
    }

    void WriteTo(int fd) { fd_ = fd; }
    void WriteTo(QByteArray* memory, qsizetype maxBytes)
    {
        memory_ = memory;
        maxBytes_ = maxBytes;
    }

    // The transfer's own outcome; a body that ended early counts as kSOk here.
    long Run(const QString& url, const DownloadOptions& options);
    // The last report of a complete transfer; false when the observer aborts.
    bool ReportEnd();

    bool Complete() const { return complete_; }

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static int OnSocket(void* self, curl_socket_t, curlsocktype);

    long Perform(CURL* easy);
    bool Store(const char* data, size_t size);
    bool StoreInFile(const char* data, size_t size);
    void WriteBehind();
    void Advance(int stage);
    void Report();
    void ReportUnreportedData();

    DownloadProgress* observer_;
    const int stallMs_;
    const int reportGapMs_;
    int fd_ = -1;
    QByteArray* memory_ = nullptr;
    qsizetype maxBytes_ = 0;
    CURL* easy_ = nullptr;

    int stage_ = kStageFindingResource;
    std::uint64_t bytes_ = 0;
    std::uint64_t reportedBytes_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t handedToDisk_ = 0;
    long long total_ = -1;
    SteadyClock::time_point lastData_ = SteadyClock::now();
    SteadyClock::time_point lastReport_ = SteadyClock::now();
    bool locationSeen_ = false;
    bool aborted_ = false;
    bool outOfMemory_ = false;
    int writeError_ = 0;
    bool complete_ = false;
};

long Transfer::Run(const QString& url, const DownloadOptions& options)
{
    if (!CurlGlobalInit())
        return kEFail;
    CURL* easy = curl_easy_init();
    if (!easy)
        return kEOutOfMemory;
    easy_ = easy;
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    const QByteArray urlBytes = url.toUtf8();
    const bool secure = url.startsWith(u"https:", Qt::CaseInsensitive);
    const QString caFile = options.caFile.isEmpty() ? ExtraCaFile() : options.caFile;
    const QByteArray caBytes = QFile::encodeName(caFile);
    const QByteArray noProxy = LoopbackNoProxyList();

    curl_easy_setopt(easy, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.constData());
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Added to the system's certificates: the system folder of them stays in use.
    if (!caBytes.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caBytes.constData());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &Transfer::OnSocket);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, this);

    const long result = Perform(easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    easy_ = nullptr;
    return result;
}

long Transfer::Perform(CURL* easy)
{
    CURLM* multi = curl_multi_init();
    if (!multi)
        return kEOutOfMemory;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return kEFail;
    }

    Report();
    CURLcode code = CURLE_OK;
    bool finished = false;
    bool multiFailed = false;
    while (!aborted_) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            multiFailed = true;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    code = message->data.result;
                    finished = true;
                }
            }
            break;
        }
        if (curl_multi_poll(multi, nullptr, 0, reportGapMs_, nullptr) != CURLM_OK) {
            multiFailed = true;
            break;
        }
        if (MsSince(lastReport_) >= reportGapMs_)
            Report();
    }
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    ReportUnreportedData();

    if (aborted_)
        return kEAbort;
    if (outOfMemory_)
        return kEOutOfMemory;
    if (writeError_ != 0)
        return writeError_ == ENOMEM ? kEOutOfMemory : kEFail;
    if (multiFailed || !finished)
        return kEFail;
    if (code == CURLE_OK) {
        complete_ = true;
        return kSOk;
    }
    // Data that stopped before its end is the caller's to judge from the counts.
    if (bytes_ > 0 && (code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR))
        return kSOk;
    return ResultOfCode(code);
}

bool Transfer::ReportEnd()
{
    stage_ = kStageEndDownloadData;
    if (observer_ && observer_->OnProgress(Clamp32(bytes_), Clamp32(bytes_), stage_) < 0)
        aborted_ = true;
    return !aborted_;
}

void Transfer::Advance(int stage)
{
    if (stage <= stage_)
        return;
    stage_ = stage;
    Report();
}

void Transfer::Report()
{
    lastReport_ = SteadyClock::now();
    reportedBytes_ = bytes_;
    if (observer_) {
        const std::uint32_t max = total_ < 0 ? 0 : Clamp32(static_cast<std::uint64_t>(total_));
        if (observer_->OnProgress(Clamp32(bytes_), max, stage_) < 0)
            aborted_ = true;
    }
    if (MsSince(lastData_) > stallMs_)
        aborted_ = true;
}

// The last counts reach the observer even when the data throttle held them back.
void Transfer::ReportUnreportedData()
{
    if (aborted_ || bytes_ == reportedBytes_ || !observer_)
        return;
    reportedBytes_ = bytes_;
    const std::uint32_t max = total_ < 0 ? 0 : Clamp32(static_cast<std::uint64_t>(total_));
    if (observer_->OnProgress(Clamp32(bytes_), max, stage_) < 0)
        aborted_ = true;
}

bool Transfer::Store(const char* data, size_t size)
{
    if (memory_) {
        if (memory_->size() + static_cast<qsizetype>(size) > maxBytes_) {
            outOfMemory_ = true;
            return false;
        }
        try {
            memory_->append(data, static_cast<qsizetype>(size));
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
            return false;
        }
        return true;
    }
    return StoreInFile(data, size);
}

bool Transfer::StoreInFile(const char* data, size_t size)
{
    if (const int fault = InjectedWriteFault()) {
        writeError_ = fault;
        return false;
    }
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            writeError_ = errno;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
    WriteBehind();
    return true;
}

// Starts the disk writes of the last window without waiting for them; the
// fsync before the rename still guarantees the whole file is on disk.
void Transfer::WriteBehind()
{
    if (written_ - handedToDisk_ < kWriteBehindBytes)
        return;
    ::sync_file_range(fd_, static_cast<off64_t>(handedToDisk_),
                      static_cast<off64_t>(written_ - handedToDisk_), SYNC_FILE_RANGE_WRITE);
    handedToDisk_ = written_;
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<Transfer*>(self);
    const size_t length = size * count;
    if (transfer->aborted_ || !transfer->Store(data, length))
        return 0;
    if (length > 0) {
        transfer->bytes_ += length;
        transfer->lastData_ = SteadyClock::now();
    }
    if (transfer->stage_ < kStageDownloadingData) {
        transfer->stage_ = kStageDownloadingData;
        transfer->Report();
    } else if (MsSince(transfer->lastReport_) >= kDataReportGapMs) {
        transfer->Report();
    }
    return transfer->aborted_ ? 0 : length;
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<Transfer*>(self);
    const size_t length = size * count;
    const QByteArrayView line(data, static_cast<qsizetype>(length));
    if (line.startsWith("HTTP/")) {
        transfer->locationSeen_ = false;
        return length;
    }
    if (line.size() > 9 &&
        QByteArrayView(line.first(9)).compare("location:", Qt::CaseInsensitive) == 0) {
        transfer->locationSeen_ = true;
        return length;
    }
    if (line != "\r\n" && line != "\n")
        return length;
    long status = 0;
    curl_easy_getinfo(transfer->easy_, CURLINFO_RESPONSE_CODE, &status);
    // Interim answers and redirects are not the response whose body we keep.
    const bool redirect =
        transfer->locationSeen_ &&
        (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
    if (status < 200 || redirect)
        return length;
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    transfer->total_ = announced;
    transfer->Advance(kStageBeginDownloadData);
    return transfer->aborted_ ? 0 : length;
}

int Transfer::OnSocket(void* self, curl_socket_t, curlsocktype)
{
    auto* transfer = static_cast<Transfer*>(self);
    transfer->Advance(kStageConnecting);
    return transfer->aborted_ ? CURL_SOCKOPT_ERROR : CURL_SOCKOPT_OK;
}

} // namespace

long DownloadToFile(const QString& url, const QString& targetPath, DownloadProgress* observer,
                    const DownloadOptions& options)
{
    // A link stays a link: the file it points to is the one replaced.
    const QFileInfo info(targetPath);
    const QByteArray target =
        QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : targetPath);
    QByteArray temp;
    int err = 0;
    const int fd = target.isEmpty() ? -1 : OpenUniqueSibling(target, ".part-", &temp, &err);
    if (fd < 0)
        return err == ENOMEM ? kEOutOfMemory : kEFail;
    struct stat old {};
    if (::stat(target.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);

    Transfer transfer(observer, options);
    transfer.WriteTo(fd);
    long result = transfer.Run(url, options);
    bool keep = result == kSOk && transfer.Complete();
    if (keep && ::fsync(fd) != 0) {
        result = kEFail;
        keep = false;
    }
    if (::close(fd) != 0 && keep) {
        result = kEFail;
        keep = false;
    }
    if (keep && !transfer.ReportEnd()) {
        result = kEAbort;
        keep = false;
    }
    if (keep && ::rename(temp.constData(), target.constData()) != 0) {
        result = kEFail;
        keep = false;
    }
    if (!keep)
        ::unlink(temp.constData());
    return result;
}

long DownloadToMemory(const QString& url, QByteArray* body, DownloadProgress* observer,
                      const DownloadOptions& options)
{
    QByteArray received;
    Transfer transfer(observer, options);
    transfer.WriteTo(&received, options.maxBytes);
    long result = transfer.Run(url, options);
    if (result == kSOk && !transfer.Complete())
        return kInetEDownloadFailure;
    if (result == kSOk && !transfer.ReportEnd())
        return kEAbort;
    if (result == kSOk && body)
        *body = std::move(received);
    return result;
}

} // namespace platform
