/*
 * Runs a loopback HTTP server on a port the kernel picks, whose one thread accepts a connection,
 * reads the request head, answers by request path and closes the connection before taking the
 * next. The constructor binds and then starts the thread. Serve polls with a 20 ms timeout so it
 * sees stopping_ soon after Stop sets it, and Stop joins the thread, after which requests_ is read
 * without a lock. AnswerFor hands out each path's responses in turn, counting turns in served_.
 */
#include "CannedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Wraps each single answer in a one-item list, so every request for that path gets it.
CannedServer::AnswerSequences Sequences(const CannedServer::Answers& answers)
{
    CannedServer::AnswerSequences sequences;
    for (const auto& [path, answer] : answers)
        sequences[path] = {answer};
    return sequences;
}

QByteArray ReadRequest(int connection)
{
    QByteArray request;
    char buffer[4096];
    // Stops at the blank line that ends the headers; a body is kept only as far as it came in the
    // same reads. A 2 s silence, end of stream or read error ends the loop with whatever arrived,
    // possibly nothing.
    while (!request.contains("\r\n\r\n")) {
        pollfd c{connection, POLLIN, 0};
        if (::poll(&c, 1, 2000) <= 0)
            break;
        const ssize_t n = ::read(connection, buffer, sizeof buffer);
        if (n <= 0)
            break;
        request.append(buffer, n);
    }
    return request;
}

void SendAll(int connection, const QByteArray& response)
{
    // send may take only part of the buffer, so the rest is sent in further calls; MSG_NOSIGNAL
    // makes a client that already hung up give an error return rather than SIGPIPE. Any error ends
    // the sending silently.
    for (qsizetype sent = 0; sent < response.size();) {
        const ssize_t n = ::send(connection, response.constData() + sent,
                                 static_cast<size_t>(response.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
}

} // namespace

CannedServer::CannedServer(const Answers& answers)
    : CannedServer(Sequences(answers))
{
}

CannedServer::CannedServer(AnswerSequences answers)
    : answers_(std::move(answers))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding port 0 lets the kernel choose and getsockname reads the choice back; if any step
    // fails, port_ stays 0 and no thread starts.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    // Started last, so answers_ and port_ are set before the thread reads them.
    thread_ = std::thread([this] { Serve(); });
}

CannedServer::~CannedServer()
{
    // Joins the thread before the listener is closed, so Serve never polls a closed descriptor.
    Stop();
    ::close(listener_);
}

QString CannedServer::Url(const char* path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path));
}

QList<QByteArray> CannedServer::StopAndTakeRequests()
{
    // Stop can run again here without harm, since a joined thread is no longer joinable.
    Stop();
    return requests_;
}

void CannedServer::Stop()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}

QByteArray CannedServer::AnswerFor(const QByteArray& path)
{
    const auto found = answers_.find(path);
    // An unknown path or an empty list gets a 404 with an empty body.
    if (found == answers_.end() || found->second.isEmpty())
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    // For a list {A, B}: turn 0 gives A, turn 1 gives B, and turn 2 and later clamp to index 1, so
    // B repeats.
    const int turn = served_[path]++;
    return found->second.value(std::min<qsizetype>(turn, found->second.size() - 1));
}

void CannedServer::Serve()
{
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        const QByteArray request = ReadRequest(connection);
        requests_.append(request);
        // The path is the second space-separated word of the request line: "GET /a?x=1 HTTP/1.1"
        // gives "/a?x=1", query included. An empty request gives an empty path.
        SendAll(connection, AnswerFor(request.split(' ').value(1)));
        ::close(connection);
    }
}

} // namespace testsupport
