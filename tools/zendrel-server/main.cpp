// A small web server that stands in for the maker's server in tests and the
// demo: it serves a folder over http(s) on 127.0.0.1 and can be told to
// misbehave on chosen paths.

#include "Fault.h"
#include "Ranges.h"
#include "SafePath.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace zendrelserver;
using Clock = std::chrono::steady_clock;

// The longest a stall fault keeps a connection open after its last allowed byte, unless the client
// hangs up or the server stops first.
constexpr auto kStallBound = std::chrono::seconds(120);
// The largest read and write made per content-provider call, and also the upper bound on a drip
// piece.
constexpr size_t kChunk = 64 * 1024;
// The size of the thread pool that handles connections. Each stalled, dripping or endless response
// keeps one worker busy for as long as it lasts.
constexpr size_t kWorkers = 32;
// Paths with this prefix go to AnswerControl only. They are never served from the root and never
// counted as hits.
const std::string kControlPrefix = "/_control/";

// Set only by RequestStop. Every sleep, hold and content provider checks it so it can return
// early.
std::atomic<bool> stopping{false};
// Set by main once listen_after_bind has returned, which tells RequestStop it can stop calling
// stop().
std::atomic<bool> listenEnded{false};

// Filled by ParseOptions. Port 0 means any free port, and certFile and keyFile are either both set
// or both empty.
struct Options {
    std::string root;
    int port = 0;
    std::string certFile;
    std::string keyFile;
    std::vector<std::string> faults;
    bool exitOnStdinEof = false;
};

// Shared by all worker threads, with one mutex guarding all four maps. Each call is therefore
// atomic, but a Find followed later by a Set is not. Keys are request paths compared exactly, so a
// fault on "/a" does not cover "/a/".
class FaultTable {
public:
    void Set(const std::string& path, Fault fault)
    {
        std::lock_guard lock(mutex_);
        // One path holds one fault at a time, and a later Set replaces the earlier one.
        faults_[path] = fault;
    }
    void Clear(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        // An empty path clears every fault. Hits, byte counts and logs are never cleared.
        if (path.empty())
            faults_.clear();
        else
            faults_.erase(path);
    }
    std::optional<Fault> Find(const std::string& path) const
    {
        std::lock_guard lock(mutex_);
        auto it = faults_.find(path);
        // Returns a copy, so the caller can keep using the fault after the lock is released, even
        // if the table changes meanwhile.
        return it == faults_.end() ? std::nullopt : std::optional(it->second);
    }
    void CountHit(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        ++hits_[path];
    }
    unsigned long long Hits(const std::string& path) const
    {
        std::lock_guard lock(mutex_);
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }
    void CountBytes(const std::string& path, size_t bytes)
    {
        std::lock_guard lock(mutex_);
        bytes_[path] += bytes;
    }
    unsigned long long Bytes(const std::string& path) const
    {
        std::lock_guard lock(mutex_);
        auto it = bytes_.find(path);
        return it == bytes_.end() ? 0 : it->second;
    }
    void Log(const std::string& path, const std::string& line)
    {
        std::lock_guard lock(mutex_);
        logs_[path] += line + "\n";
    }
    std::string LogOf(const std::string& path) const
    {
        std::lock_guard lock(mutex_);
        auto it = logs_.find(path);
        return it == logs_.end() ? std::string() : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, Fault> faults_;
    std::map<std::string, unsigned long long> hits_;
    std::map<std::string, unsigned long long> bytes_;
    std::map<std::string, std::string> logs_;
};

// Sleeps, waking early when the server is asked to stop; false if it was.
bool SleepUnlessStopping(std::chrono::milliseconds period)
{
    // Capping each sleep at 20 ms bounds how long a stop request waits for this thread to notice.
    const auto until = Clock::now() + period;
    while (!stopping) {
        const auto now = Clock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(until - now, std::chrono::milliseconds(20)));
    }
    return false;
}

// Only IPv4 addresses yield a port. Any other family gives -1, which matches no request port, so
// such sockets are skipped.
int PortOf(const sockaddr_storage& address)
{
    if (address.ss_family != AF_INET)
        return -1;
    sockaddr_in in{};
    std::memcpy(&in, &address, sizeof in);
    return ntohs(in.sin_port);
}

