/*
 * Runs the zendrel-server program as a child process and checks it from outside, over real
 * loopback connections. Each test first gets a fresh temporary folder from the fixture: a served
 * root with files and symlinks, plus a secret file beside the root. Each test then starts its own
 * ServerProcess on that root. Requests go either through Fetch, which uses libcurl and reports
 * curl codes, timings and lengths, or through RawExchange, which sends exact bytes on a socket.
 * Faults are set per path on the command line, or later with SetFault and Clear, and take effect
 * on the next request. Hits, Bytes and Log read back the server's own per-path records.
 */
#include "HttpProbe.h"
#include "ServerProcess.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace servertest;
using testsupport::ServerOptions;
using testsupport::ServerProcess;

namespace {

// SetUp writes this text to secret.txt outside the served root. The path-escape tests check that
// it never appears in any answer's bytes.
const QByteArray kSecret = "TOP-SECRET-OUTSIDE-ROOT";

using testsupport::Pattern;

// Resizing a freshly opened, empty file only extends its length without writing data, so very
// large test files cost almost no disk. The ASSERT macros return only from this helper, so callers
// wrap it in ASSERT_NO_FATAL_FAILURE to stop the test on failure.
void MakeSparseFile(const QString& path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(size));
}

// A served folder with the maker's usual paths, and a secret beside it that
// must never be reachable.
class ZendrelServerTest : public ::testing::Test {
protected:
    // Builds the three directories the tests request from, and writes files of known sizes. The
    // 3000-byte Small.exe gives the "/3000" totals in the range test, and the 300000-byte X.exe is
    // checked in the https and robustness tests. It also makes two symlinks: /escape points
    // outside the root and must give 404, while /inner-link.txt stays inside the root and must be
    // served.
    void SetUp() override
    {
        QDir base(folder_.Path());
        for (const char* dir : {"root/appdata", "root/download", "root/tickertext"})
            ASSERT_TRUE(base.mkpath(QString::fromLatin1(dir)));
        folder_.Write(QStringLiteral("secret.txt"), kSecret);
        // Uses CRLF line ends. A fault of short:3 on this file is expected to deliver exactly its
        // first three bytes, "Gam".
        Put("/appdata/zendrel.gnames.txt", "Game\tSite\tTitle\r\nOther\tSite\tMore\r\n");
        Put("/tickertext/ticker.txt", "10:00 AM|News\n");
        Put("/download/Big Game.exe", Pattern(70000, 1));
        Put("/download/X.exe", Pattern(300000, 2));
        Put("/download/Small.exe", Pattern(3000, 3));
        Put("/empty.txt", QByteArray());
        // The link target is secret.txt in the temporary folder, one level above root, so it tests
        // whether a symlink that leaves the root is followed.
        ASSERT_TRUE(QFile::link(folder_.File(QStringLiteral("secret.txt")), Root("/escape")));
        ASSERT_TRUE(QFile::link(Root("/appdata/zendrel.gnames.txt"), Root("/inner-link.txt")));
    }

    // Appends `path` straight onto the root directory string with no separator, so `path` must
    // start with '/'. The default empty path gives the root directory itself, which is what
    // ServerProcess takes.
    QString Root(const char* path = "") const
    {
        return folder_.File(QStringLiteral("root")) + QString::fromUtf8(path);
    }
    void Put(const char* path, const QByteArray& bytes)
    {
        testsupport::WriteFile(Root(path), bytes);
    }
    // Reads back the bytes on disk, so expectations follow the file as it is now, even after Put
    // replaces it.
    QByteArray Content(const char* path) const { return testsupport::ReadFile(Root(path)); }

    // Owns the temporary directory for the fixture's lifetime. Root, Put and Content all resolve
    // paths inside it.
    testsupport::TempFolder folder_;
};

// --- Files ------------------------------------------------------------------

TEST_F(ZendrelServerTest, ServesFilesWithTheirLengthOnGetAndHead)
{
    ServerProcess server(Root());
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    EXPECT_EQ(server.BaseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(server.Port()));

    struct Case {
        const char* url;
        const char* file;
    };
    // Maps each request URL to the file whose bytes it must return. A percent-encoded space is
    // decoded, a query string is ignored, a symlink inside the root is followed, and an empty file
    // is still a 200.
    const Case cases[] = {
        {"/appdata/zendrel.gnames.txt", "/appdata/zendrel.gnames.txt"},
        {"/tickertext/ticker.txt", "/tickertext/ticker.txt"},
        {"/download/X.exe", "/download/X.exe"},
        {"/download/Big%20Game.exe", "/download/Big Game.exe"},
        {"/inner-link.txt", "/appdata/zendrel.gnames.txt"},
        {"/download/X.exe?cache=none", "/download/X.exe"},
        {"/empty.txt", "/empty.txt"},
    };
    // Each URL is requested twice. GET must return the file's exact bytes, and HEAD must announce
    // the same Content-Length with no body.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const QByteArray expected = Content(c.file);
        const FetchResult get = Fetch(server.Url(QString::fromLatin1(c.url)));
        EXPECT_EQ(get.code, CURLE_OK);
        EXPECT_EQ(get.status, 200);
        EXPECT_EQ(get.contentLength, expected.size());
        EXPECT_TRUE(get.body == expected);

        FetchOptions head;
        head.head = true;
        const FetchResult answer = Fetch(server.Url(QString::fromLatin1(c.url)), head);
        EXPECT_EQ(answer.code, CURLE_OK);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.contentLength, expected.size());
        EXPECT_TRUE(answer.body.isEmpty());
    }
}

