#pragma once

#include <QProcess>
#include <QString>

namespace testsupport {

// An FTP server serving one folder to one user on 127.0.0.1, on a port the
// kernel picks: pyftpdlib (Debian's python3), or with StartTls our own small
// server that insists on TLS. Stopped with the object.
class FtpServer {
public:
    FtpServer() = default;
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // `permissions` in pyftpdlib's letters ("elradfmw": everything). The port, or 0.
    int Start(const QString& root, const QString& user, const QString& password,
              const QString& permissions = QStringLiteral("elradfmw"));
    // A server that refuses everything but explicit TLS on both connections
    // and only stores files; it logs each command to <root>/.ftps-log.
    int StartTls(const QString& root, const QString& user, const QString& password,
                 const QString& certFile, const QString& keyFile);
    void Stop();
    int Port() const { return port_; }

private:
    int Launch(const QString& script, const QStringList& arguments);

    QProcess process_;
    QString script_;
    int port_ = 0;
};

// A listening socket on 127.0.0.1; connections complete in the kernel's
// backlog but nothing ever answers them.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens: taken from the kernel, then given back.
int ClosedPort();

} // namespace testsupport