// The library hides a request's socket; find it among ours by its two ports.
int FindConnectionSocket(const httplib::Request& req)
{
    // Scans every descriptor of this process, skips the directory's own, and keeps only sockets. A
    // listening socket has no peer, so getpeername fails on it and it is passed over.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(dir))
            continue;
        struct stat st {};
        if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLen = sizeof local;
        socklen_t peerLen = sizeof peer;
        if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLen) !=
                0 ||
            ::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0)
            continue;
        // The first socket whose local and peer ports both match is taken. If none matches, the
        // result stays -1.
        if (PortOf(local) == req.local_port && PortOf(peer) == req.remote_port) {
            found = static_cast<int>(fd);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Holds a stalled response until the client hangs up, the server stops or
// the bound runs out.
void HoldStalled(int connection)
{
    const auto until = Clock::now() + kStallBound;
    while (!stopping && Clock::now() < until) {
        // Without a socket a hang-up cannot be seen, so the hold only waits out the bound or the
        // stop.
        if (connection < 0) {
            SleepUnlessStopping(std::chrono::milliseconds(100));
            continue;
        }
        // POLLRDHUP reports the peer's shutdown even when there is nothing to read. HUP, ERR and
        // NVAL are reported without being asked for.
        pollfd p{connection, POLLRDHUP, 0};
        const int rc = ::poll(&p, 1, 50);
        // EINTR just polls again, while any other failure ends the hold.
        if (rc < 0 && errno != EINTR)
            return;
        if (rc > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0)
            return;
    }
}

// Chooses by extension only and case-sensitively, so "/a.TXT" gets application/octet-stream.
std::string ContentType(const std::string& path)
{
    auto endsWith = [&](const char* suffix) {
        const size_t n = std::strlen(suffix);
        return path.size() >= n && path.compare(path.size() - n, n, suffix) == 0;
    };
    if (endsWith(".txt"))
        return "text/plain";
    if (endsWith(".php") || endsWith(".html"))
        return "text/html";
    return "application/octet-stream";
}

// Owns the descriptor and closes it when the last shared_ptr copy goes away, so content providers
// that outlive ServeFile can still pread from it. Copying is deleted because a second owner would
// close the descriptor twice.
struct OpenFile {
    int fd = -1;
    size_t size = 0;
    FileValidators validators;
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::shared_ptr<OpenFile> OpenRegularFile(const std::string& root, const std::string& urlPath)
{
    // A null result here becomes a 404 in ServeFile.
    const auto path = ResolveUnderRoot(root, urlPath);
    if (!path)
        return nullptr;
    auto file = std::make_shared<OpenFile>();
    file->fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // The early return drops file, and its destructor closes any descriptor already opened.
    // Folders and devices are refused like missing files.
    if (file->fd < 0 || ::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    // Size and validators come from one fstat of the open descriptor, so they describe the very
    // file that is read, even if the path is replaced afterwards.
    file->size = static_cast<size_t>(st.st_size);
    file->validators = ValidatorsOf(st);
    return file;
}

std::string OrDash(const std::string& value)
{
    return value.empty() ? "-" : value;
}

// The request log's line: status, Range and If-Range, then If-None-Match and
// If-Modified-Since when the request made a condition.
void LogAnswer(const httplib::Request& req, int status, FaultTable& table)
{
    // Example: a 206 for "Range: bytes=0-99" with no other headers logs "206 bytes=0-99 -".
    std::string line = std::to_string(status) + " " + OrDash(req.get_header_value("Range")) + " " +
                       OrDash(req.get_header_value("If-Range"));
    const std::string ifNoneMatch = req.get_header_value("If-None-Match");
    const std::string ifModifiedSince = req.get_header_value("If-Modified-Since");
    if (!ifNoneMatch.empty() || !ifModifiedSince.empty())
        line += " " + OrDash(ifNoneMatch) + " " + OrDash(ifModifiedSince);
    table.Log(req.path, line);
}

// Which part of the file the request gets, with the headers that say so;
// every answer is noted in the path's request log. A condition the file
// still meets gets 304 and no body.
RangeAnswer AnswerFileRequest(const httplib::Request& req, httplib::Response& res,
                              const OpenFile& file, std::optional<Fault> fault, FaultTable& table)
{
    const std::string range = req.get_header_value("Range");
    const std::string ifRange = req.get_header_value("If-Range");
    // noranges ignores Range and If-Range and leaves out Accept-Ranges, but a met condition still
    // gets 304.
    const bool ranges = !(fault && fault->kind == FaultKind::NoRanges);
    const bool notModified =
        NotModified(req.get_header_value("If-None-Match"),
                    req.get_header_value("If-Modified-Since"), file.validators, ::time(nullptr));
    // A met condition wins over any range. Otherwise ranges are answered if allowed, or else the
    // whole file is sent with 200.
    const RangeAnswer answer = notModified ? RangeAnswer{304, 0, 0, {}}
                               : ranges    ? AnswerRange(range, ifRange, file.size, file.validators)
                                           : RangeAnswer{200, 0, file.size, {}};
    // The library would cut the body again by the parsed ranges, keeping our
    // status; the request's ranges are answered here alone.
    const_cast<httplib::Request&>(req).ranges.clear();
    LogAnswer(req, answer.status, table);
    res.status = answer.status;
    res.set_header("ETag", file.validators.etag);
    res.set_header("Last-Modified", file.validators.lastModified);
    if (ranges)
        res.set_header("Accept-Ranges", "bytes");
    if (!answer.contentRange.empty())
        res.set_header("Content-Range", answer.contentRange);
    return answer;
}

// The file's bytes over and over, chunked, until the client hangs up or the
// server stops: a body that never ends.
void ServeEndlessly(const httplib::Request& req, httplib::Response& res,
                    std::shared_ptr<OpenFile> file, FaultTable& table)
{
    res.status = 200;
    // An empty file gets an empty body, which also keeps the modulo below from dividing by zero.
    if (file->size == 0) {
        res.set_content(std::string(), ContentType(req.path));
        return;
    }
    // The buffer and offset are held in shared_ptrs because the provider runs once per chunk, long
    // after this function has returned.
    auto buffer = std::make_shared<std::vector<char>>(kChunk);
    auto offset = std::make_shared<size_t>(0);
    res.set_chunked_content_provider(
        ContentType(req.path),
        [file, buffer, offset, &table, path = req.path](size_t, httplib::DataSink& sink) {
            // Returning false ends the chunked body. Apart from a failed read or write, a stop is
            // the only thing that does this.
            if (stopping)
                return false;
            // Reads up to the end of the file, then wraps the offset back to zero. Example: a 100
            // KiB file is sent as 64 KiB, then 36 KiB, then from the start again.
            const size_t want = std::min(kChunk, file->size - *offset);
            const ssize_t n = ::pread(file->fd, buffer->data(), want, static_cast<off_t>(*offset));
            if (n <= 0 || !sink.write(buffer->data(), static_cast<size_t>(n)))
                return false;
            // Bytes are counted only after the sink has accepted them.
            table.CountBytes(path, static_cast<size_t>(n));
            *offset = (*offset + static_cast<size_t>(n)) % file->size;
            return true;
        });
}

void ServeFile(const httplib::Request& req, httplib::Response& res, const std::string& root,
               std::optional<Fault> fault, FaultTable& table)
{
    auto file = OpenRegularFile(root, req.path);
    if (!file) {
        res.status = 404;
        res.set_content("not found\n", "text/plain");
        return;
    }
    // endless skips AnswerFileRequest, so Range and conditions are ignored, no ETag or
    // Last-Modified is sent, and nothing is written to the request log.
    if (fault && fault->kind == FaultKind::Endless) {
        ServeEndlessly(req, res, file, table);
        return;
    }
    const RangeAnswer answer = AnswerFileRequest(req, res, *file, fault, table);
    const std::string type =
        fault && fault->kind == FaultKind::Type ? fault->text : ContentType(req.path);
    // Covers 304, 416 and a 200 for an empty file; nothing is read from the file in these cases.
    if (answer.length == 0) {
        res.set_content(std::string(), type);
        return;
    }

    // limit is a file offset past which nothing is sent. It equals the file size unless stall or
    // short lowers it.
    size_t limit = file->size;
    size_t piece = kChunk;
    std::chrono::microseconds pause{0};
    int connection = -1;
    bool hold = false;
    if (fault && (fault->kind == FaultKind::Stall || fault->kind == FaultKind::Short)) {
        // Example with a 1000-byte file: stall:100 sends offsets 0..99 and then holds, while
        // short:100 sends the same bytes and drops the connection at once. In both cases
        // Content-Length still announces the full length, so the client sees a body shorter than
        // promised.
        limit = std::min(limit, static_cast<size_t>(fault->arg));
        hold = fault->kind == FaultKind::Stall;
        // Only stall needs the socket, so that it can notice the client hanging up while holding.
        if (hold)
            connection = FindConnectionSocket(req);
    } else if (fault && fault->kind == FaultKind::Drip) {
        const long long rate = fault->arg;
        // Pieces are about a tenth of the rate, with pauses that make the average equal the rate.
        // drip:1000 sends 100-byte pieces with 100000 us pauses, and drip:5 sends 1-byte pieces
        // every 200000 us. Above 655360 B/s the piece stays at 64 KiB, and pauses under a
        // millisecond become no wait at all below.
        piece = static_cast<size_t>(std::clamp(rate / 10, 1LL, static_cast<long long>(kChunk)));
        pause = std::chrono::microseconds(static_cast<long long>(piece) * 1000000 / rate);
    }

    // One buffer per response: a fresh one per piece only churns the allocator.
    auto buffer = std::make_shared<std::vector<char>>(piece);
    const size_t start = answer.start;
    res.set_content_provider(
        answer.length, type,
        [file, buffer, start, limit, piece, pause, hold, connection, &table,
         path = req.path](size_t bodyOffset, size_t length, httplib::DataSink& sink) {
            if (stopping)
                return false;
            // Faults count file offsets, so a range starts where it asked.
            const size_t offset = start + bodyOffset;
            if (offset >= limit) {
                // Stalled or cut short: answering false drops the connection.
                if (hold)
                    HoldStalled(connection);
                return false;
            }
            // Also bounded by length, which is how much the library still wants in this call.
            const size_t want = std::min({length, limit - offset, piece});
            const ssize_t n = ::pread(file->fd, buffer->data(), want, static_cast<off_t>(offset));
            if (n <= 0 || !sink.write(buffer->data(), static_cast<size_t>(n)))
                return false;
            table.CountBytes(path, static_cast<size_t>(n));
            // The pause follows each piece, and a stop during it ends the body.
            if (pause.count() > 0)
                return SleepUnlessStopping(
                    std::chrono::duration_cast<std::chrono::milliseconds>(pause));
            return true;
        });
}

std::string Param(const httplib::Request& req, const char* name)
{
    return req.has_param(name) ? req.get_param_value(name) : std::string();
}

// Control requests are answered before the library reads a request body, so
// a bare "POST" without Content-Length works too; any body stays unread, hence
// "Connection: close".
void AnswerControl(FaultTable& table, const httplib::Request& req, httplib::Response& res)
{
    res.set_header("Connection", "close");
    auto answer = [&](int status, const std::string& text) {
        res.status = status;
        res.set_content(text, "text/plain");
    };
    // remote_addr is compared as a string, so only the exact IPv4 loopback address may use the
    // controls.
    if (req.remote_addr != "127.0.0.1")
        return answer(403, "forbidden\n");
    // Parameters come from the query string, e.g. POST /_control/fault?path=/a.bin&spec=stall:100.
    const std::string path = Param(req, "path");
    if (req.path == "/_control/fault") {
        if (req.method != "POST")
            return answer(405, "use POST\n");
        const auto fault = ParseFault(Param(req, "spec"));
        // The path needs the leading '/' that request paths have, and the spec must follow
        // ParseFault's KIND[:ARG] form.
        if (path.empty() || path.front() != '/' || !fault)
            return answer(400, "bad fault\n");
        table.Set(path, *fault);
        return answer(200, "ok\n");
    }
    if (req.path == "/_control/clear") {
        if (req.method != "POST")
            return answer(405, "use POST\n");
        // Without a path parameter, every fault is cleared.
        table.Clear(path);
        return answer(200, "ok\n");
    }
    if (req.path == "/_control/hits") {
        if (req.method != "GET")
            return answer(405, "use GET\n");
        if (path.empty())
            return answer(400, "missing path\n");
        return answer(200, std::to_string(table.Hits(path)) + "\n");
    }
    if (req.path == "/_control/bytes") {
        if (req.method != "GET")
            return answer(405, "use GET\n");
        if (path.empty())
            return answer(400, "missing path\n");
        // The body bytes sent for the path's files, headers not counted.
        return answer(200, std::to_string(table.Bytes(path)) + "\n");
    }
    if (req.path == "/_control/log") {
        if (req.method != "GET")
            return answer(405, "use GET\n");
        if (path.empty())
            return answer(400, "missing path\n");
        // One line per file request: status, Range and If-Range ("-" when
        // absent), then If-None-Match and If-Modified-Since when either was sent.
        return answer(200, table.LogOf(path));
    }
    answer(404, "no such control\n");
}

void AddRoutes(httplib::Server& svr, FaultTable& table, const std::string& root)
{
    // Runs before routing and before any body is read. Every request outside the control prefix
    // counts as a hit on its path, whatever its method and even if the file is missing.
    svr.set_pre_routing_handler([&table](const httplib::Request& req, httplib::Response& res) {
        if (req.path.compare(0, kControlPrefix.size(), kControlPrefix) != 0) {
            table.CountHit(req.path);
            return httplib::Server::HandlerResponse::Unhandled;
        }
        AnswerControl(table, req, res);
        return httplib::Server::HandlerResponse::Handled;
    });

    // Refuse and status answer without touching the file. A delay is followed by the normal file
    // answer, or by any other fault's handling in ServeFile.
    svr.Get(".*", [&table, root](const httplib::Request& req, httplib::Response& res) {
        const auto fault = table.Find(req.path);
        if (fault && fault->kind == FaultKind::Refuse) {
            // Shutting the socket both ways makes the client see the connection end with no reply.
            // The 500 only fills in the response the library still holds.
            const int connection = FindConnectionSocket(req);
            if (connection >= 0)
                ::shutdown(connection, SHUT_RDWR);
            res.status = 500;
            return;
        }
        if (fault && fault->kind == FaultKind::Delay &&
            !SleepUnlessStopping(std::chrono::milliseconds(fault->arg))) {
            res.status = 503;
            return;
        }
        if (fault && fault->kind == FaultKind::Status) {
            res.status = static_cast<int>(fault->arg);
            res.set_content("status " + std::to_string(fault->arg) + " on request\n", "text/plain");
            return;
        }
        ServeFile(req, res, root, fault, table);
    });
}

[[noreturn]] void Usage(const char* problem)
{
    std::fprintf(stderr,
                 "zendrel-server: %s\n"
                 "usage: zendrel-server --root DIR [--port N] [--cert FILE --key FILE]\n"
                 "                      [--fault PATH=KIND[:ARG]]... [--exit-on-stdin-eof]\n"
                 "kinds: delay:MS stall:BYTES short:BYTES status:CODE drip:BYTES_PER_SECOND "
                 "refuse noranges endless type:MEDIA/TYPE\n",
                 problem);
    // Exit status 2 covers every usage problem, --help included.
    std::exit(2);
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            // Usage exits, so value() either returns the next argument or never returns, and i
            // moves past the consumed value.
            if (i + 1 >= argc)
                Usage(("missing value for " + arg).c_str());
            return argv[++i];
        };
        if (arg == "--root") {
            options.root = value();
        } else if (arg == "--port") {
            const std::string text = value();
            char* end = nullptr;
            const long port = std::strtol(text.c_str(), &end, 10);
            // Port 0 is accepted here and means main binds any free port.
            if (text.empty() || *end != '\0' || port < 0 || port > 65535)
                Usage("bad port");
            options.port = static_cast<int>(port);
        } else if (arg == "--cert") {
            options.certFile = value();
        } else if (arg == "--key") {
            options.keyFile = value();
        } else if (arg == "--fault") {
            options.faults.push_back(value());
        } else if (arg == "--exit-on-stdin-eof") {
            options.exitOnStdinEof = true;
        } else if (arg == "--help") {
            Usage("help");
        } else {
            Usage(("unknown option " + arg).c_str());
        }
    }
    if (options.root.empty())
        Usage("--root is required");
    // --cert without --key, or the other way round, is rejected. Both together select https.
    if (options.certFile.empty() != options.keyFile.empty())
        Usage("--cert and --key go together");
    return options;
}

void RequestStop(httplib::Server* svr)
{
    stopping = true;
    // Idle keep-alive connections can hold the workers for seconds; a stopped
    // test server has nothing left to save, so it does not wait for them long.
    const auto until = Clock::now() + std::chrono::seconds(1);
    // stop() is repeated every 10 ms until main reports that listening has ended or one second has
    // passed. The process then ends either way.
    while (!listenEnded && Clock::now() < until) {
        svr->stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fflush(stdout);
    // _Exit skips destructors and atexit handlers, so workers still using the table or server are
    // not torn down under them. stdout is flushed by hand first because _Exit does not flush it.
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);

    // realpath resolves symlinks and relative parts once, so every request is resolved against one
    // absolute root.
    std::unique_ptr<char, decltype(&std::free)> realRoot(::realpath(options.root.c_str(), nullptr),
                                                         &std::free);
    struct stat rootStat {};
    if (!realRoot || ::stat(realRoot.get(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode)) {
        std::fprintf(stderr, "zendrel-server: %s is not a folder\n", options.root.c_str());
        return 2;
    }
    const std::string root = realRoot.get();

    // Leaked on purpose: the stop thread may still use them while the process ends.
    auto* table = new FaultTable;
    // Faults from the command line are set before the server starts, and a bad one ends the
    // program with the usage text.
    for (const std::string& text : options.faults) {
        auto assignment = ParseFaultAssignment(text);
        if (!assignment)
            Usage(("bad fault " + text).c_str());
        table->Set(assignment->first, assignment->second);
    }

    // Writing to a closed connection then fails with EPIPE instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Blocked before any other thread starts, so every thread inherits the mask and only the
    // sigwait below receives SIGTERM and SIGINT.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const bool https = !options.certFile.empty();
    httplib::Server* svr = nullptr;
    if (https)
        svr = new httplib::SSLServer(options.certFile.c_str(), options.keyFile.c_str());
    else
        svr = new httplib::Server;
    // For https this is false when the certificate or key cannot be used, and the program exits
    // with status 1.
    if (!svr->is_valid()) {
        std::fprintf(stderr, "zendrel-server: cannot use certificate %s with key %s\n",
                     options.certFile.c_str(), options.keyFile.c_str());
        return 1;
    }
    // Replaces the library's pool factory so connections are served by kWorkers threads.
    svr->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // The library's default shares the port with other listeners (SO_REUSEPORT);
    // a second server on a taken port must fail instead.
    svr->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Timeouts are in seconds, so a client that stops reading a drip or endless body is dropped
    // once a write has waited 10 s. Request bodies are capped at 1 MiB.
    svr->set_read_timeout(5);
    svr->set_write_timeout(10);
    svr->set_keep_alive_timeout(2);
    svr->set_payload_max_length(1024 * 1024);
    AddRoutes(*svr, *table, root);

    // This thread waits for SIGTERM or SIGINT and then ends the process through RequestStop.
    std::thread([svr, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        RequestStop(svr);
    }).detach();
    // With --exit-on-stdin-eof, end of input or a read error on stdin stops the server. EINTR only
    // retries the read.
    if (options.exitOnStdinEof) {
        std::thread([svr] {
            char buffer[256];
            while (true) {
                const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n == 0 || (n < 0 && errno != EINTR))
                    break;
            }
            RequestStop(svr);
        }).detach();
    }

    int port = options.port;
    if (port == 0) {
        // bind_to_any_port returns the chosen port, or a value the check below rejects on failure.
        port = svr->bind_to_any_port("127.0.0.1");
    } else if (!svr->bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "zendrel-server: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    // The printed line gives the actual port, which matters when 0 was asked for. The flush makes
    // it visible at once through a pipe.
    std::printf("listening on %s://127.0.0.1:%d\n", https ? "https" : "http", port);
    std::fflush(stdout);

    // A stop signal that arrived during startup skips listening altogether.
    if (!stopping)
        svr->listen_after_bind();
    listenEnded = true;
    // Listening that ends without a stop means the listener failed, so the process exits with
    // status 1 at once.
    if (!stopping) {
        std::fprintf(stderr, "zendrel-server: stopped accepting connections\n");
        std::_Exit(1);
    }
    // The stop thread ends the process.
    while (true)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