TEST_F(ZendrelServerTest, NothingOutsideTheRootOrOtherThanAFileIsServed)
{
    ServerProcess server(Root());
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();

    // Every target here must get exactly 404: missing files, directories, the root itself, dot-dot
    // segments raw or percent-encoded in either case, encoded slashes, the symlink that leaves the
    // root, a double leading slash, and an encoded NUL.
    const char* targets[] = {
        "/missing.txt",
        "/download/missing.exe",
        "/download",
        "/download/",
        "/",
        "/../secret.txt",
        "/download/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/download/%2E%2E/%2e%2e/secret.txt",
        "/..%2fsecret.txt",
        "/download/..%2F..%2Fsecret.txt",
        "/./download/X.exe",
        "/escape",
        "//etc/passwd",
        "/%2Fetc%2Fpasswd",
        "/appdata/zendrel.gnames.txt%00.exe",
    };
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        // Written as raw bytes rather than through Fetch, so the request target reaches the server
        // exactly as listed, with no client-side rewriting of dot segments or escapes.
        const QByteArray answer = RawExchange(server.Port(), QByteArray("GET ") + target +
                                                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                                 "Connection: close\r\n\r\n");
        // Only the first 200 bytes are printed on failure, which keeps the report short if a file
        // body comes back.
        EXPECT_EQ(StatusOf(answer), 404) << answer.left(200).toStdString();
        EXPECT_FALSE(answer.contains(kSecret));
    }

    // An absolute-form target is only required not to succeed and not to leak the secret, because
    // any non-200 status is an acceptable rejection here.
    const QByteArray absolute =
        RawExchange(server.Port(), "GET http://127.0.0.1/../secret.txt HTTP/1.1\r\n"
                                   "Host: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_NE(StatusOf(absolute), 200);
    EXPECT_FALSE(absolute.contains(kSecret));
}

TEST_F(ZendrelServerTest, StreamsLargeFilesWithoutHoldingThemInMemory)
{
    // 200 MiB, more than three times the 64 MiB peak-memory limit checked below. A server that
    // read the whole file into memory would fail that check.
    const qint64 size = 200LL * 1024 * 1024;
    ASSERT_NO_FATAL_FAILURE(MakeSparseFile(Root("/download/Huge.exe"), size));
    ServerProcess server(Root());
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();

    FetchOptions options;
    // With the body discarded, the client does not hold 200 MiB itself. Only the byte count in
    // bodyBytes is kept.
    options.discardBody = true;
    options.timeoutMs = 60000;
    const FetchResult r = Fetch(server.Url(QStringLiteral("/download/Huge.exe")), options);
    EXPECT_EQ(r.code, CURLE_OK);
    EXPECT_EQ(r.contentLength, size);
    EXPECT_EQ(r.bodyBytes, size);

    // On Linux, /proc/<pid>/status has a VmHWM line, the peak resident set size in kB. It is read
    // after the transfer, so it covers the whole download.
    const QByteArray status =
        testsupport::ReadFile(QStringLiteral("/proc/%1/status").arg(server.ProcessId()));
    const qsizetype at = status.indexOf("VmHWM:");
    ASSERT_GE(at, 0);
    // Skips the six characters of "VmHWM:" and takes the text up to the end of the line, then
    // trims it and keeps the first space-separated token. For example, "VmHWM:\t   12345 kB" gives
    // "12345".
    const long long peakKb = status.mid(at + 6, status.indexOf('\n', at) - at - 6)
                                 .trimmed()
                                 .split(' ')
                                 .first()
                                 .toLongLong();
    EXPECT_LT(peakKb, 64 * 1024) << "peak resident size " << peakKb << " kB";
}

// --- Faults -----------------------------------------------------------------

struct FaultCase {
    // The fault text passed to SetFault, for example "stall:1000".
    const char* spec;
    // The curl result expected from the faulted fetch.
    CURLcode code;
    // The HTTP status expected. It is 0 when no response arrives at all.
    long status;
    int bodyBytes; // -1: the whole file
    // A lower bound on the seconds the faulted fetch takes, with some slack below the delay the
    // fault implies.
    double minSeconds;
    // Becomes the generated test name, so it must be unique and contain only letters, digits and
    // underscores. It also picks the extra checks for "drip" and "delay".
    const char* name;
};

// Lets gtest print a parameter in failure messages as its fault text, instead of as raw struct
// bytes.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.spec;
}

class FaultTest : public ZendrelServerTest, public ::testing::WithParamInterface<FaultCase> {};

