/*
 * Runs the system's lighttpd for tests on a loopback port. Start picks a free port, writes a
 * configuration into the private temporary folder, launches lighttpd in the foreground and then
 * tries TCP connects until one succeeds, the process ends, or 10 s pass. The constructor retries
 * Start up to three times, since the chosen port can be taken between picking and binding. error_
 * holds the latest failure and is cleared at the start of each attempt, so IsRunning reflects only
 * the last one. The destructor asks the process to end, then kills it if it lingers.
 */
#include "Lighttpd.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr int kStartMs = 10000;

// Port 0 here means the kernel chooses one at bind.
sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// A port of 127.0.0.1 nobody listens on just now.
int FreePort()
{
    // Binds without listening, reads the chosen port and closes at once; the port is free only at
    // that moment. Any failure gives 0.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

bool Answers(int port)
{
    // True once a TCP connect succeeds; the connection is closed at once, with no request sent.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return connected;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The error log goes into the test's own folder, so a failed Start can quote it in error_.
QByteArray Config(const QString& root, const QString& folder, int port, bool etags)
{
    return "server.document-root = \"" + QFile::encodeName(root) +
           "\"\n"
           "server.bind = \"127.0.0.1\"\n"
           "server.port = " +
           QByteArray::number(port) +
           "\n"
           "server.errorlog = \"" +
           QFile::encodeName(folder) +
           "/error.log\"\n"
           // Files change under it during a test: no cached stat may hide that.
           "server.stat-cache-engine = \"disable\"\n"
           "mimetype.assign = (\".txt\" => \"text/plain\")\n"
           "static-file.etags = \"" +
           (etags ? "enable" : "disable") + "\"\n";
}

} // namespace

QString Lighttpd::Program()
{
    // Searches only these folders, not PATH, since sbin folders are often missing from it.
    return QStandardPaths::findExecutable(
        QStringLiteral("lighttpd"),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/local/sbin")});
}

Lighttpd::Lighttpd(const QString& root, bool etags)
{
    // A port found free may be taken before lighttpd binds it: try again.
    for (int attempt = 0; attempt < 3 && !Start(root, etags); ++attempt) {
    }
}

Lighttpd::~Lighttpd()
{
    // process_ is null when no attempt got as far as launching.
    if (process_ && process_->state() != QProcess::NotRunning) {
        // SIGTERM first, with 5 s to exit, then SIGKILL.
        process_->terminate();
        if (!process_->waitForFinished(5000))
            process_->kill();
        process_->waitForFinished(5000);
    }
}

QString Lighttpd::Url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

bool Lighttpd::Start(const QString& root, bool etags)
{
    const QString program = Program();
    port_ = FreePort();
    // Cleared so a successful retry wipes an earlier attempt's failure.
    error_.clear();
    if (program.isEmpty() || !dir_.isValid() || port_ == 0) {
        error_ = QStringLiteral("lighttpd is not installed, or no folder or port for it");
        return false;
    }
    const QString config = dir_.filePath(QStringLiteral("lighttpd.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(Config(root, dir_.path(), port_, etags)) < 0 || !file.flush()) {
        error_ = QStringLiteral("cannot write ") + config;
        return false;
    }
    file.close();
    // A fresh process for each attempt.
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // -D keeps lighttpd in the foreground, so it stays the process QProcess watches and the
    // destructor can stop it; -f names the configuration.
    process_->start(program, {QStringLiteral("-D"), QStringLiteral("-f"), config});
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        // waitForFinished(0) checks for an exit without waiting; an early exit means a bad
        // configuration or a port taken, so its merged output and error log become error_.
        if (process_->state() == QProcess::NotRunning || process_->waitForFinished(0)) {
            error_ = QStringLiteral("lighttpd ended: ") +
                     QString::fromLocal8Bit(process_->readAll() +
                                            ReadAll(dir_.filePath(QStringLiteral("error.log"))));
            return false;
        }
        // Otherwise it tries again every 20 ms until the deadline.
        if (Answers(port_))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = QStringLiteral("lighttpd did not answer on port %1").arg(port_);
    return false;
}

} // namespace testsupport
