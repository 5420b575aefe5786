/*
 * Tests DownloadToFile and DownloadToMemory against a local test server over http and https,
 * against canned raw answers, against an openssl TLS redirector and lighttpd, and through a child
 * program run as an unprivileged user or with a broken libcurl. A global environment builds one
 * ServedFolder whose files and servers every test in the file shares. The parameterized
 * DownloadTest runs each case once per scheme, resetting the shared server and reseeding the
 * target with kOld in SetUp. A failed, short or refused download is detected by the target still
 * holding kOld and by no extra file in its folder, while RecordingObserver captures the stage and
 * progress reports checked along the way.
 */
#include "platform/Download.h"

#include "CannedServer.h"
#include "Lighttpd.h"
#include "RecordingObserver.h"
#include "ServerProcess.h"
#include "TestSupport.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace downloadtest;
using testsupport::CannedServer;
using testsupport::ServerOptions;
using testsupport::ServerProcess;
using testsupport::TempFolder;

namespace {

// Seeded into the target before each case; ExpectOldTargetAlone compares against it to prove the
// target was not replaced.
const QByteArray kOld = "the old file\n";
// The tests expect 300000 as its announced length and final progress, so this size runs through
// many reads.
const QByteArray kBig = Pattern(300000, 1);
const QByteArray kSmall = Pattern(3000, 2);

// The served folder with the maker's usual paths, over http and https.
class ServedFolder {
public:
    // Builds root/download with Big.exe and Small.exe plus an empty file, makes a test
    // certificate, and starts an http server on root, and an https server only when the
    // certificate is valid.
    ServedFolder()
    {
        QDir base(folder.Path());
        base.mkpath(QStringLiteral("root/download"));
        base.mkpath(QStringLiteral("root/appdata"));
        folder.Write(QStringLiteral("root/download/Big.exe"), kBig);
        folder.Write(QStringLiteral("root/download/Small.exe"), kSmall);
        folder.Write(QStringLiteral("root/empty.txt"), QByteArray());
        cert = testsupport::MakeTestCertificate(folder.Path());
        http = std::make_unique<ServerProcess>(folder.File(QStringLiteral("root")));
        ServerOptions options;
        options.root = folder.File(QStringLiteral("root"));
        options.certFile = cert.certFile;
        options.keyFile = cert.keyFile;
        // With an invalid certificate https stays null; DownloadTest::SetUp and
        // SecureDownloadTest::SetUp assert the certificate before anything dereferences it.
        if (cert.IsValid())
            https = std::make_unique<ServerProcess>(options);
    }

    TempFolder folder;
    testsupport::TestCertificate cert;
    std::unique_ptr<ServerProcess> http;
    std::unique_ptr<ServerProcess> https;
};

// One instance for the whole run, created by DownloadEnvironment before the first test and
// destroyed after the last, so servers start once and not per test.
std::unique_ptr<ServedFolder> served;

class DownloadEnvironment : public ::testing::Environment {
public:
    void SetUp() override { served = std::make_unique<ServedFolder>(); }
    void TearDown() override { served.reset(); }
};

// Registered during static initialization; the variable exists only so AddGlobalTestEnvironment
// runs before main, and gtest takes ownership of the environment.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new DownloadEnvironment);

// The parameter of DownloadTest; Server() maps it to the http or https process.
enum class Scheme { Http, Https };

class DownloadTest : public ::testing::TestWithParam<Scheme> {
protected:
    // Runs before each parameterized case: the certificate check comes first because the https
    // server exists only with it.
    void SetUp() override
    {
        ASSERT_TRUE(served->cert.IsValid()) << served->cert.error.toStdString();
        ASSERT_TRUE(Server().IsRunning()) << Server().Error().toStdString();
        // The server is shared by all tests, so a fault set by an earlier test must be cleared
        // before this one starts.
        ASSERT_TRUE(Server().Clear());
        target_ = folder_.File(QStringLiteral("ZNSetup.exe"));
        folder_.Write(QStringLiteral("ZNSetup.exe"), kOld);
        // The server's CA file is passed per download, so https works here without the environment
        // variable that SecureDownloadTest exercises.
        options_.caFile = Server().CaFile();
    }

    ServerProcess& Server() const
    {
        // Dereferences the shared pointer chosen by the parameter; valid only after SetUp's
        // assertions passed.
        return GetParam() == Scheme::Https ? *served->https : *served->http;
    }

    // Downloads a server path into the seeded target with this fixture's options, which cases
    // change before calling.
    DownloadResult Fetch(const QString& path, DownloadProgress* observer)
    {
        return DownloadToFile(Server().Url(path), target_, observer, options_);
    }

    // Checks content and listing together, so a leftover temporary or partial file fails the test
    // even when the target itself is intact.
    void ExpectOldTargetAlone()
    {
        EXPECT_EQ(folder_.Read(QStringLiteral("ZNSetup.exe")), kOld);
        EXPECT_EQ(Names(folder_.Path()), QStringList{QStringLiteral("ZNSetup.exe")});
    }