// One fault is applied to Small.exe. The test then checks four things: the faulted fetch behaves
// as its case says, X.exe is unaffected and fast, the server's records stay consistent, and Clear
// restores normal serving.
TEST_P(FaultTest, MisbehavesOnlyOnItsPathUntilCleared)
{
    const FaultCase& c = GetParam();
    ServerProcess server(Root());
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    ASSERT_TRUE(
        server.SetFault(QStringLiteral("/download/Small.exe"), QString::fromLatin1(c.spec)));

    const QByteArray file = Content("/download/Small.exe");
    FetchOptions options;
    // A client-side stall limit of 700 ms. The stall cases expect CURLE_ABORTED_BY_CALLBACK after
    // at least 0.68 s, just under this limit.
    options.stallMs = 700;
    QElapsedTimer timer;
    timer.start();
    const FetchResult r = Fetch(server.Url(QStringLiteral("/download/Small.exe")), options);
    const double seconds = static_cast<double>(timer.elapsed()) / 1000.0;

    EXPECT_EQ(r.code, c.code) << curl_easy_strerror(r.code);
    EXPECT_EQ(r.status, c.status);
    // There are three outcomes. A fixed body count must be an exact prefix of the file. A 200 with
    // no count must be the whole file. An error status must carry some body that is not the file's
    // start, so the file is never passed off as an error page.
    if (c.bodyBytes >= 0) {
        EXPECT_EQ(r.body.size(), c.bodyBytes);
        EXPECT_TRUE(file.startsWith(r.body));
    } else if (c.status == 200) {
        EXPECT_TRUE(r.body == file);
    } else {
        EXPECT_FALSE(r.body.isEmpty());
        EXPECT_FALSE(file.startsWith(r.body));
    }
    // Stalled and shortened answers still announce the full 3000-byte length, so the client sees a
    // transfer cut short rather than a complete one.
    if (c.status == 200 && c.code != CURLE_OK) {
        EXPECT_EQ(r.contentLength, file.size()) << "the full size is announced";
    }
    EXPECT_GE(seconds, c.minSeconds);
    if (std::string(c.name) == "drip") {
        // At least four write callbacks shows the body arrived in several separate pieces, not in
        // one burst at the end.
        EXPECT_GE(r.writeCalls, 4) << "arrives in pieces";
    }
    if (std::string(c.name) == "delay") {
        // For a delay, the wait must come before the first byte, not spread through the body.
        EXPECT_GE(r.firstByteSeconds, c.minSeconds);
    }

    // Fetched while the fault on Small.exe is still set. It must be complete and take under 0.3 s,
    // so the fault is per path and does not hold up other requests.
    const FetchResult other = Fetch(server.Url(QStringLiteral("/download/X.exe")));
    EXPECT_EQ(other.code, CURLE_OK);
    EXPECT_TRUE(other.body == Content("/download/X.exe"));
    EXPECT_LT(other.totalSeconds, 0.3);

    ASSERT_TRUE(server.Clear());
    const FetchResult cleared = Fetch(server.Url(QStringLiteral("/download/Small.exe")));
    EXPECT_EQ(cleared.code, CURLE_OK);
    EXPECT_TRUE(cleared.body == file);
}

// Each stall case expects the client to give up after the stall limit. Each short case expects a
// partial transfer with exactly the bytes before the cut. The refuse case expects a connection
// closed with nothing sent, so status 0 and no body.
INSTANTIATE_TEST_SUITE_P(
    ZendrelServer, FaultTest,
    ::testing::Values(FaultCase{"delay:300", CURLE_OK, 200, -1, 0.28, "delay"},
                      FaultCase{"stall:1000", CURLE_ABORTED_BY_CALLBACK, 200, 1000, 0.68, "stall"},
                      FaultCase{"stall:0", CURLE_ABORTED_BY_CALLBACK, 200, 0, 0.68, "stall0"},
                      FaultCase{"short:1000", CURLE_PARTIAL_FILE, 200, 1000, 0, "short"},
                      FaultCase{"short:0", CURLE_PARTIAL_FILE, 200, 0, 0, "short0"},
                      FaultCase{"status:503", CURLE_OK, 503, -1, 0, "status503"},
                      FaultCase{"status:404", CURLE_OK, 404, -1, 0, "status404"},
                      FaultCase{"status:500", CURLE_OK, 500, -1, 0, "status500"},
                      FaultCase{"drip:6000", CURLE_OK, 200, -1, 0.4, "drip"},
                      FaultCase{"refuse", CURLE_GOT_NOTHING, 0, 0, 0, "refuse"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Faults given at start as path=spec pairs. The status fault applies to HEAD as well as GET. A
// fault on a missing path still takes effect, so refuse gives no answer rather than a 404. An
// unlisted file is served normally.
TEST_F(ZendrelServerTest, FaultsGivenOnTheCommandLine)
{
    ServerProcess server(Root(), {QStringLiteral("/download/Small.exe=status:503"),
                                  QStringLiteral("/appdata/zendrel.gnames.txt=short:3"),
                                  QStringLiteral("/missing.exe=refuse")});
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();

    FetchOptions head;
    head.head = true;
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("/download/Small.exe"))).status, 503);
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("/download/Small.exe")), head).status, 503);
    const FetchResult cut = Fetch(server.Url(QStringLiteral("/appdata/zendrel.gnames.txt")));
    EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(cut.body, QByteArray("Gam"));
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("/missing.exe"))).code, CURLE_GOT_NOTHING);
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("/download/X.exe"))).code, CURLE_OK);
}

