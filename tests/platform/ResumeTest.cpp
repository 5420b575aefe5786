// Resumable downloads: a transfer that stopped early is continued by the next
// download of the same URL to the same target, against the real test server
// (ranges, If-Range) and canned servers for answers it never gives.
#include "CannedServer.h"
#include "RecordingObserver.h"
#include "ServerProcess.h"
#include "TestSupport.h"
#include "platform/Download.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;
using namespace downloadtest;
using testsupport::CannedServer;
using testsupport::ServerProcess;
using testsupport::TempFolder;

namespace {

const QByteArray kOld = "the old installer\n";
const QByteArray kFirst = Pattern(300000, 3);
const QByteArray kSecond = Pattern(300000, 4); // a new version of the same size
constexpr std::uint32_t kCut = 100000;
const QString kPath = QStringLiteral("/download/Q.exe");

class ResumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(site_.Path()).mkpath(QStringLiteral("download"));
        Publish(kFirst);
        server_ = std::make_unique<ServerProcess>(site_.Path());
        ASSERT_TRUE(server_->IsRunning()) << server_->Error().toStdString();
        target_ = folder_.File(QStringLiteral("ZNSetup.exe"));
        folder_.Write(QStringLiteral("ZNSetup.exe"), kOld);
        options_.resumable = true;
        options_.stallMs = 1000; // long enough that only the stall fault trips it
    }

    // Replaces the served file as a publisher would: a new file renamed over it.
    void Publish(const QByteArray& body)
    {
        site_.Write(QStringLiteral("download/Q.exe.new"), body);
        ASSERT_EQ(std::rename(QFile::encodeName(site_.File(QStringLiteral("download/Q.exe.new"))),
                              QFile::encodeName(site_.File(QStringLiteral("download/Q.exe")))),
                  0);
    }

    DownloadResult Fetch(DownloadProgress* observer = nullptr, const QString& path = kPath)
    {
        return DownloadToFile(server_->Url(path), target_, observer, options_);
    }

    // A first attempt that ends after kCut bytes: the old target stays, the
    // bytes are kept beside it.
    void Interrupt(const QString& fault, DownloadResult expected)
    {
        folder_.Write(QStringLiteral("ZNSetup.exe"), kOld);
        ASSERT_TRUE(server_->SetFault(kPath, fault));
        RecordingObserver observer;
        EXPECT_EQ(Fetch(&observer), expected);
        EXPECT_EQ(observer.Last().progress, kCut);
        EXPECT_EQ(folder_.Read(QStringLiteral("ZNSetup.exe")), kOld);
        EXPECT_EQ(Names(folder_.Path()).size(), 3)
            << Names(folder_.Path()).join(u' ').toStdString();
        ASSERT_TRUE(server_->Clear());
    }

    void ExpectOnlyTarget(const QByteArray& body)
    {
        EXPECT_TRUE(folder_.Read(QStringLiteral("ZNSetup.exe")) == body);
        EXPECT_EQ(Names(folder_.Path()), QStringList{QStringLiteral("ZNSetup.exe")})
            << "nothing of the earlier attempt is left";
    }

    QString LastRequest() const
    {
        const QStringList log = server_->Log(kPath);
        return log.isEmpty() ? QString() : log.last();
    }

    TempFolder site_;
    TempFolder folder_;
    std::unique_ptr<ServerProcess> server_;
    QString target_;
    DownloadOptions options_;
};

