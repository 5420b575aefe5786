#include "platform/Download.h"

#include "platform/AtomicFile.h"
#include "platform/CurlSetup.h"
#include "platform/PartialDownload.h"
#include "platform/Periods.h"
#include "platform/ServerAddresses.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <curl/curl.h>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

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

// The value of header `name` (lower case, colon included) when `line` is that header.
std::optional<QByteArray> HeaderValue(QByteArrayView line, QByteArrayView name)
{
    if (line.size() < name.size() ||
        QByteArrayView(line.first(name.size())).compare(name, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return line.sliced(name.size()).trimmed().toByteArray();
}

struct ContentRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t size = 0;
};

// "bytes FIRST-LAST/SIZE"; an unknown size ("*") does not do here.
std::optional<ContentRange> ParseContentRange(const QByteArray& text)
{
    if (!text.startsWith("bytes "))
        return std::nullopt;
    const QByteArray span = text.mid(6);
    const qsizetype dash = span.indexOf('-');
    const qsizetype slash = span.indexOf('/');
    if (dash <= 0 || slash <= dash + 1)
        return std::nullopt;
    bool okFirst = false;
    bool okLast = false;
    bool okSize = false;
    const ContentRange range{span.first(dash).toULongLong(&okFirst),
                             span.sliced(dash + 1, slash - dash - 1).toULongLong(&okLast),
                             span.sliced(slash + 1).toULongLong(&okSize)};
    if (!okFirst || !okLast || !okSize || range.last < range.first || range.last >= range.size)
        return std::nullopt;
    return range;
}

// A header value that can neither end its header early nor add another.
bool SendableHeaderValue(const QByteArray& value)
{
    return !value.isEmpty() && std::none_of(value.begin(), value.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// Adds `line`; a list that cannot grow stays as it was rather than leak.
curl_slist* AppendHeader(curl_slist* list, const QByteArray& line)
{
    curl_slist* grown = Curl()->slist_append(list, line.constData());
    return grown ? grown : list;
}

long ResponseStatus(CURL* easy)
{
    long status = 0;
    Curl()->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

DownloadResult ResultOfCode(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return DownloadResult::kOk;
    case CURLE_OUT_OF_MEMORY:
        return DownloadResult::kOutOfMemory;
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
        return DownloadResult::kConnectionFailed;
    default:
        return DownloadResult::kFailed;
    }
}

// One libcurl transfer with its stage and progress reports and the no-data watchdog.
class Transfer {
public:
    Transfer(DownloadProgress* observer, const DownloadOptions& options)
        : observer_(observer)
        , stallMs_(options.stallMs >= 0 ? options.stallMs : PeriodMs(u"stall", kDefaultStallMs))
        , reportGapMs_(std::clamp(stallMs_ / 4, 10, kMaxReportGapMs))
        , writeBehind_(options.flushBeforeReplace)
    {
    }

    // Into a file, refusing a body longer than `limit` bytes; `limitIsSpace`
    // tells that the folder's free space set it.
    void WriteTo(int fd, std::uint64_t limit, bool limitIsSpace)
    {
        fd_ = fd;
        fileLimit_ = limit;
        limitIsSpace_ = limitIsSpace;
    }
    void WriteTo(QByteArray* memory, qsizetype maxBytes)
    {
        memory_ = memory;
        maxBytes_ = maxBytes;
    }

    // Asks for the rest of a body of which the file already holds `held`
    // bytes, guarded by `validator`; 0 asks for the whole body. The counts
    // reported include the held bytes.
    void ContinueFrom(std::uint64_t held, const QByteArray& validator);

    // The transfer's own outcome; a body that ended early counts as kOk here.
    DownloadResult Run(const QString& url, const DownloadOptions& options);
    // The last report of a complete transfer; false when the observer aborts.
    bool ReportEnd();

    bool Complete() const { return complete_; }
    // The server's answer could not continue the held bytes.
    bool Refused() const { return refused_; }
    // Memory or the disk failed on this side, or the body was too long.
    bool LocalFault() const { return outOfMemory_ || writeError_ != 0 || tooLarge_; }
    std::uint64_t Written() const { return written_; }
    // What the server said identifies the version of the bytes in the file.
    const QByteArray& Validator() const { return validator_; }
    // The Content-Type of the response whose body was kept.
    const QByteArray& ContentType() const { return responseContentType_; }
    // The validators of the last response.
    ContentVersion Version() const { return {responseEtag_, responseLastModified_}; }

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static int OnSocket(void* self, curl_socket_t, curlsocktype);

    curl_slist* RequestHeaders(const DownloadOptions& options);
    DownloadResult Perform(CURL* easy);
    void NoteHeader(QByteArrayView line);
    bool AcceptResponse(long status, curl_off_t announced);
    bool AcceptPartialResponse(curl_off_t announced);
    bool StartOver(curl_off_t announced);
    bool Store(const char* data, size_t size);
    bool StoreInFile(const char* data, size_t size);
    bool WithinLimit(std::uint64_t size);
    void WriteBehind();
    void Advance(int stage);
    void Report();
    void ReportUnreportedData();
    void Notify();

    DownloadProgress* observer_;
    const int stallMs_;
    const int reportGapMs_;
    const bool writeBehind_;
    int fd_ = -1;
    QByteArray* memory_ = nullptr;
    qsizetype maxBytes_ = 0;
    std::uint64_t fileLimit_ = std::numeric_limits<std::uint64_t>::max();
    bool limitIsSpace_ = false;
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
    std::uint64_t held_ = 0;
    std::uint64_t received_ = 0;
    QByteArray validator_;
    QByteArray responseEtag_;
    QByteArray responseLastModified_;
    QByteArray contentRange_;
    QByteArray responseContentType_;
    bool conditional_ = false;
    bool refused_ = false;
    bool tooLarge_ = false;
    bool aborted_ = false;
    bool outOfMemory_ = false;
    int writeError_ = 0;
    bool complete_ = false;
};

DownloadResult Transfer::Run(const QString& url, const DownloadOptions& options)
{
    if (Curl() == nullptr)
        return DownloadResult::kFailed;
    CURL* easy = Curl()->easy_init();
    if (!easy)
        return DownloadResult::kOutOfMemory;
    easy_ = easy;
    curl_slist* headers = RequestHeaders(options);
    const QByteArray range = QByteArray::number(static_cast<qulonglong>(held_)) + '-';
    if (held_ > 0)
        Curl()->easy_setopt(easy, CURLOPT_RANGE, range.constData());
    const QByteArray urlBytes = url.toUtf8();
    const bool secure = url.startsWith(u"https:", Qt::CaseInsensitive);
    const QString caFile = options.caFile.isEmpty() ? ExtraCaFile() : options.caFile;
    const QByteArray caBytes = QFile::encodeName(caFile);
    const QByteArray noProxy = LoopbackNoProxyList();

    Curl()->easy_setopt(easy, CURLOPT_URL, urlBytes.constData());
    Curl()->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    Curl()->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl()->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    Curl()->easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    Curl()->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    Curl()->easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    Curl()->easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    Curl()->easy_setopt(easy, CURLOPT_NOPROXY, noProxy.constData());
    Curl()->easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl()->easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Added to the system's certificates: the system folder of them stays in use.
    if (!caBytes.isEmpty())
        Curl()->easy_setopt(easy, CURLOPT_CAINFO, caBytes.constData());
    Curl()->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    Curl()->easy_setopt(easy, CURLOPT_WRITEDATA, this);
    Curl()->easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    Curl()->easy_setopt(easy, CURLOPT_HEADERDATA, this);
    Curl()->easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &Transfer::OnSocket);
    Curl()->easy_setopt(easy, CURLOPT_SOCKOPTDATA, this);

    const DownloadResult result = Perform(easy);
    Curl()->easy_cleanup(easy);
    Curl()->slist_free_all(headers);
    easy_ = nullptr;
    if (options.version)
        *options.version =
            complete_ || result == DownloadResult::kNotModified ? Version() : ContentVersion{};
    return result;
}

// Every request asks past caches; one for the rest of a held part guards it
// with its validator, and one for a whole body may name the version held.
curl_slist* Transfer::RequestHeaders(const DownloadOptions& options)
{
    curl_slist* headers = AppendHeader(nullptr, "Cache-Control: no-cache");
    conditional_ = false;
    if (held_ > 0)
        return AppendHeader(headers, "If-Range: " + validator_);
    if (SendableHeaderValue(options.ifNoneMatch)) {
        conditional_ = true;
        return AppendHeader(headers, "If-None-Match: " + options.ifNoneMatch);
    }
    if (SendableHeaderValue(options.ifModifiedSince)) {
        conditional_ = true;
        return AppendHeader(headers, "If-Modified-Since: " + options.ifModifiedSince);
    }
    return headers;
}

DownloadResult Transfer::Perform(CURL* easy)
{
    CURLM* multi = Curl()->multi_init();
    if (!multi)
        return DownloadResult::kOutOfMemory;
    if (Curl()->multi_add_handle(multi, easy) != CURLM_OK) {
        Curl()->multi_cleanup(multi);
        return DownloadResult::kFailed;
    }

    Report();
    CURLcode code = CURLE_OK;
    bool finished = false;
    bool multiFailed = false;
    while (!aborted_) {
        int running = 0;
        if (Curl()->multi_perform(multi, &running) != CURLM_OK) {
            multiFailed = true;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = Curl()->multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    code = message->data.result;
                    finished = true;
                }
            }
            break;
        }
        if (Curl()->multi_poll(multi, nullptr, 0, reportGapMs_, nullptr) != CURLM_OK) {
            multiFailed = true;
            break;
        }
        if (MsSince(lastReport_) >= reportGapMs_)
            Report();
    }
    Curl()->multi_remove_handle(multi, easy);
    Curl()->multi_cleanup(multi);
    ReportUnreportedData();

    if (code == CURLE_HTTP_RETURNED_ERROR && held_ > 0)
        refused_ = refused_ || ResponseStatus(easy) == 416;
    if (tooLarge_)
        return limitIsSpace_ ? DownloadResult::kDiskFull : DownloadResult::kBodyTooLarge;
    if (refused_)
        return DownloadResult::kFailed;
    if (aborted_)
        return DownloadResult::kAborted;
    if (outOfMemory_)
        return DownloadResult::kOutOfMemory;
    if (writeError_ != 0)
        return writeError_ == ENOMEM ? DownloadResult::kOutOfMemory : DownloadResult::kFailed;
    if (multiFailed || !finished)
        return DownloadResult::kFailed;
    // A 304 carries no body: only a condition makes it an answer.
    if (code == CURLE_OK && ResponseStatus(easy) == 304)
        return conditional_ ? DownloadResult::kNotModified : DownloadResult::kConnectionFailed;
    if (code == CURLE_OK) {
        complete_ = true;
        return DownloadResult::kOk;
    }
    // Data that stopped before its end is the caller's to judge from the counts.
    if (received_ > 0 && (code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR))
        return DownloadResult::kOk;
    return ResultOfCode(code);
}

