#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace platform {

// How a download ended.
enum class DownloadResult {
    kOk,               // the transfer ended without a fault (see each download's notes)
    kAborted,          // the observer or the no-data watchdog stopped the transfer
    kConnectionFailed, // name, connection, TLS, redirect or HTTP status >= 400
    kOutOfMemory,      // memory ran out, or a memory body passed DownloadOptions::maxBytes
    kBodyTooLarge,     // the body is longer than DownloadOptions::maxBytes allows
    kDiskFull,         // the body is longer than the free space of the target's folder
    kNotAccepted,      // DownloadOptions::accept refused the complete body
    kNotModified,      // 304: the version named by a condition is current; nothing was written
    kFailed,           // anything else, for example a target that cannot be written
};

// What an observer tells the transfer after each report.
enum class ProgressReply { kContinue, kAbort };

// The most a program downloaded to be run (an installer, the update setup) may be.
inline constexpr qsizetype kMaxProgramBytes = qsizetype{4} * 1024 * 1024 * 1024;

// Stage codes of a progress report.
enum DownloadStage : int {
    kStageFindingResource = 1, // until the host name is resolved
    kStageConnecting = 2,      // until the response begins
    kStageBeginDownloadData = 4,
    kStageDownloadingData = 5,
    kStageEndDownloadData = 6, // the last report, after a complete transfer
};

// Receives the progress of one download on the downloading thread. Replying
// kAbort ends the transfer; the download then returns kAborted. Every stage
// change is reported; arriving data at most every 100 ms (and at least once a
// second while nothing arrives), and the counts reached are always reported
// before the download returns.
class DownloadProgress {
public:
    virtual ~DownloadProgress() = default;
    // progressMax is 0 while the size is unknown; the last report of a
    // complete transfer carries the byte count as both values.
    virtual ProgressReply OnProgress(std::uint32_t progress, std::uint32_t progressMax,
                                     int stage) = 0;
};

// How the server named the version of a body, as its headers gave it (empty
// when absent): what a later conditional request sends back.
struct ContentVersion {
    QByteArray etag;
    QByteArray lastModified;
};

struct DownloadOptions {
    // Milliseconds without new data after which the transfer is abandoned
    // (kAborted); negative: the "stall" period, 30 s unless overridden.
    int stallMs = -1;
    // An extra CA certificate file trusted for https; empty: ExtraCaFile().
    QString caFile;
    // The longest body taken. DownloadToMemory: a longer one gives
    // kOutOfMemory. DownloadToFile: a longer one (announced or sent) is
    // stopped at the limit, what was written is removed, and the result is
    // kBodyTooLarge; the free space of the target's folder is a limit too
    // (kDiskFull).
    qsizetype maxBytes = 64 * 1024 * 1024;
    // DownloadToFile only: a body that stops early is kept beside the target
    // when the server named its version (a strong ETag or Last-Modified),
    // and the next download of the same URL to the same target asks for the
    // rest, guarded by If-Range, so two versions are never joined. The counts
    // reported include the bytes already held.
    bool resumable = false;
    // DownloadToFile only: the new file is on disk (fsync) before it replaces
    // the target, so not even a crash leaves a damaged target. A file that is
    // fetched afresh before every use may go without: writing it to disk then
    // costs the transfer its speed and protects nothing.
    bool flushBeforeReplace = true;
    // DownloadToFile only: judges the complete body (in its temporary file,
    // with the response's Content-Type) before it replaces the target; false
    // keeps the target as it was and gives kNotAccepted.
    std::function<bool(const QString& bodyPath, const QByteArray& contentType)> accept;
    // DownloadToFile only: false hands the complete body to `accept` and then
    // removes it; the target only names the folder and the temporary file.
    bool replaceTarget = true;
    // Asks only for a version other than the one held: If-None-Match with
    // `ifNoneMatch` (an ETag), else If-Modified-Since with `ifModifiedSince`
    // (an HTTP date), each sent as given; a value holding a control character
    // is not sent. A 304 then gives kNotModified and leaves the target (or
    // `body`) as it was; a 304 to a request without a condition is a failed
    // connection. Not sent while a resumable download asks for the rest of
    // a held part.
    QByteArray ifNoneMatch;
    QByteArray ifModifiedSince;
    // When set: receives the version of the body kept (kOk with the whole
    // body) or confirmed (kNotModified); emptied after any other end.
    ContentVersion* version = nullptr;
};

// Downloads `url` into `targetPath`, blocking until the transfer ends. The
// body goes to a new temporary sibling (see TemporarySibling) that replaces
// the target by a rename only once the transfer is complete, so any other
// outcome leaves the old file as it was. A symbolic link at the target is
// replaced, never written through. Any DownloadResult may come back; kOk
// also for a body shorter than announced (the last report then has
// progress < progressMax). Safe to call from many threads.
DownloadResult DownloadToFile(const QString& url, const QString& targetPath,
                              DownloadProgress* observer, const DownloadOptions& options = {});

// The same transfer into memory. Only a complete body gives kOk and fills
// `body`; one shorter than announced gives kConnectionFailed.
DownloadResult DownloadToMemory(const QString& url, QByteArray* body,
                                DownloadProgress* observer = nullptr,
                                const DownloadOptions& options = {});

} // namespace platform