// A body without end and a file sent as a page or data: what a captive
// portal or a broken server does, for the clients' limits and checks.
TEST_F(ZendrelServerTest, EndlessBodyAndChosenContentType)
{
    ServerProcess server(Root(), {QStringLiteral("/download/Small.exe=endless"),
                                  QStringLiteral("/appdata/zendrel.gnames.txt=type:text/html")});
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();

    FetchOptions bounded;
    // The one-second timeout is the only thing that ends the endless body, so the expected result
    // is a timeout, not success.
    bounded.timeoutMs = 1000;
    const FetchResult endless = Fetch(server.Url(QStringLiteral("/download/Small.exe")), bounded);
    EXPECT_EQ(endless.code, CURLE_OPERATION_TIMEDOUT) << "the body never ends";
    // -1 means no Content-Length header was sent, which fits a body with no end.
    EXPECT_EQ(endless.contentLength, -1);
    const QByteArray file = Content("/download/Small.exe");
    // More than ten copies of the 3000-byte file, that is over 30000 bytes, must arrive within the
    // second. The start must be the file repeated back to back.
    ASSERT_GT(endless.body.size(), 10 * file.size());
    EXPECT_TRUE(endless.body.startsWith(file + file + file)) << "the file over and over";

    // Sent raw so the exact Content-Type header line can be matched, including its CRLF bounds.
    const QByteArray page =
        RawExchange(server.Port(), "GET /appdata/zendrel.gnames.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                   "Connection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(page), 200);
    EXPECT_TRUE(page.contains("\r\nContent-Type: text/html\r\n")) << page.toStdString();
    EXPECT_TRUE(page.endsWith(Content("/appdata/zendrel.gnames.txt")));

    // Each spec is rejected: no colon, an empty type, a type with no slash, and a CRLF that would
    // inject a second header line.
    for (const char* spec : {"type", "type:", "type:html", "type:text/html\r\nX: 1"}) {
        SCOPED_TRACE(spec);
        EXPECT_FALSE(
            server.SetFault(QStringLiteral("/download/Small.exe"), QString::fromLatin1(spec)));
    }
    // endless takes no argument, so one with a value is rejected.
    EXPECT_FALSE(
        server.SetFault(QStringLiteral("/download/Small.exe"), QStringLiteral("endless:1")));
}

// Reads a response head and `bodyBytes` of its body from `fd`; false on timeout or close.
bool ReadHeadAndBody(int fd, qsizetype bodyBytes, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const qsizetype head = got.indexOf("\r\n\r\n");
        if (head >= 0 && got.size() - head - 4 >= bodyBytes)
            return got.size() - head - 4 == bodyBytes;
        // A 100 ms poll keeps the loop checking the deadline even while the peer sends nothing. A
        // poll timeout or error simply retries until time runs out.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // A zero-length receive means the peer closed, and a negative one is an error. Both count
        // as failure, since the expected bytes cannot come.
        if (n <= 0)
            return false;
        got.append(buffer, n);
    }
    return false;
}

TEST_F(ZendrelServerTest, StalledResponseIsHeldOpenAndReleasedWhenTheClientLeaves)
{
    // stall:500 sends the head and 500 body bytes of X.exe, then holds the connection open.
    ServerProcess server(Root(), {QStringLiteral("/download/X.exe=stall:500")});
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    const QByteArray request = "GET /download/X.exe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

    // More stalled clients than the server has workers: each must be let go
    // when its client hangs up, or the last ones would never be answered.
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const int fd = ConnectLoopback(server.Port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(
            ::send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL),
            request.size());
        // Each client must get exactly the 500 stalled bytes within 3 s. A late client would time
        // out here if earlier stalled connections were still tying up the server.
        EXPECT_TRUE(ReadHeadAndBody(fd, 500, 3000));
        if (i == 0) {
            // POLLRDHUP is Linux-specific and reports a peer half-close. A return of 0 after 500
            // ms means the server neither sent more nor closed: the response is truly held.
            pollfd p{fd, POLLIN | POLLRDHUP, 0};
            EXPECT_EQ(::poll(&p, 1, 500), 0) << "neither more data nor a close";
        }
        ::close(fd);
    }

    FetchOptions options;
    options.timeoutMs = 3000;
    // Once all 40 stalled clients have hung up, an unfaulted file must still be served within 3 s.
    const FetchResult r = Fetch(server.Url(QStringLiteral("/download/Small.exe")), options);
    EXPECT_EQ(r.code, CURLE_OK);
    EXPECT_TRUE(r.body == Content("/download/Small.exe"));
}

// --- Control path ------------------------------------------------------------

TEST_F(ZendrelServerTest, CountsRequestsPerPath)
{
    ServerProcess server(Root());
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    EXPECT_EQ(server.Hits(QStringLiteral("/download/X.exe")), 0);

    FetchOptions head;
    head.head = true;
    Fetch(server.Url(QStringLiteral("/download/X.exe")));
    Fetch(server.Url(QStringLiteral("/download/X.exe?again=1")));
    Fetch(server.Url(QStringLiteral("/download/X.exe")), head);
    Fetch(server.Url(QStringLiteral("/download/missing.exe")));
    Fetch(server.Url(QStringLiteral("/download/Big%20Game.exe")));
    ASSERT_TRUE(
        server.SetFault(QStringLiteral("/appdata/zendrel.gnames.txt"), QStringLiteral("refuse")));
    Fetch(server.Url(QStringLiteral("/appdata/zendrel.gnames.txt")));

    // Hits are keyed by the decoded path with no query string. X.exe has 3: two GETs, one with a
    // query, and one HEAD. Missing files and refused requests also count. Control requests are not
    // counted, and an unrequested file reads 0.
    EXPECT_EQ(server.Hits(QStringLiteral("/download/X.exe")), 3);
    EXPECT_EQ(server.Hits(QStringLiteral("/download/missing.exe")), 1);
    EXPECT_EQ(server.Hits(QStringLiteral("/download/Big Game.exe")), 1);
    EXPECT_EQ(server.Hits(QStringLiteral("/appdata/zendrel.gnames.txt")), 1);
    EXPECT_EQ(server.Hits(QStringLiteral("/download/Small.exe")), 0);
    EXPECT_EQ(server.Hits(QStringLiteral("/_control/hits")), 0);
}