// Whether the first attempt was cut short or stalled, the second continues
// it, and its counts cover the whole file from the first report on.
TEST_F(ResumeTest, NextAttemptContinuesWhereTheLastOneStopped)
{
    struct Case {
        const char* name;
        QString fault;
        DownloadResult result;
    } cases[] = {
        {"cut short", QStringLiteral("short:%1").arg(kCut), DownloadResult::kOk},
        {"stalled", QStringLiteral("stall:%1").arg(kCut), DownloadResult::kAborted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Interrupt(c.fault, c.result);
        RecordingObserver observer;
        EXPECT_EQ(Fetch(&observer), DownloadResult::kOk);
        ExpectOnlyTarget(kFirst);
        EXPECT_TRUE(LastRequest().startsWith(QStringLiteral("206 bytes=100000- \"")))
            << LastRequest().toStdString();

        ExpectOrderedReports(observer);
        EXPECT_EQ(observer.reports.front().progress, kCut) << "held bytes count from the start";
        for (const Report& r : observer.reports) {
            if (r.stage >= kStageBeginDownloadData) {
                EXPECT_EQ(r.progressMax, 300000u) << "stage " << r.stage;
            }
        }
        EXPECT_EQ(observer.Last().stage, kStageEndDownloadData);
        EXPECT_EQ(observer.Last().progress, 300000u);
        EXPECT_EQ(observer.Last().progressMax, 300000u);
    }
}

// The server answers the guarded range request with the whole file: a new
// version (If-Range no longer matches) or no range support. The held bytes
// are dropped, never joined to the new ones.
TEST_F(ResumeTest, WholeFileAnswerReplacesTheHeldBytes)
{
    struct Case {
        const char* name;
        QByteArray published;
        QString fault;
    } cases[] = {
        {"file changed on the server", kSecond, QString()},
        {"server ignores ranges", kFirst, QStringLiteral("noranges")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Publish(kFirst);
        Interrupt(QStringLiteral("short:%1").arg(kCut), DownloadResult::kOk);
        Publish(c.published);
        if (!c.fault.isEmpty()) {
            ASSERT_TRUE(server_->SetFault(kPath, c.fault));
        }
        RecordingObserver observer;
        EXPECT_EQ(Fetch(&observer), DownloadResult::kOk);
        ExpectOnlyTarget(c.published);
        EXPECT_TRUE(LastRequest().startsWith(QStringLiteral("200 bytes=100000- \"")))
            << LastRequest().toStdString();
        EXPECT_EQ(observer.Last().progress, 300000u);
        EXPECT_EQ(observer.Last().progressMax, 300000u);
        ASSERT_TRUE(server_->Clear());
    }
}

TEST_F(ResumeTest, AnotherUrlStartsAfreshAndDropsTheHeldBytes)
{
    site_.Write(QStringLiteral("download/Other.exe"), kSecond);
    Interrupt(QStringLiteral("short:%1").arg(kCut), DownloadResult::kOk);
    EXPECT_EQ(Fetch(nullptr, QStringLiteral("/download/Other.exe")), DownloadResult::kOk);
    ExpectOnlyTarget(kSecond);
    EXPECT_EQ(server_->Log(QStringLiteral("/download/Other.exe")),
              QStringList{QStringLiteral("200 - -")});
}

// Something else in the part's place: the download goes ahead without it.
TEST_F(ResumeTest, UnusablePartPlaceStillDownloads)
{
    ASSERT_TRUE(QDir(folder_.Path()).mkdir(QStringLiteral(".ZNSetup.exe.partial")));
    EXPECT_EQ(Fetch(), DownloadResult::kOk);
    EXPECT_TRUE(folder_.Read(QStringLiteral("ZNSetup.exe")) == kFirst);
}

// A link planted at the note's place while a download runs is replaced by
// the note, never written through; a link at the part's place is refused
// (the download goes ahead without it).
TEST_F(ResumeTest, PlantedLinksAtThePartAndItsNoteAreNotWrittenThrough)
{
    TempFolder elsewhere;
    elsewhere.Write(QStringLiteral("victim"), "precious");
    const QString victim = elsewhere.File(QStringLiteral("victim"));
    const QString note = folder_.File(QStringLiteral(".ZNSetup.exe.partial-note"));
    ASSERT_TRUE(server_->SetFault(kPath, QStringLiteral("stall:%1").arg(kCut)));
    DownloadResult result = DownloadResult::kOk;
    std::thread download([&] { result = Fetch(); });
    const QString part = folder_.File(QStringLiteral(".ZNSetup.exe.partial"));
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(part).size() < kCut && waited.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(QFile::link(victim, note));
    download.join();
    EXPECT_EQ(result, DownloadResult::kAborted);
    EXPECT_EQ(elsewhere.Read(QStringLiteral("victim")), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(note).isSymLink());
    ASSERT_TRUE(server_->Clear());
    EXPECT_EQ(Fetch(), DownloadResult::kOk);
    EXPECT_TRUE(LastRequest().startsWith(QStringLiteral("206 bytes=%1- ").arg(kCut)))
        << "the note still continues the kept bytes";
    ExpectOnlyTarget(kFirst);

    QFile::remove(target_);
    ASSERT_TRUE(QFile::link(victim, part));
    EXPECT_EQ(Fetch(), DownloadResult::kOk);
    EXPECT_EQ(elsewhere.Read(QStringLiteral("victim")), QByteArray("precious"));
    EXPECT_TRUE(folder_.Read(QStringLiteral("ZNSetup.exe")) == kFirst);
}

// Without the option, nothing is kept and nothing is asked for twice.
TEST_F(ResumeTest, PlainDownloadKeepsNothing)
{
    options_.resumable = false;
    ASSERT_TRUE(server_->SetFault(kPath, QStringLiteral("short:%1").arg(kCut)));
    EXPECT_EQ(Fetch(), DownloadResult::kOk);
    EXPECT_EQ(Names(folder_.Path()), QStringList{QStringLiteral("ZNSetup.exe")});
    ASSERT_TRUE(server_->Clear());
    EXPECT_EQ(Fetch(), DownloadResult::kOk);
    ExpectOnlyTarget(kFirst);
    EXPECT_EQ(LastRequest(), QStringLiteral("200 - -"));
}

// --- answers the test server never gives ------------------------------------

QByteArray Response(const QByteArray& status, const QByteArray& headers, const QByteArray& body,
                    qsizetype announced = -1)
{
    return "HTTP/1.1 " + status +
           "\r\nContent-Length: " + QByteArray::number(announced < 0 ? body.size() : announced) +
           "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

// The first answer breaks off after 1000 bytes of a 300000-byte body.
QByteArray CutShort(const QByteArray& validators)
{
    return Response("200 OK", validators, kFirst.first(1000), kFirst.size());
}

QByteArray Whole()
{
    return Response("200 OK", "ETag: \"v1\"\r\n", kFirst);
}

class CannedResumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        target_ = folder_.File(QStringLiteral("target"));
        options_.resumable = true;
    }

    TempFolder folder_;
    QString target_;
    DownloadOptions options_;
};

// An answer that cannot continue the held bytes is not used: the download
// asks for the whole file at once and the result is still right.
TEST_F(CannedResumeTest, InconsistentAnswersFallBackToTheWholeFile)
{
    const QByteArray rest = kFirst.sliced(1000);
    struct Case {
        const char* name;
        QByteArray answer;
    } cases[] = {
        {"range starts elsewhere",
         Response("206 Partial Content",
                  "ETag: \"v1\"\r\nContent-Range: bytes 999-299999/300000\r\n",
                  kFirst.sliced(999))},
        {"range stops before the end",
         Response("206 Partial Content",
                  "ETag: \"v1\"\r\nContent-Range: bytes 1000-1999/300000\r\n",
                  kFirst.sliced(1000, 1000))},
        {"another version's range",
         Response("206 Partial Content",
                  "ETag: \"v2\"\r\nContent-Range: bytes 1000-299999/300000\r\n", rest)},
        {"a part passed off as the whole",
         Response("200 OK", "ETag: \"v1\"\r\nContent-Range: bytes 1000-299999/300000\r\n", rest)},
        {"range not satisfiable",
         Response("416 Range Not Satisfiable", "Content-Range: bytes */300000\r\n", QByteArray())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CannedServer server(CannedServer::AnswerSequences{
            {"/q", {CutShort("ETag: \"v1\"\r\n"), c.answer, Whole()}}});
        ASSERT_GT(server.Port(), 0);
        EXPECT_EQ(DownloadToFile(server.Url("/q"), target_, nullptr, options_),
                  DownloadResult::kOk);
        RecordingObserver observer;
        EXPECT_EQ(DownloadToFile(server.Url("/q"), target_, &observer, options_),
                  DownloadResult::kOk);
        EXPECT_TRUE(folder_.Read(QStringLiteral("target")) == kFirst);
        EXPECT_EQ(Names(folder_.Path()), QStringList{QStringLiteral("target")});
        EXPECT_EQ(observer.Last().progress, 300000u);
        EXPECT_EQ(observer.Last().progressMax, 300000u);

        const QList<QByteArray> requests = server.StopAndTakeRequests();
        ASSERT_EQ(requests.size(), 3);
        EXPECT_TRUE(requests[1].contains("\r\nRange: bytes=1000-\r\n"));
        EXPECT_TRUE(requests[1].contains("\r\nIf-Range: \"v1\"\r\n"));
        EXPECT_FALSE(requests[2].contains("\r\nRange:")) << "the whole file, unguarded";
        QFile::remove(target_);
    }
}

// Only a validator that names one exact version guards a continuation.
TEST_F(CannedResumeTest, StrongValidatorDecidesWhetherBytesAreKept)
{
    const QByteArray date = "Tue, 01 Dec 2026 10:00:00 GMT";
    struct Case {
        const char* name;
        QByteArray headers;
        QByteArray ifRange; // empty: no range request at all
    } cases[] = {
        {"strong ETag before the date", "ETag: \"v1\"\r\nLast-Modified: " + date + "\r\n",
         "\"v1\""},
        {"date alone", "Last-Modified: " + date + "\r\n", date},
        {"weak ETag alone", "ETag: W/\"v1\"\r\n", QByteArray()},
        {"no validator", QByteArray(), QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray rest = Response("206 Partial Content",
                                         c.headers + "Content-Range: bytes 1000-299999/300000\r\n",
                                         kFirst.sliced(1000));
        const QByteArray whole = Response("200 OK", c.headers, kFirst);
        CannedServer server(CannedServer::AnswerSequences{
            {"/q", {CutShort(c.headers), c.ifRange.isEmpty() ? whole : rest}}});
        ASSERT_GT(server.Port(), 0);
        EXPECT_EQ(DownloadToFile(server.Url("/q"), target_, nullptr, options_),
                  DownloadResult::kOk);
        EXPECT_EQ(Names(folder_.Path()).size(), c.ifRange.isEmpty() ? 0 : 2);
        EXPECT_EQ(DownloadToFile(server.Url("/q"), target_, nullptr, options_),
                  DownloadResult::kOk);
        EXPECT_TRUE(folder_.Read(QStringLiteral("target")) == kFirst);

        const QList<QByteArray> requests = server.StopAndTakeRequests();
        ASSERT_EQ(requests.size(), 2);
        if (c.ifRange.isEmpty()) {
            EXPECT_FALSE(requests[1].contains("\r\nRange:"));
        } else {
            EXPECT_TRUE(requests[1].contains("\r\nIf-Range: " + c.ifRange + "\r\n"));
        }
        QFile::remove(target_);
    }
}

} // namespace
