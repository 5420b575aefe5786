/*
 * Uploads a report file to an FTP server with libcurl and turns the outcome into a text for the
 * user. SendReportFile opens and checks the local file. An Upload then configures one easy handle,
 * drives it through a multi handle in Perform and maps the result in TextOfCode. libcurl's read,
 * socket and debug callbacks set the Upload's flags and refresh its last-activity time, and
 * Perform stops once that time is older than the stall period. SplitFtpAddress separately parses
 * host and port text.
 */
#include "bugreport/ReportUpload.h"

#include "bugreport/ReportPng.h"
#include "platform/CurlSetup.h"
#include "platform/Periods.h"
#include "platform/ServerAddresses.h"

#include <QFile>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <curl/curl.h>
#include <sys/stat.h>

namespace bugreport {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Fallback handed to PeriodMs for the "stall" period; it also drives the connect timeout, the
// server-response timeout and the poll interval.
constexpr int kDefaultStallMs = 30000;
constexpr int kMaxPollMs = 1000;
// Each read callback gives libcurl at most this many bytes, so progress and activity are refreshed
// at least once per KiB sent.
constexpr std::size_t kChunkBytes = 1024;

QString NoInternetText()
{
    return QStringLiteral("Unable to connect to the Internet!");
}
QString NoServerText()
{
    return QStringLiteral("Unable to connect to the remote server!");
}
QString RemoteFileText()
{
    return QStringLiteral("Unable to open the remote file!");
}
QString LocalFileText()
{
    return QStringLiteral("Unable to open the local file!");
}

// One upload: libcurl's callbacks, the step texts and the no-data watchdog.
class Upload {
public:
    // onStatus and onProgress are kept as references, so both must outlive the Upload;
    // SendReportFile keeps the object within its own call.
    Upload(std::FILE* file, std::int64_t size, const std::function<void(const QString&)>& onStatus,
           const std::function<void(int)>& onProgress)
        : file_(file)
        , size_(size)
        , onStatus_(onStatus)
        , onProgress_(onProgress)
        , stallMs_(platform::PeriodMs(u"stall", kDefaultStallMs))
    {
    }

    // The failure text, or an empty string when the file arrived.
    QString Run(const UploadTarget& target);

private:
    static size_t OnRead(char* buffer, size_t size, size_t count, void* self);
    static int OnDebug(CURL*, curl_infotype type, char*, size_t, void* self);
    static int OnSocket(void* self, curl_socket_t, curlsocktype);

    CURLcode Perform(CURL* easy);
    QString TextOfCode(CURLcode code) const;
    void Status(const QString& text)
    {
        if (onStatus_)
            onStatus_(text);
    }
    void Progress(int value)
    {
        if (onProgress_)
            onProgress_(value);
    }

    std::FILE* file_;
    const std::int64_t size_;
    const std::function<void(const QString&)>& onStatus_;
    const std::function<void(int)>& onProgress_;
    const int stallMs_;