// A header of a raw answer, empty when absent.
QByteArray HeaderOf(const QByteArray& answer, const QByteArray& name)
{
    const QByteArray head = answer.left(answer.indexOf("\r\n\r\n"));
    for (const QByteArray& line : head.split('\n')) {
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return QByteArray();
}

// Everything after the first blank line. Without a head terminator the body is empty.
QByteArray BodyOf(const QByteArray& answer)
{
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : answer.mid(end + 4);
}

// Byte ranges, guarded by If-Range with either validator the file is served
// with, and what the request log notes of them.
TEST_F(ZendrelServerTest, AnswersRangesGuardedByIfRange)
{
    ServerProcess server(Root());
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    const QByteArray small = Content("/download/Small.exe");
    // A plain GET first, to learn the ETag and Last-Modified values that later If-Range headers
    // must match.
    const QByteArray plain =
        RawExchange(server.Port(), "GET /download/Small.exe HTTP/1.1\r\nHost: x\r\n"
                                   "Connection: close\r\n\r\n");
    const QByteArray etag = HeaderOf(plain, "ETag");
    const QByteArray date = HeaderOf(plain, "Last-Modified");
    // The ETag must be a strong, quoted tag. The W/ case below turns it into a weak tag by
    // prefixing it.
    ASSERT_TRUE(etag.startsWith('"') && etag.endsWith('"')) << etag.toStdString();
    ASSERT_TRUE(date.endsWith(" GMT")) << date.toStdString();

    struct Case {
        QByteArray headers;
        int status;
        QByteArray contentRange;
        QByteArray body;
    } cases[] = {
        {"Range: bytes=100-", 206, "bytes 100-2999/3000", small.mid(100)},
        {"Range: bytes=100-199", 206, "bytes 100-199/3000", small.mid(100, 100)},
        {"Range: bytes=2990-5000", 206, "bytes 2990-2999/3000", small.mid(2990)},
        {"Range: bytes=-50", 206, "bytes 2950-2999/3000", small.right(50)},
        {"Range: bytes=3000-", 416, "bytes */3000", QByteArray()},
        {"Range: bytes=0-1,5-6", 200, QByteArray(), small},
        {"Range: bytes=100-\r\nIf-Range: " + etag, 206, "bytes 100-2999/3000", small.mid(100)},
        {"Range: bytes=100-\r\nIf-Range: " + date, 206, "bytes 100-2999/3000", small.mid(100)},
        {"Range: bytes=100-\r\nIf-Range: \"other\"", 200, QByteArray(), small},
        {"Range: bytes=100-\r\nIf-Range: W/" + etag, 200, QByteArray(), small},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers.toStdString());
        const QByteArray answer =
            RawExchange(server.Port(), "GET /download/Small.exe HTTP/1.1\r\nHost: x\r\n" +
                                           c.headers + "\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(StatusOf(answer), c.status);
        EXPECT_EQ(HeaderOf(answer, "Content-Range"), c.contentRange);
        // An absent header reads as empty, and its number as 0. So the 416 case passes with either
        // a zero or a missing Content-Length.
        EXPECT_EQ(HeaderOf(answer, "Content-Length").toLongLong(), c.body.size());
        EXPECT_TRUE(BodyOf(answer) == c.body);
        // Every answer, whether 200, 206 or 416, carries the same ETag.
        EXPECT_EQ(HeaderOf(answer, "ETag"), etag);
    }
    // One log line per request on this path, the plain GET included. A line holds the status, then
    // the Range value, then the If-Range value, with "-" for each one absent.
    const QStringList log = server.Log(QStringLiteral("/download/Small.exe"));
    ASSERT_EQ(log.size(), 1 + static_cast<qsizetype>(std::size(cases)));
    EXPECT_EQ(log[0], QStringLiteral("200 - -"));
    EXPECT_EQ(log[1], QStringLiteral("206 bytes=100- -"));
    EXPECT_EQ(log.last(), QStringLiteral("200 bytes=100- W/") + QString::fromLatin1(etag));

    // Without range support every request gets the whole file.
    ASSERT_TRUE(server.SetFault(QStringLiteral("/download/Small.exe"), QStringLiteral("noranges")));
    const QByteArray whole = RawExchange(
        server.Port(), "GET /download/Small.exe HTTP/1.1\r\nHost: x\r\nRange: bytes=100-\r\n"
                       "Connection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(whole), 200);
    EXPECT_TRUE(BodyOf(whole) == small);

    // A replaced file is another version.
    ASSERT_TRUE(server.Clear());
    Put("/download/Small.exe.new", small);
    ASSERT_EQ(::rename(QFile::encodeName(Root("/download/Small.exe.new")).constData(),
                       QFile::encodeName(Root("/download/Small.exe")).constData()),
              0);
    EXPECT_NE(HeaderOf(RawExchange(server.Port(), "GET /download/Small.exe HTTP/1.1\r\nHost: "
                                                  "x\r\nConnection: close\r\n\r\n"),
                       "ETag"),
              etag);
}

// Conditional requests: a condition the file still meets gets 304 and no
// body; If-None-Match, when sent, decides alone. The log notes the
// conditions, and only bodies count as bytes sent.
TEST_F(ZendrelServerTest, AnswersConditionalRequests)
{
    ServerProcess server(Root());
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    const char* path = "/appdata/zendrel.gnames.txt";
    // The log line is 30 bytes, and it is the expected body and byte count for each full answer.
    const QByteArray list = Content(path);
    const QByteArray request = "GET " + QByteArray(path) + " HTTP/1.1\r\nHost: x\r\n";
    const QByteArray plain = RawExchange(server.Port(), request + "Connection: close\r\n\r\n");
    const QByteArray etag = HeaderOf(plain, "ETag");
    const QByteArray date = HeaderOf(plain, "Last-Modified");
    ASSERT_TRUE(etag.startsWith('"') && etag.endsWith('"')) << etag.toStdString();
    // Bytes counts body bytes sent for the path. After the single plain GET it equals one copy of
    // the file.
    ASSERT_EQ(server.Bytes(QString::fromLatin1(path)), list.size());

    struct Case {
        QByteArray headers;
        // If-None-Match with a matching tag, a weak form of it, a list containing it, or "*" gives
        // 304. A non-matching tag gives 200 even with a matching If-Modified-Since, because
        // If-None-Match decides alone. An unchanged date gives 304, while an older, malformed or
        // future date gives 200.
        int status;
    } cases[] = {
        {"If-None-Match: " + etag, 304},
        {"If-None-Match: W/" + etag, 304},
        {"If-None-Match: \"other\", " + etag, 304},
        {"If-None-Match: *", 304},
        {"If-None-Match: \"other\"", 200},
        {"If-None-Match: \"other\"\r\nIf-Modified-Since: " + date, 200},
        {"If-Modified-Since: " + date, 304},
        {"If-Modified-Since: Fri, 01 Jan 2010 00:00:00 GMT", 200},
        {"If-Modified-Since: Sat, 01 Jan 20xx 00:00:00 GMT", 200},
        {"If-Modified-Since: Tue, 01 Jan 2999 00:00:00 GMT", 200}, // later than now
        {"If-Modified-Since: yesterday", 200},
    };
    // Starts at one body for the plain GET, then adds one body per 200 and nothing per 304. After
    // three full answers it is 4 × 30 = 120.
    qint64 bodies = list.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers.toStdString());
        const QByteArray answer =
            RawExchange(server.Port(), request + c.headers + "\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(StatusOf(answer), c.status);
        EXPECT_EQ(HeaderOf(answer, "ETag"), etag);
        EXPECT_EQ(BodyOf(answer), c.status == 304 ? QByteArray() : list);
        bodies += c.status == 304 ? 0 : list.size();
        EXPECT_EQ(server.Bytes(QString::fromLatin1(path)), bodies);
    }
    const QStringList log = server.Log(QString::fromLatin1(path));
    ASSERT_EQ(log.size(), 1 + static_cast<qsizetype>(std::size(cases)));
    EXPECT_EQ(log[0], QStringLiteral("200 - -"));
    // When condition headers are present, the log line gains two more fields: If-None-Match, then
    // If-Modified-Since. log[1] is the first case, a plain If-None-Match.
    EXPECT_EQ(log[1],
              QStringLiteral("304 - - ") + QString::fromLatin1(etag) + QStringLiteral(" -"));
    // log[7] is cases[6], because log[0] is the plain GET. That case is the If-Modified-Since with
    // the file's own date.
    EXPECT_EQ(log[7], QStringLiteral("304 - - - ") + QString::fromLatin1(date));

    // A file replaced in place has another ETag: the old one gets it whole.
    Put(path, list + "New\tSite\tThird\r\n");
    const QByteArray changed = RawExchange(server.Port(), request + "If-None-Match: " + etag +
                                                              "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(changed), 200);
    EXPECT_NE(HeaderOf(changed, "ETag"), etag);
    EXPECT_EQ(BodyOf(changed), Content(path));
}

TEST_F(ZendrelServerTest, RejectsMalformedFaults)
{
    ServerProcess server(Root());
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    // A working fault is set first, so the checks after the rejects can prove a rejected spec does
    // not disturb it.
    ASSERT_TRUE(
        server.SetFault(QStringLiteral("/download/Small.exe"), QStringLiteral("status:500")));

    // Rejected specs: empty, a missing, empty, non-numeric or negative number, an unknown kind, a
    // status outside 100-599, an argument on refuse, drip of 0, a fraction, a unit suffix, and an
    // upper-case kind.
    const char* specs[] = {"",          "stall",      "stall:",     "stall:x",  "stall:-1",
                           "bogus:1",   "status:99",  "status:600", "refuse:1", "drip:0",
                           "delay:1.5", "delay:10ms", "STALL:1"};
    for (const char* spec : specs) {
        SCOPED_TRACE(spec);
        EXPECT_FALSE(
            server.SetFault(QStringLiteral("/download/Small.exe"), QString::fromLatin1(spec)));
    }
    // Paths without a leading slash, and empty paths, are rejected just as bad specs are.
    EXPECT_FALSE(server.SetFault(QStringLiteral("download/Small.exe"), QStringLiteral("refuse")));
    EXPECT_FALSE(server.SetFault(QString(), QStringLiteral("refuse")));
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("/download/Small.exe"))).status, 500)
        << "a rejected fault leaves the one in place";

    ASSERT_TRUE(
        server.SetFault(QStringLiteral("/download/Small.exe"), QStringLiteral("status:404")));
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("/download/Small.exe"))).status, 404)
        << "a new fault replaces the old one";
}