    TempFolder folder_;
    QString target_;
    DownloadOptions options_;
};

// The generator names the instances after the scheme, giving test names ending in /http and
// /https.
INSTANTIATE_TEST_SUITE_P(Schemes, DownloadTest, ::testing::Values(Scheme::Http, Scheme::Https),
                         [](const auto& info) {
                             return info.param == Scheme::Https ? "https" : "http";
                         });

TEST_P(DownloadTest, CompleteTransferReplacesTheTargetAndReportsEveryStage)
{
    RecordingObserver observer;
    EXPECT_EQ(Fetch(QStringLiteral("/download/Big.exe"), &observer), DownloadResult::kOk);
    EXPECT_TRUE(folder_.Read(QStringLiteral("ZNSetup.exe")) == kBig);
    EXPECT_EQ(Names(folder_.Path()), QStringList{QStringLiteral("ZNSetup.exe")});

    ExpectOrderedReports(observer);
    // Each of these stages must appear at least once; ExpectOrderedReports already checks that the
    // reports come in order.
    for (int stage : {kStageFindingResource, kStageConnecting, kStageBeginDownloadData,
                      kStageDownloadingData}) {
        SCOPED_TRACE(stage);
        EXPECT_TRUE(observer.Saw(stage));
    }
    // From the response on, each report carries the announced 300000 as its maximum, and data
    // reports show some progress.
    for (const Report& r : observer.reports) {
        if (r.stage >= kStageBeginDownloadData) {
            EXPECT_EQ(r.progressMax, 300000u) << "stage " << r.stage;
        }
        if (r.stage == kStageDownloadingData) {
            EXPECT_GT(r.progress, 0u);
        }
    }
    EXPECT_EQ(observer.Last().stage, kStageEndDownloadData);
    EXPECT_EQ(observer.Last().progress, 300000u);
    EXPECT_EQ(observer.Last().progressMax, 300000u);
}

TEST_P(DownloadTest, WorksWithoutAnObserver)
{
    EXPECT_EQ(Fetch(QStringLiteral("/download/Small.exe"), nullptr), DownloadResult::kOk);
    EXPECT_TRUE(folder_.Read(QStringLiteral("ZNSetup.exe")) == kSmall);
}

TEST_P(DownloadTest, EmptyFileEndsWithZeroCounts)
{
    RecordingObserver observer;
    EXPECT_EQ(Fetch(QStringLiteral("/empty.txt"), &observer), DownloadResult::kOk);
    EXPECT_TRUE(folder_.Read(QStringLiteral("ZNSetup.exe")).isEmpty());
    EXPECT_EQ(observer.Last().stage, kStageEndDownloadData);
    EXPECT_EQ(observer.Last().progress, 0u);
    EXPECT_EQ(observer.Last().progressMax, 0u);
}

// Each case yields kConnectionFailed: a missing file, an error status, a forbidden status, or a
// dropped connection.
TEST_P(DownloadTest, ServerFailuresKeepTheOldFile)
{
    struct Case {
        const char* name;
        QString path;
        QString fault;
    } cases[] = {
        {"missing file", QStringLiteral("/download/Nothing.exe"), QString()},
        {"server error", QStringLiteral("/download/Small.exe"), QStringLiteral("status:500")},
        {"forbidden", QStringLiteral("/download/Small.exe"), QStringLiteral("status:403")},
        {"connection dropped", QStringLiteral("/download/Small.exe"), QStringLiteral("refuse")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, since the previous case's fault would still apply to the same path.
        ASSERT_TRUE(Server().Clear());
        if (!c.fault.isEmpty()) {
            ASSERT_TRUE(Server().SetFault(c.path, c.fault));
        }
        RecordingObserver observer;
        EXPECT_EQ(Fetch(c.path, &observer), DownloadResult::kConnectionFailed);
        ExpectOldTargetAlone();
        ExpectOrderedReports(observer);
        // No end report appears, and progress stays at zero, so an error page's body is never
        // counted as data.
        EXPECT_FALSE(observer.Saw(kStageEndDownloadData));
        EXPECT_EQ(observer.Last().progress, 0u);
    }
}

// Data reports are throttled; the last one still carries every byte that came,
// whether the body ended in its first read or after many.
TEST_P(DownloadTest, ShortBodyIsOkWithFewerBytesThanAnnounced)
{
    // A cut of 1000 ends within the first read; 250000 needs many, testing that throttling keeps
    // the final count exact.
    for (std::uint32_t cut : {1000u, 250000u}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(Server().SetFault(QStringLiteral("/download/Big.exe"),
                                      QStringLiteral("short:%1").arg(cut)));
        RecordingObserver observer;
        // A short body still returns kOk, yet the target keeps kOld and the last stage stays at
        // data, never reaching the end stage.
        EXPECT_EQ(Fetch(QStringLiteral("/download/Big.exe"), &observer), DownloadResult::kOk);
        ExpectOldTargetAlone();
        ExpectOrderedReports(observer);
        EXPECT_EQ(observer.Last().stage, kStageDownloadingData);
        EXPECT_EQ(observer.Last().progress, cut);
        EXPECT_EQ(observer.Last().progressMax, 300000u);
    }
}

// The no-data watchdog ends a transfer with or without an observer, whether
// bytes came first or never.
TEST_P(DownloadTest, WatchdogAbortsAStalledTransfer)
{
    struct Case {
        const char* name;
        QString fault;
        bool withObserver;
        std::uint32_t lastProgress;
    } cases[] = {
        {"stalls after data, observer", QStringLiteral("stall:1000"), true, 1000},
        {"stalls after many reads, observer", QStringLiteral("stall:250000"), true, 250000},
        {"stalls after data, no observer", QStringLiteral("stall:1000"), false, 0},
        {"no answer at all, observer", QStringLiteral("delay:4000"), true, 0},
    };
    // With a 300 ms stall limit, each abort must land between 300 ms and 3 s; the delay:4000 case
    // would exceed that window if the abort came from the server instead of the watchdog.
    options_.stallMs = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Server().SetFault(QStringLiteral("/download/Big.exe"), c.fault));
        RecordingObserver observer;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(Fetch(QStringLiteral("/download/Big.exe"), c.withObserver ? &observer : nullptr),
                  DownloadResult::kAborted);
        EXPECT_GE(timer.elapsed(), 300);
        EXPECT_LT(timer.elapsed(), 3000);
        ExpectOldTargetAlone();
        // The last progress is the number of bytes received before the stall: 1000, 250000 or 0
        // for no answer.
        if (c.withObserver) {
            EXPECT_EQ(observer.Last().progress, c.lastProgress);
            EXPECT_FALSE(observer.Saw(kStageEndDownloadData));
            // Reports go on while nothing arrives, so observers can judge the silence.
            EXPECT_GE(observer.reports.size(), 3u);
        }
    }
}