    // Bytes handed to libcurl so far, the numerator of the progress value.
    std::int64_t sent_ = 0;
    // Refreshed by OnRead and OnDebug and reset at the start of Perform, which compares its age
    // with stallMs_.
    SteadyClock::time_point lastActivity_ = SteadyClock::now();
    // Each flag below only ever turns true: connecting_ and uploading_ make their status texts
    // appear once, and uploading_ also picks the failure text in TextOfCode.
    bool connecting_ = false;
    bool uploading_ = false;
    // readFailed_ and stalled_ make Run report a failure even when libcurl's own result is
    // CURLE_OK.
    bool readFailed_ = false;
    bool stalled_ = false;
};

QString Upload::Run(const UploadTarget& target)
{
    Status(QStringLiteral("Connecting to the Internet..."));
    if (platform::Curl() == nullptr)
        return NoInternetText();
    CURL* easy = platform::Curl()->easy_init();
    if (!easy)
        return NoInternetText();

    QString host = target.host;
    // A bare IPv6 address is bracketed for the URL, e.g. "::1" becomes "[::1]".
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // Brackets and colons of the host stay literal; the remote name is encoded in full, so a '/'
    // in it becomes %2F and cannot name a directory.
    const QByteArray url = "ftp://" + QUrl::toPercentEncoding(host, "[]:") + ':' +
                           QByteArray::number(target.port) + '/' +
                           QUrl::toPercentEncoding(target.remoteName);
    const QByteArray user = target.user.toUtf8();
    const QByteArray password = target.password.toUtf8();
    const QByteArray noProxy = platform::LoopbackNoProxyList();
    const QByteArray caFile = QFile::encodeName(platform::ExtraCaFile());
    // Rounded up to whole seconds, at least 1: 30000 ms gives 30 s and 1500 ms gives 2 s.
    const long stallSeconds = std::max(1L, static_cast<long>((stallMs_ + 999) / 1000));

    platform::Curl()->easy_setopt(easy, CURLOPT_URL, url.constData());
    platform::Curl()->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    platform::Curl()->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    platform::Curl()->easy_setopt(easy, CURLOPT_USERNAME, user.constData());
    platform::Curl()->easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
    platform::Curl()->easy_setopt(easy, CURLOPT_NOPROXY, noProxy.constData());
    // TLS is used when the server offers it; otherwise the transfer goes on in plain FTP.
    platform::Curl()->easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    // Over TLS 1.3 a server's session tickets may sit unread on the data
    // connection; closing it then resets it and the server loses the report's
    // tail while the transfer still counts as complete. TLS 1.2 has no such tickets.
    platform::Curl()->easy_setopt(easy, CURLOPT_SSLVERSION,
                                  static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                                      static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
    if (!caFile.isEmpty())
        platform::Curl()->easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());
    // Binary mode, so the PNG bytes arrive unchanged.
    platform::Curl()->easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
    platform::Curl()->easy_setopt(easy, CURLOPT_FTP_CREATE_MISSING_DIRS,
                                  static_cast<long>(CURLFTP_CREATE_DIR_NONE));
    // At least 1 ms, because libcurl treats a zero connect timeout as its own default.
    platform::Curl()->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                                  static_cast<long>(std::max(stallMs_, 1)));
    // Also bounds the wait for the server's goodbye when the connection closes.
    platform::Curl()->easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, stallSeconds);
    platform::Curl()->easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    platform::Curl()->easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size_));
    platform::Curl()->easy_setopt(easy, CURLOPT_READFUNCTION, &Upload::OnRead);
    platform::Curl()->easy_setopt(easy, CURLOPT_READDATA, this);
    platform::Curl()->easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &Upload::OnSocket);
    platform::Curl()->easy_setopt(easy, CURLOPT_SOCKOPTDATA, this);
    // The control connection's traffic counts as activity for the watchdog;
    // with a debug function of our own nothing is printed.
    platform::Curl()->easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Upload::OnDebug);
    platform::Curl()->easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    // Verbose mode must be on for libcurl to call the debug function at all.
    platform::Curl()->easy_setopt(easy, CURLOPT_VERBOSE, 1L);

    Progress(0);
    const CURLcode code = Perform(easy);
    platform::Curl()->easy_cleanup(easy);
    Progress(0);
    // A stall or a local read failure counts as a failure even when libcurl reports CURLE_OK.
    return code == CURLE_OK && !stalled_ && !readFailed_ ? QString() : TextOfCode(code);
}

CURLcode Upload::Perform(CURL* easy)
{
    CURLM* multi = platform::Curl()->multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    if (platform::Curl()->multi_add_handle(multi, easy) != CURLM_OK) {
        platform::Curl()->multi_cleanup(multi);
        return CURLE_FAILED_INIT;
    }
    // Polls at a quarter of the stall period, kept within 10..1000 ms, so the watchdog is checked
    // regularly; with 30000 ms the poll wait is 1000 ms.
    const int pollMs = std::clamp(stallMs_ / 4, 10, kMaxPollMs);
    // Stays CURLE_FAILED_INIT when multi_perform or multi_poll fails before a result arrives;
    // TextOfCode then chooses the text by uploading_.
    CURLcode code = CURLE_FAILED_INIT;
    // Reset here so that time spent on setup does not count against the stall period.
    lastActivity_ = SteadyClock::now();
    while (true) {
        int running = 0;
        if (platform::Curl()->multi_perform(multi, &running) != CURLM_OK)
            break;
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = platform::Curl()->multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE)
                    code = message->data.result;
            }
            break;
        }
        // Checked only while the transfer is still running, so a transfer that has just finished
        // is never marked as stalled.
        if (platform::MsSince(lastActivity_) > stallMs_) {
            stalled_ = true;
            code = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        if (platform::Curl()->multi_poll(multi, nullptr, 0, pollMs, nullptr) != CURLM_OK)
            break;
    }
    // The easy handle is detached before the multi handle is cleaned up; Run cleans up the easy
    // handle afterwards.
    platform::Curl()->multi_remove_handle(multi, easy);
    platform::Curl()->multi_cleanup(multi);
    return code;
}

QString Upload::TextOfCode(CURLcode code) const
{
    // A local read error takes precedence over whatever code libcurl returned for the aborted
    // transfer.
    if (readFailed_)
        return LocalFileText();
    switch (code) {
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY:
        // Before the first read these mean libcurl could not even start; once data was requested,
        // the failure is put on the local side.
        return uploading_ ? LocalFileText() : NoInternetText();
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS:
    case CURLE_QUOTE_ERROR:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_COULDNT_USE_REST:
        return RemoteFileText();
    default:
        // Once data moves, a broken or stalled transfer is a failed write.
        return uploading_ ? LocalFileText() : NoServerText();
    }
}