TEST_F(ZendrelServerTest, ControlAnswersBarePostsAndOnlyItsMethods)
{
    ServerProcess server(Root());
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    // No Content-Length: what "curl -X POST" sends.
    auto request = [](const char* line) {
        return QByteArray(line) + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    };

    struct Case {
        QByteArray request;
        int status;
    };
    // fault and clear accept POST only, and hits accepts GET only. So a GET to fault or clear gets
    // 405, and a POST to hits gets 405. A GET to hits with no path gets 400. An unknown control
    // name gets 404. Path and spec are percent-decoded, so "status%3A501" sets status:501.
    const Case cases[] = {
        {request("POST /_control/fault?path=/download/Small.exe&spec=status:502"), 200},
        {request("POST /_control/fault?path=%2Fdownload%2FBig%20Game.exe&spec=status%3A501"), 200},
        {request("GET /_control/fault?path=/download/X.exe&spec=refuse"), 405},
        {request("GET /_control/clear"), 405},
        {request("POST /_control/hits?path=/x"), 405},
        {request("GET /_control/hits"), 400},
        {request("GET /_control/other"), 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.toStdString());
        EXPECT_EQ(StatusOf(RawExchange(server.Port(), c.request)), c.status);
    }
    // Only the two POSTed faults took effect. The rejected GET left X.exe unfaulted.
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("/download/Small.exe"))).status, 502);
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("/download/Big%20Game.exe"))).status, 501);
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("/download/X.exe"))).status, 200);

    EXPECT_EQ(StatusOf(RawExchange(server.Port(), request("POST /_control/clear"))), 200);
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("/download/Small.exe"))).status, 200);
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("/download/Big%20Game.exe"))).status, 200);
}

