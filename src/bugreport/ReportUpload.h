#pragma once

#include <QString>
#include <functional>

namespace bugreport {

struct UploadTarget {
    QString host;
    int port = 21;
    QString user;
    QString password;
    QString remoteName; // a plain file name, sent URL-encoded
};

// "host", "host:port", "[v6]" or "[v6]:port" (as $ZENDREL_FTP gives it) split
// into host and port; the port is `defaultPort` when absent or not a port.
struct FtpAddress {
    QString host;
    int port = 21;
};
FtpAddress SplitFtpAddress(const QString& address, int defaultPort = 21);

struct UploadResult {
    bool ok = false;
    QString text; // "All done!" or the failure of the step that went wrong
};

// Uploads `localPng` to the FTP server in passive binary mode (TLS when the
// server offers it), blocking until the transfer ends; gives up when no byte
// moves for the "stall" period (30 s). `onStatus` gets the step texts as the
// transfer reaches each step, `onProgress` 0, then bytes sent * 8192 / size,
// then 0; both run on the calling thread. On success the local file is
// deleted; on failure it stays.
UploadResult SendReportFile(const QString& localPng, const UploadTarget& target,
                            const std::function<void(const QString& status)>& onStatus,
                            const std::function<void(int progress)>& onProgress);

} // namespace bugreport