size_t Upload::OnRead(char* buffer, size_t size, size_t count, void* self)
{
    auto* upload = static_cast<Upload*>(self);
    if (!upload->uploading_) {
        upload->uploading_ = true;
        upload->Status(QStringLiteral("Uploading the bug report..."));
    }
    // E.g. when libcurl offers a 16384-byte buffer, it still gets only 1024 bytes.
    const size_t wanted = std::min(size * count, kChunkBytes);
    const size_t got = std::fread(buffer, 1, wanted, upload->file_);
    // A short read without an error is end of file; returning the smaller count, and at last 0,
    // tells libcurl the upload is complete.
    if (got < wanted && std::ferror(upload->file_)) {
        upload->readFailed_ = true;
        return CURL_READFUNC_ABORT;
    }
    upload->lastActivity_ = SteadyClock::now();
    upload->sent_ += static_cast<std::int64_t>(got);
    if (upload->size_ > 0) {
        // Capped at size_, so a file that grew after fstat never pushes progress above
        // kProgressMax; e.g. 50000 of 100000 bytes gives 4096.
        const std::int64_t sent = std::min(upload->sent_, upload->size_);
        upload->Progress(static_cast<int>(sent * std::int64_t{kProgressMax} / upload->size_));
    }
    return got;
}

int Upload::OnDebug(CURL*, curl_infotype type, char*, size_t, void* self)
{
    // Headers in both directions, outgoing data and TLS records in both directions all count as
    // activity for the watchdog.
    if (type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT || type == CURLINFO_DATA_OUT ||
        type == CURLINFO_SSL_DATA_IN || type == CURLINFO_SSL_DATA_OUT)
        static_cast<Upload*>(self)->lastActivity_ = SteadyClock::now();
    return 0;
}

int Upload::OnSocket(void* self, curl_socket_t, curlsocktype purpose)
{
    auto* upload = static_cast<Upload*>(self);
    // The first socket for a connection to the server shows the status once; returning
    // CURL_SOCKOPT_OK lets libcurl go on using the socket.
    if (purpose == CURLSOCKTYPE_IPCXN && !upload->connecting_) {
        upload->connecting_ = true;
        upload->Status(QStringLiteral("Connecting to remote server..."));
    }
    return CURL_SOCKOPT_OK;
}

} // namespace

FtpAddress SplitFtpAddress(const QString& address, int defaultPort)
{
    // Starts as the whole text with the default port, which is what comes back whenever the text
    // does not parse.
    FtpAddress result{address, defaultPort};
    qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    if (address.startsWith(QLatin1Char('['))) {
        const qsizetype close = address.indexOf(QLatin1Char(']'));
        // E.g. "[::1" has no closing bracket and comes back unchanged as the host.
        if (close < 0)
            return result;
        result.host = address.mid(1, close - 1);
        // "[::1]" has its last colon inside the brackets and keeps the default port; "[::1]:990"
        // goes on to read 990.
        if (colon < close)
            return result;
    } else if (colon < 0 || address.indexOf(QLatin1Char(':')) != colon) {
        return result; // no port, or a bare IPv6 address
    } else {
        // Reached only with exactly one colon: "host:2121" gives host "host"; "::1" has its first
        // colon before its last and left earlier as a whole host.
        result.host = address.left(colon);
    }
    bool ok = false;
    const int port = address.mid(colon + 1).toInt(&ok);
    // A non-number, an empty port as in "host:", or a port outside 1..65535 keeps the default.
    if (ok && port > 0 && port <= 65535)
        result.port = port;
    return result;
}

UploadResult SendReportFile(const QString& localPng, const UploadTarget& target,
                            const std::function<void(const QString& status)>& onStatus,
                            const std::function<void(int progress)>& onProgress)
{
    std::FILE* file = std::fopen(QFile::encodeName(localPng).constData(), "rb");
    struct stat info {};
    // Only a regular file is uploaded, because its st_size becomes the announced upload size; a
    // directory or FIFO is treated as an unopenable local file.
    if (file && (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))) {
        std::fclose(file);
        file = nullptr;
    }
    if (!file) {
        // The same first status that Run sends, so the caller sees the same first step whether or
        // not the file opened.
        if (onStatus)
            onStatus(QStringLiteral("Connecting to the Internet..."));
        return {false, LocalFileText()};
    }
    QString failure;
    {
        // Scoped so that the Upload, which holds the FILE pointer, ends before the file is closed.
        Upload upload(file, static_cast<std::int64_t>(info.st_size), onStatus, onProgress);
        failure = upload.Run(target);
    }
    std::fclose(file);
    if (!failure.isEmpty())
        return {false, failure};
    // The local file is deleted only after a confirmed upload; the result of the removal is not
    // checked.
    QFile::remove(localPng);
    return {true, QStringLiteral("All done!")};
}

} // namespace bugreport