// --- Start, https, robustness, stop ------------------------------------------

TEST_F(ZendrelServerTest, RefusesBadCommandLines)
{
    const QString root = Root();
    const QString file = Root("/empty.txt");
    // Each command line must fail: no arguments, --root without a value, a missing root, a file as
    // root, a fault with no '=', a path with no slash, a spec with no number, a port out of range,
    // a non-numeric port, --cert without --key, a certificate and key that are not valid, and an
    // unknown option.
    const QStringList cases[] = {
        {},
        {QStringLiteral("--root")},
        {QStringLiteral("--root"), Root("/nowhere")},
        {QStringLiteral("--root"), file},
        {QStringLiteral("--root"), root, QStringLiteral("--fault"), QStringLiteral("/x")},
        {QStringLiteral("--root"), root, QStringLiteral("--fault"), QStringLiteral("x=stall:1")},
        {QStringLiteral("--root"), root, QStringLiteral("--fault"), QStringLiteral("/x=stall")},
        {QStringLiteral("--root"), root, QStringLiteral("--port"), QStringLiteral("70000")},
        {QStringLiteral("--root"), root, QStringLiteral("--port"), QStringLiteral("8x")},
        {QStringLiteral("--root"), root, QStringLiteral("--cert"), file},
        {QStringLiteral("--root"), root, QStringLiteral("--cert"), file, QStringLiteral("--key"),
         file},
        {QStringLiteral("--root"), root, QStringLiteral("--verbose")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        // Run waits up to 5 s. A server that wrongly started would not exit on its own, so it
        // would show up here as a failed exit check.
        const testsupport::RunResult r = testsupport::Run(
            testsupport::BuiltProgram(QStringLiteral("zendrel-server")), args, 5000);
        // Each failure must give a positive exit code, an explanation on stderr, and no
        // "listening" line on stdout.
        EXPECT_GT(r.exitCode, 0);
        EXPECT_FALSE(r.out.contains("listening"));
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST_F(ZendrelServerTest, ListensOnTheGivenPortUnlessItIsTaken)
{
    ServerProcess first(Root());
    ASSERT_TRUE(first.IsRunning()) << first.Error().toStdString();
    ServerOptions taken;
    taken.root = Root();
    taken.port = first.Port();
    // Asks for the port the first server holds. Startup must fail rather than pick another port.
    ServerProcess second(taken);
    EXPECT_FALSE(second.IsRunning());

    const int port = first.Port();
    // After the first server stops with exit code 0, the same port must be bindable again at once.
    ASSERT_EQ(first.Stop(), 0);
    ServerOptions again;
    again.root = Root();
    again.port = port;
    ServerProcess third(again);
    ASSERT_TRUE(third.IsRunning()) << third.Error().toStdString();
    EXPECT_EQ(third.Port(), port);
    EXPECT_EQ(Fetch(third.Url(QStringLiteral("/download/Small.exe"))).code, CURLE_OK);
}

TEST_F(ZendrelServerTest, ServesHttpsWithATestCertificate)
{
    // Makes a test certificate and key in the temporary folder. The server is given both, and
    // clients get the certificate as their CA file.
    const testsupport::TestCertificate cert = testsupport::MakeTestCertificate(folder_.Path());
    ASSERT_TRUE(cert.IsValid()) << cert.error.toStdString();
    ServerOptions options;
    options.root = Root();
    options.certFile = cert.certFile;
    options.keyFile = cert.keyFile;
    ServerProcess server(options);
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    EXPECT_EQ(server.BaseUrl(), QStringLiteral("https://127.0.0.1:%1").arg(server.Port()));
    EXPECT_EQ(server.CaFile(), cert.certFile);

    FetchOptions trusted;
    trusted.caFile = server.CaFile();
    const FetchResult r = Fetch(server.Url(QStringLiteral("/download/X.exe")), trusted);
    EXPECT_EQ(r.code, CURLE_OK) << curl_easy_strerror(r.code);
    EXPECT_EQ(r.contentLength, 300000);
    EXPECT_TRUE(r.body == Content("/download/X.exe"));

    // Without the CA file, curl's default trust rejects the certificate, so verification fails.
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("/download/X.exe"))).code,
              CURLE_PEER_FAILED_VERIFICATION);
    // A plain-text request to the TLS port must get no parseable status line within 1000 ms.
    // StatusOf gives 0 in that case.
    EXPECT_EQ(StatusOf(RawExchange(server.Port(), "GET /download/X.exe HTTP/1.1\r\n\r\n", 1000)), 0)
        << "no plain answer on the https port";

    // Fault handling works the same under TLS: short:100 delivers 100 bytes and a partial-file
    // error.
    ASSERT_TRUE(server.SetFault(QStringLiteral("/download/X.exe"), QStringLiteral("short:100")));
    const FetchResult cut = Fetch(server.Url(QStringLiteral("/download/X.exe")), trusted);
    EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(cut.body.size(), 100);
    // Counts only the two trusted fetches. The unverified fetch and the plain request never
    // completed a TLS handshake.
    EXPECT_EQ(server.Hits(QStringLiteral("/download/X.exe")), 2)
        << "requests that never got past the handshake are not counted";
}

