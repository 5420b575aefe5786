// Two list refreshes as the window makes them, through a relay in front of
// the server that counts every byte the client receives (headers and body):
// the first holds no version of the list and gets it whole, the second names
// the version the first kept. Prints the list's size and both counts as one
// JSON line, for bench/run to compare.
#include "refresh/ListDownload.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Port 0 lets bind pick a free port. The port and address are converted to network byte order.
sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Copies what one side sends to the other; false once either side closed.
bool Pass(int from, int to, std::atomic<std::uint64_t>* counted)
{
    char buffer[65536];
    // A single read of up to 64 KiB. A result of 0 means the peer closed and a negative one means
    // an error; either ends the relay.
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    if (counted)
        *counted += static_cast<std::uint64_t>(n);
    for (ssize_t sent = 0; sent < n;) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE.
        // The loop continues because send may write fewer bytes than asked.
        const ssize_t m = ::send(to, buffer + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
        if (m <= 0)
            return false;
        sent += m;
    }
    return true;
}

// One client connection at a time, relayed to the server's port.
class CountingRelay {
public:
    explicit CountingRelay(int serverPort)
        : serverPort_(serverPort)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        // getsockname finds the port the kernel chose. port_ stays 0 if bind, listen or
        // getsockname fails, and main checks Port() for that.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 4) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
        // Started last, so Serve sees the listener and port already set.
        thread_ = std::thread([this] { Serve(); });
    }
    ~CountingRelay()
    {
        // Serve and Relay recheck stopping_ after each poll of at most 50 ms, so the join waits
        // for the current poll to time out.
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }
    int Port() const { return port_; }
    // exchange(0) reads and resets in one step, so each count covers only the bytes since the
    // previous call.
    std::uint64_t TakeReceived() { return received_.exchange(0); }

private:
    void Serve()
    {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in address = Loopback(serverPort_);
            // Relay runs on this same thread, so a second client waits in the listen backlog of 4
            // until the current connection ends.
            if (client >= 0 && server >= 0 &&
                ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                Relay(client, server);
            if (client >= 0)
                ::close(client);
            if (server >= 0)
                ::close(server);
        }
    }
    void Relay(int client, int server)
    {
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        // A poll error ends the relay; a timeout just loops to recheck stopping_.
        while (!stopping_ && ::poll(p, 2, 50) >= 0) {
            // Bytes from the client to the server pass uncounted; only what the server sends back
            // is added to received_.
            if (p[0].revents != 0 && !Pass(client, server, nullptr))
                return;
            if (p[1].revents != 0 && !Pass(server, client, &received_))
                return;
        }
    }

    int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> received_{0};
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv)
{
    // With a wrong argument count the URL is built from an empty string, so the check below fails
    // and prints the usage.
    const QUrl url(QString::fromLocal8Bit(argc == 2 ? argv[1] : ""));
    if (argc != 2 || url.host() != QStringLiteral("127.0.0.1") || url.port() <= 0) {
        std::fprintf(stderr, "usage: bench_list_refresh http://127.0.0.1:PORT/PATH\n");
        return 2;
    }
    CountingRelay relay(url.port());
    QTemporaryDir program;
    if (relay.Port() == 0 || !program.isValid())
        return 1;
    refresh::ListJob job;
    // Keeps the server's path but points at the relay's port, so all of the refresh's traffic
    // passes through the count.
    job.listUrl = QStringLiteral("http://127.0.0.1:%1%2").arg(relay.Port()).arg(url.path());
    job.listFile = program.filePath(QStringLiteral("gnames.txt"));
    job.favoritesFile = program.filePath(QStringLiteral("gnamesfav.txt"));
    const auto quiet = [](const QString&) {};

    const QString first = refresh::ListDownloadThread(job, quiet).message;
    // The counter is taken right after each refresh, so whole holds only the first transfer and
    // conditional only the second.
    const std::uint64_t whole = relay.TakeReceived();
    const QString second = refresh::ListDownloadThread(job, quiet).message;
    const std::uint64_t conditional = relay.TakeReceived();
    std::printf("{\"list_bytes\": %lld, \"unconditional_bytes\": %llu, "
                "\"conditional_bytes\": %llu}\n",
                static_cast<long long>(QFileInfo(job.listFile).size()),
                static_cast<unsigned long long>(whole),
                static_cast<unsigned long long>(conditional));
    // The counts are printed even when a refresh failed. An empty message means success; a failure
    // shows on stderr and sets exit code 1.
    if (!first.isEmpty() || !second.isEmpty()) {
        std::fprintf(stderr, "a refresh failed: %s | %s\n", first.toLocal8Bit().constData(),
                     second.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
