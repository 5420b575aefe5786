/*
 * Starts FTP servers for tests as python3 child processes. Start writes an embedded pyftpdlib
 * script to a temporary file, while StartTls runs a script from the source tree; both go through
 * Launch, which reads the port the script prints as its first line of standard output. Stop kills
 * the process, and the destructor also deletes the written script. SilentListener holds a loopback
 * socket that listens but never accepts, and ClosedPort returns a port from one after closing it.
 */
#include "FtpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

// Takes root, user, password and permissions as arguments, binds port 0 and prints the chosen port
// with a flush, so the parent reads it while the server keeps running.
constexpr char kServerScript[] = R"(import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
root, user, password, perm = sys.argv[1:5]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm=perm)
FTPHandler.authorizer = authorizer
FTPHandler.auth_failed_timeout = 0.05
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever(timeout=0.5)
)";

// Total time Launch waits for the port line.
constexpr int kStartMs = 15000;

} // namespace

FtpServer::~FtpServer()
{
    // Kills the server before removing the script it was started from.
    Stop();
    if (!script_.isEmpty())
        QFile::remove(script_);
}

int FtpServer::Start(const QString& root, const QString& user, const QString& password,
                     const QString& permissions)
{
    // The XXXXXX part becomes a unique name; auto-removal is off so the file outlives this object
    // for python to read, and the destructor deletes it.
    QTemporaryFile script(QDir::tempPath() + QStringLiteral("/zendrel-ftp-XXXXXX.py"));
    script.setAutoRemove(false);
    // Returns 0, the same "no port" value Launch gives when the server does not start.
    if (!script.open() || script.write(kServerScript) < 0) {
        ADD_FAILURE() << "cannot write the FTP server script";
        return 0;
    }
    script_ = script.fileName();
    script.close();
    return Launch(script_, {root, user, password, permissions});
}

int FtpServer::StartTls(const QString& root, const QString& user, const QString& password,
                        const QString& certFile, const QString& keyFile)
{
    // With ZENDREL_SOURCE_DIR unset, the path begins at "/tests".
    const QString script = qEnvironmentVariable("ZENDREL_SOURCE_DIR") +
                           QStringLiteral("/tests/support/ftps_server.py");
    return Launch(script, {root, user, password, certFile, keyFile});
}

int FtpServer::Launch(const QString& script, const QStringList& arguments)
{
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // Debian's interpreter: another python3 on PATH may not see pyftpdlib.
    process_.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    // Reads in slices of up to 1 s until a full line arrives, 15 s pass in all, or a slice brings
    // nothing.
    while (!out.contains('\n') && timer.elapsed() < kStartMs && process_.waitForReadyRead(1000))
        out += process_.readAllStandardOutput();
    if (!out.contains('\n'))
        ADD_FAILURE() << "FTP server did not start: "
                      << process_.readAllStandardError().constData();
    // With no line read, or text that is not a number, toInt gives 0.
    port_ = out.trimmed().toInt();
    return port_;
}

void FtpServer::Stop()
{
    if (process_.state() != QProcess::NotRunning) {
        // kill ends the process at once, with no chance to shut down.
        process_.kill();
        process_.waitForFinished(5000);
    }
}

SilentListener::SilentListener()
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Backlog of 8: clients' connects complete in the kernel, but nothing ever accepts them. port_
    // stays 0 if any step fails.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd_, 8) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener()
{
    ::close(fd_);
}

int ClosedPort()
{
    // The listener closes as the function returns, so the port is free afterwards, but only until
    // something else takes it.
    SilentListener listener;
    return listener.Port();
}

} // namespace testsupport