TEST_F(ZendrelServerTest, SurvivesMalformedRequestsAndVanishingClients)
{
    // 64 MiB, so a client reading only 1000 bytes leaves the server mid-write.
    ASSERT_NO_FATAL_FAILURE(MakeSparseFile(Root("/download/Huge.exe"), 64LL * 1024 * 1024));
    // Dripping Small.exe makes the last case disconnect while the server is between slow writes.
    ServerProcess server(Root(), {QStringLiteral("/download/Small.exe=drip:2000")});
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();

    struct Case {
        QByteArray request;
        int readMs;
        long long readBytes;
    };
    // Each request is malformed in a different way, or stops partway. RawExchange reads for readMs
    // and at most readBytes, then closes. The last three cases hang up in the middle of a body.
    const Case cases[] = {
        {"GARBAGE\r\n\r\n", 300, 0},
        {QByteArray("\x00\x01\x02\xff\xfe\r\n\r\n", 8), 300, 0},
        {"GET /" + QByteArray(100000, 'a') + " HTTP/1.1\r\n\r\n", 300, 0},
        {"GET / HTTP/1.1\r\nX: " + QByteArray(20000, 'b') + "\r\n\r\n", 300, 0},
        {"GET /download/X.exe HTTP/1.1\r\nHost: x\r\n", 300, 0},
        {"GET /%zz%%%/x HTTP/1.1\r\nHost: x\r\n\r\n", 300, 0},
        {"GET /download/X.exe HTTP/9.9\r\n\r\n", 300, 0},
        {"POST /x HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\nabc", 300, 0},
        {"POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 300, 0},
        {"GET /download/X.exe HTTP/1.1\r\nRange: bytes=900000-5\r\n\r\n", 300, 0},
        // Clients that hang up in the middle of a body.
        {"GET /download/Huge.exe HTTP/1.1\r\nHost: x\r\n\r\n", 2000, 1000},
        {"GET /download/Huge.exe HTTP/1.1\r\nHost: x\r\n\r\n", 2000, 1000},
        {"GET /download/Small.exe HTTP/1.1\r\nHost: x\r\n\r\n", 2000, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.left(60).toStdString());
        RawExchange(server.Port(), c.request, c.readMs, c.readBytes);
        // After each bad client, the server process must still be alive and must serve all 300000
        // bytes of X.exe.
        ASSERT_TRUE(server.IsRunning());
        const FetchResult r = Fetch(server.Url(QStringLiteral("/download/X.exe")));
        EXPECT_EQ(r.code, CURLE_OK);
        EXPECT_EQ(r.bodyBytes, 300000);
    }
}

// Parameterised by the signal number used to stop the server.
class StopSignalTest : public ZendrelServerTest, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignalTest, EndsWithExitZeroEvenWhileAResponseStalls)
{
    // stall:10 sends 10 body bytes and then holds, so a response is in flight when the signal
    // arrives.
    ServerProcess server(Root(), {QStringLiteral("/download/X.exe=stall:10")});
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    const int fd = ConnectLoopback(server.Port());
    ASSERT_GE(fd, 0);
    const QByteArray request = "GET /download/X.exe HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(::send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL),
              request.size());
    EXPECT_TRUE(ReadHeadAndBody(fd, 10, 3000));

    QElapsedTimer timer;
    timer.start();
    // The stop must give exit code 0 within 3 s, so an open stalled connection must not block
    // shutdown.
    EXPECT_EQ(server.Stop(GetParam()), 0);
    EXPECT_LT(timer.elapsed(), 3000);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(ZendrelServer, StopSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Turns the signal number into a readable test name.
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

TEST_F(ZendrelServerTest, EndsAtEndOfStdinOnlyWhenAsked)
{
    // Runs once with --exit-on-stdin-eof and once without, through QProcess, so stdin can be
    // closed directly.
    for (const bool watch : {true, false}) {
        SCOPED_TRACE(watch);
        QProcess process;
        QStringList args{QStringLiteral("--root"), Root()};
        if (watch)
            args << QStringLiteral("--exit-on-stdin-eof");
        process.start(testsupport::BuiltProgram(QStringLiteral("zendrel-server")), args);
        ASSERT_TRUE(process.waitForStarted(5000));
        // Waits for stdout data before readLine, since readLine does not block and could otherwise
        // return nothing.
        ASSERT_TRUE(process.waitForReadyRead(5000));
        EXPECT_TRUE(process.readLine().startsWith("listening on http://127.0.0.1:"));
        // Closing the write channel gives the server end of file on stdin.
        process.closeWriteChannel();
        if (watch) {
            EXPECT_TRUE(process.waitForFinished(3000));
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 0);
        } else {
            // Without the flag the server must still be running after 300 ms. terminate then sends
            // SIGTERM, which must also give exit code 0.
            EXPECT_FALSE(process.waitForFinished(300));
            process.terminate();
            EXPECT_TRUE(process.waitForFinished(3000));
            EXPECT_EQ(process.exitCode(), 0);
        }
    }
}

} // namespace