void Transfer::ContinueFrom(std::uint64_t held, const QByteArray& validator)
{
    held_ = held;
    validator_ = validator;
    bytes_ = written_ = handedToDisk_ = held;
    reportedBytes_ = received_ = 0;
    total_ = -1;
    complete_ = refused_ = false;
    lastData_ = SteadyClock::now();
}

// Decides at the end of the response's headers whether its body is the one
// to keep; false ends the transfer.
bool Transfer::AcceptResponse(long status, curl_off_t announced)
{
    // libcurl's result judges failures; the held bytes stay valid through them.
    if (status >= 300)
        return true;
    if (held_ == 0 || status == 200)
        return StartOver(announced);
    return status == 206 && AcceptPartialResponse(announced);
}

// The whole body: a new version, a server without ranges, or a first try.
bool Transfer::StartOver(curl_off_t announced)
{
    // A 200 that names a part would be joined to nothing.
    if (held_ > 0 && !contentRange_.isEmpty())
        return false;
    if (announced >= 0 && !WithinLimit(static_cast<std::uint64_t>(announced)))
        return false;
    if (held_ > 0 && ::ftruncate(fd_, 0) != 0) {
        writeError_ = errno;
        return false;
    }
    held_ = bytes_ = written_ = handedToDisk_ = 0;
    total_ = announced;
    validator_ =
        UsableValidator(responseEtag_)
            ? responseEtag_
            : (UsableValidator(responseLastModified_) ? responseLastModified_ : QByteArray());
    return true;
}