// The observer requests an abort at each stage in turn; every case must end as kAborted with the
// target intact.
TEST_P(DownloadTest, ObserverAbortLeavesTheTargetUntouched)
{
    struct Case {
        const char* name;
        int stage;
        bool reachesServer;
    } cases[] = {
        {"before connecting", kStageFindingResource, false},
        {"while connecting", kStageConnecting, false},
        {"at the response", kStageBeginDownloadData, true},
        {"during the data", kStageDownloadingData, true},
        {"at the very end", kStageEndDownloadData, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("/download/Big.exe");
        const int hitsBefore = Server().Hits(path);
        RecordingObserver observer;
        // abortWhen returns true on the first report at the chosen stage, which is what stops the
        // transfer.
        observer.abortWhen = [&](const Report& r) { return r.stage == c.stage; };
        EXPECT_EQ(Fetch(path, &observer), DownloadResult::kAborted);
        ExpectOldTargetAlone();
        EXPECT_EQ(observer.Last().stage, c.stage) << "no report after the abort";
        // For aborts before or during connecting, the server's hit count for the path must not
        // rise, so no request was sent.
        if (!c.reachesServer) {
            EXPECT_EQ(Server().Hits(path), hitsBefore);
        }
    }
}

TEST_P(DownloadTest, UnreachableServerIsADownloadFailure)
{
    // A loopback port the test expects nothing to listen on; the last report may not pass the
    // connecting stage.
    const QString url = GetParam() == Scheme::Https ? QStringLiteral("https://127.0.0.1:9/x.exe")
                                                    : QStringLiteral("http://127.0.0.1:9/x.exe");
    RecordingObserver observer;
    EXPECT_EQ(DownloadToFile(url, target_, &observer, options_), DownloadResult::kConnectionFailed);
    ExpectOldTargetAlone();
    EXPECT_LE(observer.Last().stage, kStageConnecting);
}

// Three targets that cannot be created: one under a missing folder, one under a plain file, and an
// empty path; each yields kFailed.
TEST_P(DownloadTest, TargetThatCannotBeCreatedFails)
{
    folder_.Write(QStringLiteral("plain-file"), kOld);
    for (const QString& name : {QStringLiteral("missing/ZNSetup.exe"),
                                QStringLiteral("plain-file/ZNSetup.exe"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = name.isEmpty() ? QString() : folder_.File(name);
        EXPECT_EQ(DownloadToFile(Server().Url(QStringLiteral("/download/Small.exe")), path, nullptr,
                                 options_),
                  DownloadResult::kFailed);
    }
    // The plain file standing in the folder's place is left untouched.
    EXPECT_EQ(folder_.Read(QStringLiteral("plain-file")), kOld);
}

TEST_P(DownloadTest, FullDiskFailsAndKeepsTheOldFile)
{
    folder_.Write(QStringLiteral("ZNSetup.exe"), kOld);
    // Simulates a full disk on writes; it is reset right after the call so later tests write
    // normally.
    platform::SetWriteFaultForTesting(ENOSPC);
    const DownloadResult result = DownloadToFile(
        Server().Url(QStringLiteral("/download/Small.exe")), target_, nullptr, options_);
    platform::SetWriteFaultForTesting(0);
    EXPECT_EQ(result, DownloadResult::kFailed);
    EXPECT_EQ(folder_.Read(QStringLiteral("ZNSetup.exe")), kOld);
    // The listing includes hidden files, so a hidden temporary file left behind would also fail
    // the check.
    EXPECT_EQ(QDir(folder_.Path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ZNSetup.exe")})
        << "no partial file is left behind";
}

// A link planted where the download goes (the program folder's ZNSetup.exe)
// is replaced by the download; the file it names is never written, whole
// or resumable.
TEST_P(DownloadTest, LinkAtTheTargetIsReplacedNeverWrittenThrough)
{
    // Run once whole and once resumable; each round makes a fresh victim file and links the target
    // to it.
    for (const bool resumable : {false, true}) {
        SCOPED_TRACE(resumable ? "resumable" : "whole");
        TempFolder elsewhere;
        elsewhere.Write(QStringLiteral("victim"), kOld);
        ASSERT_TRUE(QFile::remove(target_));
        // The target becomes a symbolic link to the victim in another folder; the download must
        // replace the link itself.
        ASSERT_TRUE(QFile::link(elsewhere.File(QStringLiteral("victim")), target_));
        options_.resumable = resumable;
        EXPECT_EQ(Fetch(QStringLiteral("/download/Small.exe"), nullptr), DownloadResult::kOk);
        EXPECT_FALSE(QFileInfo(target_).isSymLink());
        EXPECT_TRUE(folder_.Read(QStringLiteral("ZNSetup.exe")) == kSmall);
        EXPECT_EQ(elsewhere.Read(QStringLiteral("victim")), kOld);
        EXPECT_EQ(Names(folder_.Path()), QStringList{QStringLiteral("ZNSetup.exe")});
    }
}

// A body longer than the limit, announced or not, stops at it, and nothing
// of it stays; a resumable download keeps no part of it either.
TEST_P(DownloadTest, BodyOverTheLimitIsStoppedAndRemoved)
{
    // Announced: Content-Length 300000 exceeds 299999, so the download is refused before any byte
    // arrives. Endless: no length, so it is cut at 1 << 20 = 1048576 bytes.
    struct Case {
        const char* name;
        QString fault;
        qsizetype maxBytes;
        bool resumable;
    } cases[] = {
        {"announced", QString(), 299999, false},
        {"announced, resumable", QString(), 299999, true},
        {"endless", QStringLiteral("endless"), 1 << 20, false},
        {"endless, resumable", QStringLiteral("endless"), 1 << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Server().Clear());
        if (!c.fault.isEmpty()) {
            ASSERT_TRUE(Server().SetFault(QStringLiteral("/download/Big.exe"), c.fault));
        }
        options_.maxBytes = c.maxBytes;
        options_.resumable = c.resumable;
        RecordingObserver observer;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(Fetch(QStringLiteral("/download/Big.exe"), &observer),
                  DownloadResult::kBodyTooLarge);
        // Bounds the endless case in time, proving the limit stops the read rather than the server
        // ending it.
        EXPECT_LT(timer.elapsed(), 5000);
        ExpectOldTargetAlone();
        EXPECT_LE(observer.Last().progress, static_cast<std::uint32_t>(c.maxBytes));
        EXPECT_FALSE(observer.Saw(kStageEndDownloadData));
        if (c.fault.isEmpty()) {
            EXPECT_EQ(observer.Last().progress, 0u) << "refused before any byte";
        }
    }
    ASSERT_TRUE(Server().Clear());
    // A limit equal to the 300000-byte size passes, so the limit is inclusive.
    options_.maxBytes = 300000;
    EXPECT_EQ(Fetch(QStringLiteral("/download/Big.exe"), nullptr), DownloadResult::kOk)
        << "the limit itself is fine";
}

// A body announced larger than the folder's free space is refused before
// any byte is written: a file on the server far larger than any disk here.
TEST_P(DownloadTest, BodyLargerThanTheFreeSpaceIsRefused)
{
    // Reads the free space of the target's folder; the served file is sized from it.
    const std::optional<qint64> free = testsupport::FreeSpace(folder_.Path());
    ASSERT_TRUE(free);
    const QString huge = served->folder.File(QStringLiteral("root/download/Huge.exe"));
    {
        QFile sparse(huge);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // Extends the file by resize to 1 GiB beyond that free space without writing its contents,
        // so the announced length cannot fit.
        ASSERT_TRUE(sparse.resize(*free + (qint64{1} << 30)));
    }
    // The size limit is lifted so that only the free-space check can refuse the download.
    options_.maxBytes = std::numeric_limits<qsizetype>::max();
    RecordingObserver observer;
    const DownloadResult result = Fetch(QStringLiteral("/download/Huge.exe"), &observer);
    // Removed before the checks so the huge file does not stay in the shared served folder.
    QFile::remove(huge);
    EXPECT_EQ(result, DownloadResult::kDiskFull);
    ExpectOldTargetAlone();
    EXPECT_EQ(observer.Last().progress, 0u);
}

TEST_P(DownloadTest, MemoryDownloadKeepsOnlyCompleteBodies)
{
    // A sentinel value: a failed memory download must leave the caller's buffer exactly as it was.
    QByteArray body = "untouched";
    EXPECT_EQ(DownloadToMemory(Server().Url(QStringLiteral("/download/Small.exe")), &body, nullptr,
                               options_),
              DownloadResult::kOk);
    EXPECT_TRUE(body == kSmall);

    // A short body fails in memory with kConnectionFailed, unlike the file case where it returns
    // kOk; a 2999-byte limit below the 3000-byte file yields kOutOfMemory.
    struct Case {
        const char* name;
        QString fault;
        qsizetype maxBytes;
        DownloadResult result;
    } cases[] = {
        {"missing", QStringLiteral("status:404"), 1 << 20, DownloadResult::kConnectionFailed},
        {"short", QStringLiteral("short:100"), 1 << 20, DownloadResult::kConnectionFailed},
        {"too big", QString(), 2999, DownloadResult::kOutOfMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Server().Clear());
        if (!c.fault.isEmpty()) {
            ASSERT_TRUE(Server().SetFault(QStringLiteral("/download/Small.exe"), c.fault));
        }
        // A copy of the fixture options, so the changed limit does not affect the following cases.
        DownloadOptions options = options_;
        options.maxBytes = c.maxBytes;
        body = "untouched";
        EXPECT_EQ(DownloadToMemory(Server().Url(QStringLiteral("/download/Small.exe")), &body,
                                   nullptr, options),
                  c.result);
        EXPECT_EQ(body, QByteArray("untouched"));
    }
}

// A download may name the version held: while the server still has it, the
// answer is 304 (kNotModified) and nothing is written; another version comes
// whole. The version the server gave comes back only with a body kept or
// confirmed, and a condition that could add a header is never sent.
TEST_P(DownloadTest, ConditionalDownloadSkipsTheVersionHeld)
{
    const QString path = QStringLiteral("/download/Small.exe");
    ContentVersion first;
    options_.version = &first;
    ASSERT_EQ(Fetch(path, nullptr), DownloadResult::kOk);
    // The first download records the server's ETag, in quotes, and its Last-Modified date, in HTTP
    // GMT form; every case below compares against them.
    ASSERT_TRUE(first.etag.startsWith('"')) << first.etag.toStdString();
    ASSERT_TRUE(first.lastModified.endsWith(" GMT")) << first.lastModified.toStdString();

    struct Case {
        const char* name;
        QByteArray ifNoneMatch;
        QByteArray ifModifiedSince;
        DownloadResult result;
        // In the expected lines the third field holds the ETag sent and the fourth the date sent;
        // in the ETag-of-two case the date field stays "-", so with both set only the ETag goes
        // out.
        QString logged; // the server's log line
    } cases[] = {
        {"same ETag",
         first.etag,
         {},
         DownloadResult::kNotModified,
         QStringLiteral("304 - - %1 -").arg(QString::fromLatin1(first.etag))},
        {"same date",
         {},
         first.lastModified,
         DownloadResult::kNotModified,
         QStringLiteral("304 - - - %1").arg(QString::fromLatin1(first.lastModified))},
        {"only the ETag of two", first.etag, "Fri, 01 Jan 2010 00:00:00 GMT",
         DownloadResult::kNotModified,
         QStringLiteral("304 - - %1 -").arg(QString::fromLatin1(first.etag))},
        {"other ETag", "\"other\"", {}, DownloadResult::kOk, QStringLiteral("200 - - \"other\" -")},
        {"older date",
         {},
         "Fri, 01 Jan 2010 00:00:00 GMT",
         DownloadResult::kOk,
         QStringLiteral("200 - - - Fri, 01 Jan 2010 00:00:00 GMT")},
        {"header injection",
         first.etag + "\r\nX-Injected: 1",
         {},
         DownloadResult::kOk,
         QStringLiteral("200 - -")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder_.Write(QStringLiteral("ZNSetup.exe"), kOld);
        // Preset to stale values so each case proves the server's version overwrites them, on 304
        // as well as on 200.
        ContentVersion version{"stale", "stale"};
        options_.version = &version;
        options_.ifNoneMatch = c.ifNoneMatch;
        options_.ifModifiedSince = c.ifModifiedSince;
        EXPECT_EQ(Fetch(path, nullptr), c.result);
        EXPECT_EQ(Server().Log(path).last(), c.logged);
        EXPECT_EQ(version.etag, first.etag);
        EXPECT_EQ(version.lastModified, first.lastModified);
        if (c.result == DownloadResult::kNotModified)
            ExpectOldTargetAlone();
        else
            EXPECT_TRUE(folder_.Read(QStringLiteral("ZNSetup.exe")) == kSmall);
    }

    // Into memory the same; a failed download names no version.
    QByteArray body = "untouched";
    ContentVersion version{"stale", "stale"};
    options_.version = &version;
    options_.ifNoneMatch = first.etag;
    options_.ifModifiedSince.clear();
    EXPECT_EQ(DownloadToMemory(Server().Url(path), &body, nullptr, options_),
              DownloadResult::kNotModified);
    EXPECT_EQ(body, QByteArray("untouched"));
    EXPECT_EQ(version.etag, first.etag);
    // After a 404 the version is cleared to empty, so a failed download never reports a version.
    ASSERT_TRUE(Server().SetFault(path, QStringLiteral("status:404")));
    EXPECT_EQ(Fetch(path, nullptr), DownloadResult::kConnectionFailed);
    EXPECT_EQ(version.etag, QByteArray());
    EXPECT_EQ(version.lastModified, QByteArray());
}

// Each thread its own transfer, observer and target; all share the library.
TEST_P(DownloadTest, ConcurrentDownloadsOnThreads)
{
    // Threads 2 and 5 (i % 3 == 2) fetch Small.exe cut to 10 bytes; the other four fetch the whole
    // of Big.exe.
    constexpr int kThreads = 6;
    ASSERT_TRUE(
        Server().SetFault(QStringLiteral("/download/Small.exe"), QStringLiteral("short:10")));
    // Preset to kFailed so a thread that never stored a result shows up as a failure.
    std::vector<DownloadResult> results(kThreads, DownloadResult::kFailed);
    std::vector<RecordingObserver> observers(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Each thread writes only its own slot of results and observers, so the vectors need no
        // lock; options_ is shared but only read.
        threads.emplace_back([&, i] {
            const QString path = (i % 3 == 2) ? QStringLiteral("/download/Small.exe")
                                              : QStringLiteral("/download/Big.exe");
            results[i] =
                DownloadToFile(Server().Url(path), folder_.File(QStringLiteral("target%1").arg(i)),
                               &observers[i], options_);
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i], DownloadResult::kOk);
        ExpectOrderedReports(observers[i]);
        const QByteArray got = folder_.Read(QStringLiteral("target%1").arg(i));
        if (i % 3 == 2) {
            // The short body returns kOk, yet its target was never created, so reading it yields
            // nothing.
            EXPECT_TRUE(got.isEmpty()) << "a short body never replaces the target";
            EXPECT_EQ(observers[i].Last().progress, 10u);
        } else {
            EXPECT_TRUE(got == kBig);
            EXPECT_EQ(observers[i].Last().stage, kStageEndDownloadData);
        }
    }
}

// --- https only ---------------------------------------------------------------

class SecureDownloadTest : public ::testing::Test {
protected:
    // Needs both servers, since the https tests also check that nothing reaches the plain one.
    void SetUp() override
    {
        ASSERT_TRUE(served->cert.IsValid()) << served->cert.error.toStdString();
        ASSERT_TRUE(served->https && served->https->IsRunning());
        ASSERT_TRUE(served->http->IsRunning());
        target_ = folder_.File(QStringLiteral("target"));
        folder_.Write(QStringLiteral("target"), kOld);
    }
    // Clears the CA variable after each test so it does not leak into later ones.
    void TearDown() override { qunsetenv("ZENDREL_CA_FILE"); }

    TempFolder folder_;
    QString target_;
};

TEST_F(SecureDownloadTest, CertificateIsVerifiedAndTheExtraCaFileTrusted)
{
    const QString url = served->https->Url(QStringLiteral("/download/Small.exe"));
    // With neither the variable nor a CA file option, the self-signed test certificate is rejected
    // and the target keeps kOld.
    qunsetenv("ZENDREL_CA_FILE");
    EXPECT_EQ(DownloadToFile(url, target_, nullptr), DownloadResult::kConnectionFailed);
    EXPECT_EQ(folder_.Read(QStringLiteral("target")), kOld);

    qputenv("ZENDREL_CA_FILE", QFile::encodeName(served->https->CaFile()));
    EXPECT_EQ(DownloadToFile(url, target_, nullptr), DownloadResult::kOk);
    EXPECT_TRUE(folder_.Read(QStringLiteral("target")) == kSmall);
}

// openssl's own test server answers each path with a file that holds a whole
// HTTP response: here, redirects.
class RedirectingTlsServer {
public:
    // openssl s_server -HTTP serves files from its working directory as complete raw responses;
    // port 0 lets the system choose, and the constructor reads stdout until the ACCEPT line names
    // the port.
    RedirectingTlsServer(const QString& folder, const testsupport::TestCertificate& cert)
    {
        process_.setWorkingDirectory(folder);
        process_.start(QStringLiteral("openssl"),
                       {QStringLiteral("s_server"), QStringLiteral("-HTTP"),
                        QStringLiteral("-accept"), QStringLiteral("127.0.0.1:0"),
                        QStringLiteral("-cert"), cert.certFile, QStringLiteral("-key"),
                        cert.keyFile});
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        // Waits at most about 10 s in total and 1 s per read; port_ stays 0 if no ACCEPT line
        // comes, which the test asserts on.
        while (port_ == 0 && timer.elapsed() < 10000 && process_.waitForReadyRead(1000)) {
            out += process_.readAllStandardOutput();
            const qsizetype at = out.indexOf("ACCEPT 127.0.0.1:");
            const qsizetype end = out.indexOf('\n', at);
            if (at >= 0 && end > at)
                port_ = out.mid(at + 17, end - at - 17).trimmed().toInt();
        }
    }
    ~RedirectingTlsServer()
    {
        // Killed rather than asked to stop, then reaped for up to 5 s.
        process_.kill();
        process_.waitForFinished(5000);
    }
    int Port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

TEST_F(SecureDownloadTest, RedirectNeverLeavesHttps)
{
    TempFolder answers;
    // Writes an HTTP/1.0 302 answer under the given name, pointing its Location to the given URL.
    const auto redirectTo = [&](const char* name, const QString& location) {
        answers.Write(QString::fromLatin1(name),
                      "HTTP/1.0 302 Found\r\nLocation: " + location.toUtf8() +
                          "\r\nContent-Length: 0\r\n\r\n");
    };
    const QString plainPath = QStringLiteral("/download/Small.exe");
    redirectTo("to-http", served->http->Url(plainPath));
    redirectTo("to-https", served->https->Url(plainPath));
    RedirectingTlsServer redirector(answers.Path(), served->cert);
    ASSERT_GT(redirector.Port(), 0) << "openssl s_server did not start";
    const QString base = QStringLiteral("https://127.0.0.1:%1/").arg(redirector.Port());
    DownloadOptions options;
    options.caFile = served->cert.certFile;

    // The plain server's hit count before the redirect, compared after it to prove the http URL
    // was never requested.
    const int plainHits = served->http->Hits(plainPath);
    EXPECT_EQ(DownloadToFile(base + QStringLiteral("to-http"), target_, nullptr, options),
              DownloadResult::kConnectionFailed);
    EXPECT_EQ(folder_.Read(QStringLiteral("target")), kOld);
    EXPECT_EQ(served->http->Hits(plainPath), plainHits) << "the plain server was never asked";

    EXPECT_EQ(DownloadToFile(base + QStringLiteral("to-https"), target_, nullptr, options),
              DownloadResult::kOk);
    EXPECT_TRUE(folder_.Read(QStringLiteral("target")) == kSmall);
}

// --- answers the test server cannot give ----------------------------------------

QByteArray Chunked(const QByteArray& body, int pieces, bool finished)
{
    QByteArray out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    // Piece size rounds up: 300000 bytes in 7 pieces gives (300000 + 6) / 7 = 42858, so six full
    // chunks and a last of 42852.
    const qsizetype piece = (body.size() + pieces - 1) / pieces;
    for (qsizetype at = 0; at < body.size(); at += piece) {
        const QByteArray part = body.mid(at, piece);
        // Each chunk size is written in hexadecimal, as chunked encoding requires.
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    // Without the zero chunk, the body ends only when the connection closes, so the download
    // cannot know it is complete.
    if (finished)
        out += "0\r\n\r\n";
    return out;
}

// For answers the test server cannot give, each served raw by CannedServer; the target is seeded
// with kOld.
class CannedDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        target_ = folder_.File(QStringLiteral("target"));
        folder_.Write(QStringLiteral("target"), kOld);
    }

    TempFolder folder_;
    QString target_;
};

TEST_F(CannedDownloadTest, UnknownLengthIsZeroUntilTheLastReport)
{
    CannedServer server({{"/whole", Chunked(kBig, 7, true)}});
    ASSERT_GT(server.Port(), 0);
    RecordingObserver observer;
    EXPECT_EQ(DownloadToFile(server.Url("/whole"), target_, &observer), DownloadResult::kOk);
    EXPECT_TRUE(folder_.Read(QStringLiteral("target")) == kBig);
    ExpectOrderedReports(observer);
    EXPECT_TRUE(observer.Saw(kStageDownloadingData));
    // The length is unknown until the body ends, so every report but the last shows a maximum of
    // 0; the last shows 300000.
    for (size_t i = 0; i + 1 < observer.reports.size(); ++i)
        EXPECT_EQ(observer.reports[i].progressMax, 0u) << "report " << i;
    EXPECT_EQ(observer.Last().stage, kStageEndDownloadData);
    EXPECT_EQ(observer.Last().progress, 300000u);
    EXPECT_EQ(observer.Last().progressMax, 300000u);

    // Exactly one request was made, and it carried Cache-Control: no-cache.
    const QList<QByteArray> requests = server.StopAndTakeRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests.front().contains("\r\nCache-Control: no-cache\r\n"));
}

TEST_F(CannedDownloadTest, UnknownLengthCutShortIsOkButNeverComplete)
{
    // The unfinished chunked body gives kOk, yet the target keeps kOld, nothing else stays, and no
    // end report appears.
    CannedServer server({{"/cut", Chunked(kBig, 7, false)}});
    ASSERT_GT(server.Port(), 0);
    RecordingObserver observer;
    EXPECT_EQ(DownloadToFile(server.Url("/cut"), target_, &observer), DownloadResult::kOk);
    EXPECT_EQ(folder_.Read(QStringLiteral("target")), kOld);
    EXPECT_EQ(Names(folder_.Path()), QStringList{QStringLiteral("target")});
    EXPECT_EQ(observer.Last().stage, kStageDownloadingData);
    EXPECT_EQ(observer.Last().progress, 300000u);
    EXPECT_EQ(observer.Last().progressMax, 0u);
}

// A 304 carries no body: without a condition it answers nothing that was asked.
TEST_F(CannedDownloadTest, NotModifiedWithoutAConditionIsAFailure)
{
    // A 304 answer carrying an ETag, sent regardless of what the request asked.
    const QByteArray notModified =
        "HTTP/1.1 304 Not Modified\r\nETag: \"a\"\r\nConnection: close\r\n\r\n";
    CannedServer server({{"/list", notModified}});
    ASSERT_GT(server.Port(), 0);
    ContentVersion version{"stale", "stale"};
    DownloadOptions options;
    options.version = &version;
    // With no condition sent, the 304 is a failure, and the version is cleared rather than set to
    // the 304's ETag.
    EXPECT_EQ(DownloadToFile(server.Url("/list"), target_, nullptr, options),
              DownloadResult::kConnectionFailed);
    EXPECT_EQ(folder_.Read(QStringLiteral("target")), kOld);
    EXPECT_EQ(Names(folder_.Path()), QStringList{QStringLiteral("target")});
    EXPECT_EQ(version.etag, QByteArray());
    QByteArray body = "untouched";
    EXPECT_EQ(DownloadToMemory(server.Url("/list"), &body), DownloadResult::kConnectionFailed);
    EXPECT_EQ(body, QByteArray("untouched"));

    // With one, the same answer confirms the version held.
    options.ifNoneMatch = "\"a\"";
    EXPECT_EQ(DownloadToFile(server.Url("/list"), target_, nullptr, options),
              DownloadResult::kNotModified);
    EXPECT_EQ(folder_.Read(QStringLiteral("target")), kOld);
    EXPECT_EQ(version.etag, QByteArray("\"a\""));
    const QList<QByteArray> requests = server.StopAndTakeRequests();
    // Three requests: the unconditional file download, the memory download, and the conditional
    // one.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_FALSE(requests[0].contains("If-None-Match"));
    EXPECT_TRUE(requests[2].contains("\r\nIf-None-Match: \"a\"\r\n"));
    EXPECT_TRUE(requests[2].contains("\r\nCache-Control: no-cache\r\n"));
}

TEST_F(CannedDownloadTest, FollowsUpToFiveRedirects)
{
    // /r0 -> /r1 -> ... -> /r6, which holds the body.
    CannedServer::Answers answers;
    // /r0 to /r5 each redirect to the next; the 7-byte Content-Length matches the "moved" line and
    // its line ending.
    for (int i = 0; i < 6; ++i)
        answers["/r" + QByteArray::number(i)] =
            "HTTP/1.1 302 Found\r\nLocation: /r" + QByteArray::number(i + 1) +
            "\r\nContent-Length: 7\r\nConnection: close\r\n\r\nmoved\r\n";
    answers["/r6"] = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nbody";
    CannedServer server(answers);
    ASSERT_GT(server.Port(), 0);

    RecordingObserver observer;
    // Starting at /r1 takes five redirects to reach /r6, which is within the limit.
    EXPECT_EQ(DownloadToFile(server.Url("/r1"), target_, &observer), DownloadResult::kOk);
    EXPECT_EQ(folder_.Read(QStringLiteral("target")), QByteArray("body"));
    for (const Report& r : observer.reports) {
        if (r.stage >= kStageBeginDownloadData) {
            // The reports carry the final body's 4 bytes, never a redirect's 7.
            EXPECT_EQ(r.progressMax, 4u) << "a redirect's own length is not the file's";
        }
    }

    EXPECT_EQ(DownloadToFile(server.Url("/r0"), target_, nullptr),
              DownloadResult::kConnectionFailed);
    // The failed redirect chain leaves the body from the first download in place.
    EXPECT_EQ(folder_.Read(QStringLiteral("target")), QByteArray("body"));
    // /r1 to /r6, then /r0 to /r5: the sixth redirect is never asked for.
    const QList<QByteArray> requests = server.StopAndTakeRequests();
    ASSERT_EQ(requests.size(), 12);
    EXPECT_TRUE(requests.back().startsWith("GET /r5 "));
}

// The complete body is judged, with its Content-Type, before it replaces the
// target; one that is only read never replaces it.
TEST_F(CannedDownloadTest, BodyIsJudgedBeforeItReplacesTheTarget)
{
    // An 18-byte JSON body with its Content-Type, fed to the accept callback in each case.
    CannedServer server(
        CannedServer::Answers{{"/page", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                        "Content-Length: 18\r\nConnection: close\r\n\r\n"
                                        "{\"retry\":\"#later\"}"}});
    ASSERT_GT(server.Port(), 0);
    struct Case {
        const char* name;
        bool accept;
        bool replace;
        DownloadResult result;
        QByteArray after;
    } cases[] = {
        {"refused", false, true, DownloadResult::kNotAccepted, kOld},
        {"accepted", true, true, DownloadResult::kOk, "{\"retry\":\"#later\"}"},
        {"only read", true, false, DownloadResult::kOk, kOld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder_.Write(QStringLiteral("target"), kOld);
        DownloadOptions options;
        options.replaceTarget = c.replace;
        QByteArray seenType;
        QByteArray seenBody;
        // The callback gets the path of the complete downloaded body and its Content-Type; it
        // reads the file to check what it was shown.
        options.accept = [&](const QString& body, const QByteArray& type) {
            seenType = type;
            seenBody = testsupport::ReadFile(body);
            return c.accept;
        };
        EXPECT_EQ(DownloadToFile(server.Url("/page"), target_, nullptr, options), c.result);
        EXPECT_EQ(seenType, QByteArray("application/json"));
        EXPECT_EQ(seenBody, QByteArray("{\"retry\":\"#later\"}"));
        EXPECT_EQ(folder_.Read(QStringLiteral("target")), c.after);
        // In all three cases the folder holds only the target, so the judged body's file does not
        // remain.
        EXPECT_EQ(Names(folder_.Path()), QStringList{QStringLiteral("target")});
    }
}

// --- a folder the program may not write ---------------------------------------------

// Conditions as an independent web server (lighttpd) answers them.
TEST(DownloadFromLighttpd, ConditionsAreAnsweredWithNotModified)
{
    // lighttpd is an independent server; without it this test is skipped.
    if (testsupport::Lighttpd::Program().isEmpty())
        GTEST_SKIP() << "lighttpd is not installed (Debian package lighttpd, in "
                        "ZENDREL_TEST_PACKAGES): no download against an independent server";
    TempFolder site;
    site.Write(QStringLiteral("list.txt"), kSmall);
    testsupport::Lighttpd server(site.Path());
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    TempFolder folder;
    const QString target = folder.File(QStringLiteral("list.txt"));
    const QString url = server.Url(QStringLiteral("/list.txt"));
    ContentVersion first;
    DownloadOptions options;
    options.version = &first;
    // The first download records lighttpd's version for the conditions below.
    ASSERT_EQ(DownloadToFile(url, target, nullptr, options), DownloadResult::kOk);
    ASSERT_TRUE(first.etag.startsWith('"')) << first.etag.toStdString();
    ASSERT_FALSE(first.lastModified.isEmpty());

    struct Case {
        const char* name;
        QByteArray ifNoneMatch;
        QByteArray ifModifiedSince;
        DownloadResult result;
    } cases[] = {
        {"same ETag", first.etag, {}, DownloadResult::kNotModified},
        {"same date", {}, first.lastModified, DownloadResult::kNotModified},
        {"other ETag", "\"other\"", {}, DownloadResult::kOk},
        {"older date", {}, "Fri, 01 Jan 2010 00:00:00 GMT", DownloadResult::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write(QStringLiteral("list.txt"), kOld);
        // A fresh version per case must come back equal to the first download's ETag, on 200 and
        // on 304 alike.
        ContentVersion version;
        options.version = &version;
        options.ifNoneMatch = c.ifNoneMatch;
        options.ifModifiedSince = c.ifModifiedSince;
        EXPECT_EQ(DownloadToFile(url, target, nullptr, options), c.result);
        // On kOk the target is replaced by the served file; on kNotModified it keeps kOld.
        EXPECT_TRUE(folder.Read(QStringLiteral("list.txt")) ==
                    (c.result == DownloadResult::kOk ? kSmall : kOld));
        EXPECT_EQ(version.etag, first.etag);
    }
}

TEST(DownloadAsNobody, UnwritableFolderFailsAndKeepsTheOldFile)
{
    // Requires root and setpriv; the child runs with dropped privileges while the folder stays
    // root-owned.
    if (!testsupport::CanDropPrivileges())
        GTEST_SKIP() << "needs root and setpriv to run as an unprivileged user";
    ASSERT_TRUE(served->http->IsRunning());
    TempFolder folder; // 0755, owned by root: nobody may read but not write
    folder.Write(QStringLiteral("target"), kOld);
    // The download runs in zendrel-download-child, as the unprivileged user.
    const QString child = testsupport::ProgramForNobody(
        testsupport::BuiltProgram(QStringLiteral("zendrel-download-child")));
    const testsupport::RunResult run = testsupport::Run(
        QStringLiteral("setpriv"),
        testsupport::AsNobody() +
            QStringList{child, served->http->Url(QStringLiteral("/download/Small.exe")),
                        folder.File(QStringLiteral("target"))});
    // Exit code 0 means the child ran to completion; the result it printed is checked next.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(
        "download-result " + QByteArray::number(static_cast<int>(DownloadResult::kFailed)) + "\n"))
        << run.out.toStdString();
    EXPECT_EQ(folder.Read(QStringLiteral("target")), kOld);
    EXPECT_EQ(Names(folder.Path()), QStringList{QStringLiteral("target")});
}

} // namespace

namespace {

// One replacement for libcurl: its name, what it is, and the text the child's stderr must start
// with after the fixed prefix.
struct CurlStandIn {
    const char* name;
    bool isLibrary; // a real shared library without curl's functions; else junk bytes
    // Expected reason, matched as a prefix after "zendrel: no downloads: ".
    const char* said;
};

class DownloadWithoutCurl : public ::testing::TestWithParam<CurlStandIn> {};

// libcurl is opened at the first download: a broken one found first ends
// that download as failed with the reason on stderr, not the process at exec.
TEST_P(DownloadWithoutCurl, FailsSayingWhy)
{
    const CurlStandIn& c = GetParam();
#ifdef ZENDREL_CURL_LINKED
    // When libcurl is linked at build time, junk under its name stops the child at exec, so only
    // the library case runs.
    if (!c.isLibrary)
        GTEST_SKIP() << "this build links libcurl, so junk in its place stops the child at exec";
#endif
    TempFolder libraries;
    const QString standIn = libraries.File(QStringLiteral(ZENDREL_CURL_SONAME));
    if (c.isLibrary)
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZENDREL_NOT_CURL_FILE), standIn));
    else
        libraries.Write(QStringLiteral(ZENDREL_CURL_SONAME), "not a shared library\n");
    TempFolder folder;
    // env sets LD_LIBRARY_PATH for the child only; the expected result is kFailed rather than
    // kConnectionFailed, so the failure comes from loading, not the address.
    const testsupport::RunResult run = testsupport::Run(
        QStringLiteral("env"),
        {QStringLiteral("LD_LIBRARY_PATH=") + libraries.Path(),
         testsupport::BuiltProgram(QStringLiteral("zendrel-download-child")),
         QStringLiteral("http://127.0.0.1:9/list.txt"), folder.File(QStringLiteral("target"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "download-result " +
                           QByteArray::number(static_cast<int>(DownloadResult::kFailed)) + "\n");
    EXPECT_TRUE(run.err.startsWith(QByteArray("zendrel: no downloads: ") + c.said))
        << run.err.toStdString();
    // No target and no other file is created when the library cannot be used.
    EXPECT_TRUE(Names(folder.Path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    StandIns, DownloadWithoutCurl,
    ::testing::Values(CurlStandIn{"NotALibrary", false, "cannot load"},
                      CurlStandIn{"AnotherLibrary", true, ZENDREL_CURL_SONAME " lacks a function"}),
    [](const ::testing::TestParamInfo<CurlStandIn>& info) { return std::string(info.param.name); });

} // namespace