// The rest of the held body: it must start where the file ends, run to the
// end of the same version and carry no other validator.
bool Transfer::AcceptPartialResponse(curl_off_t announced)
{
    const std::optional<ContentRange> range = ParseContentRange(contentRange_);
    if (!range || range->first != held_ || range->last + 1 != range->size)
        return false;
    if (announced >= 0 && static_cast<std::uint64_t>(announced) != range->size - held_)
        return false;
    const QByteArray& echoed = validator_.startsWith('"') ? responseEtag_ : responseLastModified_;
    if (!echoed.isEmpty() && echoed != validator_)
        return false;
    if (!WithinLimit(range->size))
        return false;
    total_ = static_cast<long long>(range->size);
    return true;
}

bool Transfer::ReportEnd()
{
    stage_ = kStageEndDownloadData;
    if (observer_ &&
        observer_->OnProgress(Clamp32(bytes_), Clamp32(bytes_), stage_) == ProgressReply::kAbort)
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
    Notify();
    if (MsSince(lastData_) > stallMs_)
        aborted_ = true;
}

// The last counts reach the observer even when the data throttle held them back.
void Transfer::ReportUnreportedData()
{
    if (!aborted_ && bytes_ != reportedBytes_)
        Notify();
}

void Transfer::Notify()
{
    reportedBytes_ = bytes_;
    if (!observer_)
        return;
    const std::uint32_t max = total_ < 0 ? 0 : Clamp32(static_cast<std::uint64_t>(total_));
    if (observer_->OnProgress(Clamp32(bytes_), max, stage_) == ProgressReply::kAbort)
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

// A file body of `size` bytes in all fits the limit; one that does not ends
// the transfer.
bool Transfer::WithinLimit(std::uint64_t size)
{
    if (size > fileLimit_)
        tooLarge_ = true;
    return !tooLarge_;
}

bool Transfer::StoreInFile(const char* data, size_t size)
{
    if (const int fault = InjectedWriteFault()) {
        writeError_ = fault;
        return false;
    }
    if (!WithinLimit(written_ + size))
        return false;
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(written_));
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
    if (!writeBehind_ || written_ - handedToDisk_ < kWriteBehindBytes)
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
        transfer->received_ += length;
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
        transfer->responseEtag_.clear();
        transfer->responseLastModified_.clear();
        transfer->contentRange_.clear();
        transfer->responseContentType_.clear();
        return length;
    }
    if (line != "\r\n" && line != "\n") {
        transfer->NoteHeader(line);
        return length;
    }
    long status = 0;
    Curl()->easy_getinfo(transfer->easy_, CURLINFO_RESPONSE_CODE, &status);
    // Interim answers and redirects are not the response whose body we keep.
    const bool redirect =
        transfer->locationSeen_ &&
        (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
    if (status < 200 || redirect)
        return length;
    curl_off_t announced = -1;
    Curl()->easy_getinfo(transfer->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (!transfer->AcceptResponse(status, announced)) {
        transfer->refused_ = transfer->writeError_ == 0 && !transfer->tooLarge_;
        return 0;
    }
    transfer->Advance(kStageBeginDownloadData);
    return transfer->aborted_ ? 0 : length;
}

void Transfer::NoteHeader(QByteArrayView line)
{
    if (HeaderValue(line, "location:"))
        locationSeen_ = true;
    else if (auto etag = HeaderValue(line, "etag:"))
        responseEtag_ = *etag;
    else if (auto date = HeaderValue(line, "last-modified:"))
        responseLastModified_ = *date;
    else if (auto range = HeaderValue(line, "content-range:"))
        contentRange_ = *range;
    else if (auto type = HeaderValue(line, "content-type:"))
        responseContentType_ = *type;
}

int Transfer::OnSocket(void* self, curl_socket_t, curlsocktype)
{
    auto* transfer = static_cast<Transfer*>(self);
    transfer->Advance(kStageConnecting);
    return transfer->aborted_ ? CURL_SOCKOPT_ERROR : CURL_SOCKOPT_OK;
}

// A new body file takes the permissions of the plain file it replaces; a
// link there is replaced, not followed.
void CopyModeOfTarget(int fd, const QByteArray& target)
{
    struct stat old {};
    if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
}

// The most a body may be in the target's folder: the caller's limit, and
// never more than the free space there (plus what `held` already occupies).
std::pair<std::uint64_t, bool> FileLimit(const DownloadOptions& options, const QByteArray& target,
                                         std::uint64_t held)
{
    const auto most = static_cast<std::uint64_t>(std::max<qsizetype>(options.maxBytes, 0));
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? target.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    struct statvfs fs {};
    if (::statvfs(folder.constData(), &fs) != 0)
        return {most, false};
    const std::uint64_t space = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize + held;
    return space < most ? std::pair(space, true) : std::pair(most, false);
}

// Judges a complete body and, when asked to, replaces the target with it
// while its file is still held; anything else leaves the body to be removed.
DownloadResult Conclude(Transfer& transfer, DownloadResult result, int fd, const QByteArray& body,
                        const DownloadOptions& options, const std::function<int()>& replace)
{
    if (result != DownloadResult::kOk || !transfer.Complete())
        return result;
    if (options.flushBeforeReplace && ::fsync(fd) != 0)
        return DownloadResult::kFailed;
    if (!transfer.ReportEnd())
        return DownloadResult::kAborted;
    if (options.accept && !options.accept(QFile::decodeName(body), transfer.ContentType()))
        return DownloadResult::kNotAccepted;
    if (!options.replaceTarget)
        return DownloadResult::kOk;
    return replace() == 0 ? DownloadResult::kOk : DownloadResult::kFailed;
}

DownloadResult DownloadWhole(const QString& url, const QByteArray& target,
                             DownloadProgress* observer, const DownloadOptions& options)
{
    TemporarySibling body(target, ".part-");
    if (!body.IsOpen())
        return body.Error() == ENOMEM ? DownloadResult::kOutOfMemory : DownloadResult::kFailed;
    CopyModeOfTarget(body.Fd(), target);
    Transfer transfer(observer, options);
    const auto [limit, isSpace] = FileLimit(options, target, 0);
    transfer.WriteTo(body.Fd(), limit, isSpace);
    return Conclude(transfer, transfer.Run(url, options), body.Fd(), body.Path(), options,
                    [&] { return body.ReplaceTarget(target); });
}

// The bytes an earlier download of `url` left in the body file, or none (and
// an emptied file); nullopt when the file holds bytes it cannot let go of.
// The note is used up either way: while this transfer runs the file no
// longer matches it.
std::optional<ResumeNote> TakeHeldPart(const PartialDownload& partial, int fd,
                                       const QByteArray& url)
{
    const std::optional<ResumeNote> note = ReadResumeNote(partial.notePath);
    ::unlink(partial.notePath.constData());
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        st.st_size = -1;
    if (note && note->url == url && note->bytes > 0 &&
        static_cast<std::uint64_t>(st.st_size) == note->bytes)
        return *note;
    // Only a file that holds something: emptying a file tells ext4 to force
    // all of its next contents to disk when it is closed.
    if (st.st_size != 0 && ::ftruncate(fd, 0) != 0)
        return std::nullopt;
    return ResumeNote{};
}

// Keeps the bytes of a transfer that stopped early for the next attempt when
// the server named their version; discards them otherwise.
void KeepOrDiscardPart(const Transfer& transfer, const PartialDownload& partial, int fd,
                       const QByteArray& url)
{
    const bool keep =
        !transfer.Refused() && !transfer.LocalFault() && transfer.Written() > 0 &&
        UsableValidator(transfer.Validator()) && ::fdatasync(fd) == 0 &&
        WriteResumeNote(partial.notePath, {url, transfer.Validator(), transfer.Written()});
    if (!keep) {
        ::unlink(partial.notePath.constData());
        ::unlink(partial.bodyPath.constData());
    }
}

// Opens and locks the part file of `partial`, never through a link; -1 when
// it cannot be used (not a plain file, or another download into the same
// target holds it). A part that a start removed just before the lock was
// taken is no longer the part: it is not used either.
int OpenPart(const PartialDownload& partial)
{
    const int fd =
        ::open(partial.bodyPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

DownloadResult DownloadResumable(const QString& url, const QByteArray& target,
                                 DownloadProgress* observer, const DownloadOptions& options)
{
    const PartialDownload partial = PartialDownloadFor(target);
    const int fd = OpenPart(partial);
    // A part that cannot be used: this download fetches the whole body alone.
    if (fd < 0)
        return DownloadWhole(url, target, observer, options);
    // A close of the program while this runs removes the part with the rest.
    NoteOwnTemporaryFile(partial.bodyPath);
    CopyModeOfTarget(fd, target);
    const QByteArray urlBytes = url.toUtf8();
    const std::optional<ResumeNote> taken = TakeHeldPart(partial, fd, urlBytes);
    if (!taken) {
        // Old bytes that stay would trail the new body: fetch it whole instead.
        ForgetOwnTemporaryFile(partial.bodyPath);
        ::unlink(partial.bodyPath.constData());
        ::close(fd);
        return DownloadWhole(url, target, observer, options);
    }
    const ResumeNote& held = *taken;

    Transfer transfer(observer, options);
    const auto [limit, isSpace] = FileLimit(options, target, held.bytes);
    transfer.WriteTo(fd, limit, isSpace);
    transfer.ContinueFrom(held.bytes, held.validator);
    DownloadResult result = transfer.Run(url, options);
    if (transfer.Refused()) {
        // The answer could not continue the held bytes: the whole body instead.
        transfer.ContinueFrom(0, QByteArray());
        result = ::ftruncate(fd, 0) == 0 ? transfer.Run(url, options) : DownloadResult::kFailed;
    }
    if (result != DownloadResult::kOk || !transfer.Complete()) {
        KeepOrDiscardPart(transfer, partial, fd, urlBytes);
    } else {
        bool replaced = false;
        result = Conclude(transfer, result, fd, partial.bodyPath, options, [&] {
            replaced = ::rename(partial.bodyPath.constData(), target.constData()) == 0;
            return replaced ? 0 : errno;
        });
        // Whatever did not replace the target goes, while it is still held.
        if (!replaced)
            ::unlink(partial.bodyPath.constData());
    }
    ForgetOwnTemporaryFile(partial.bodyPath);
    ::close(fd);
    return result;
}

// The version reaches the caller only with a body kept or confirmed.
DownloadResult KeepVersionOf(DownloadResult result, const DownloadOptions& options)
{
    if (options.version && result != DownloadResult::kOk && result != DownloadResult::kNotModified)
        *options.version = {};
    return result;
}

} // namespace

DownloadResult DownloadToFile(const QString& url, const QString& targetPath,
                              DownloadProgress* observer, const DownloadOptions& options)
{
    const QByteArray target = QFile::encodeName(targetPath);
    const DownloadResult result = target.isEmpty() ? DownloadResult::kFailed
                                  : options.resumable
                                      ? DownloadResumable(url, target, observer, options)
                                      : DownloadWhole(url, target, observer, options);
    return KeepVersionOf(result, options);
}

DownloadResult DownloadToMemory(const QString& url, QByteArray* body, DownloadProgress* observer,
                                const DownloadOptions& options)
{
    QByteArray received;
    Transfer transfer(observer, options);
    transfer.WriteTo(&received, options.maxBytes);
    const DownloadResult result = transfer.Run(url, options);
    if (result == DownloadResult::kOk && !transfer.Complete())
        return DownloadResult::kConnectionFailed;
    if (result == DownloadResult::kOk && !transfer.ReportEnd())
        return DownloadResult::kAborted;
    if (result == DownloadResult::kOk && body)
        *body = std::move(received);
    return KeepVersionOf(result, options);
}

} // namespace platform
