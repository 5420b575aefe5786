// The version check against the real web server on 127.0.0.1.
#include "updater/VersionCheck.h"

#include "ServerProcess.h"
#include "TestSupport.h"
#include "platform/Download.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using testsupport::ServerProcess;
using testsupport::TempFolder;

const QString kVersionPath = QStringLiteral("/downloadverfiles/zendrelmainapp.txt");

QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

class VersionCheckTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.IsRunning()) << server_.Error().toStdString(); }
    void TearDown() override { qunsetenv("ZENDREL_PERIODS"); }
    void Serve(const QByteArray& versionFile)
    {
        ASSERT_TRUE(QDir().mkpath(site_.File(QStringLiteral("downloadverfiles"))));
        site_.Write(kVersionPath.mid(1), versionFile);
    }
    int Check(const QString& url) { return updater::CheckVersion(url, home_.Path(), "3.3"); }
    QString Url() const { return server_.Url(kVersionPath); }

    TempFolder site_;
    TempFolder home_;
    ServerProcess server_{site_.Path()};
};

TEST_F(VersionCheckTest, FirstLineComparedByteForByte)
{
    struct Case {
        const char* name;
        QByteArray file;
        int expected;
    };
    const Case cases[] = {
        {"same version", "3.3", 1},
        {"same version, line feed", "3.3\n", 1},
        {"same version, CR LF and more lines", "3.3\r\nignored\n", 1},
        {"newer", "3.4\n", 0},
        {"older: versions are not ordered", "3.2\n", 0},
        {"trailing blank", "3.3 \n", 0},
        {"leading blank", " 3.3\n", 0},
        {"longer", "3.30\n", 0},
        {"CR without its line feed", "3.3\r", 0},
        {"empty file", "", 1},
        {"empty first line", "\n3.4\n", 1},
        {"binary", QByteArray("3.3\0\xff\xfe", 6), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.file);
        EXPECT_EQ(Check(Url()), c.expected);
        // The downloaded copy is removed again.
        EXPECT_TRUE(Names(home_.Path()).isEmpty()) << Names(home_.Path()).join(u' ').toStdString();
    }
}

TEST_F(VersionCheckTest, FailedDownloadsGiveMinusOne)
{
    Serve("3.3\n");
    qputenv("ZENDREL_PERIODS", "stall=400");
    struct Case {
        const char* name;
        QString url;
        QString fault; // on the version file
    };
    const Case cases[] = {
        {"server down", QStringLiteral("http://127.0.0.1:9") + kVersionPath, {}},
        {"not found", server_.Url(QStringLiteral("/downloadverfiles/other.txt")), {}},
        {"server error", Url(), QStringLiteral("status:500")},
        {"cut short", Url(), QStringLiteral("short:2")},
        {"stalls", Url(), QStringLiteral("stall:1")},
        {"no address", QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server_.Clear());
        if (!c.fault.isEmpty()) {
            ASSERT_TRUE(server_.SetFault(kVersionPath, c.fault));
        }
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(Check(c.url), -1);
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_TRUE(Names(home_.Path()).isEmpty()) << Names(home_.Path()).join(u' ').toStdString();
    }
}

// A version file longer than one can be, announced or endless, is stopped at
// the limit: a failed check that says why, and nothing stays in the folder.
TEST_F(VersionCheckTest, VersionFileOverTheLimitIsAFailedCheck)
{
    QByteArray huge(100 * 1024 * 1024, 'x');
    huge.prepend("3.3");
    Serve(huge);
    huge.clear();
    for (const char* fault : {"", "endless"}) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(server_.Clear());
        if (*fault) {
            Serve("3.4\n");
            ASSERT_TRUE(server_.SetFault(kVersionPath, QString::fromLatin1(fault)));
        }
        platform::DownloadResult download = platform::DownloadResult::kOk;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(updater::CheckVersion(Url(), home_.Path(), "3.3", nullptr, &download), -1);
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(download, platform::DownloadResult::kBodyTooLarge);
        EXPECT_TRUE(Names(home_.Path()).isEmpty()) << Names(home_.Path()).join(u' ').toStdString();
    }
    // The readers of a file stop on their own too.
    EXPECT_EQ(updater::CompareFirstLine(QStringLiteral("/dev/zero"), "3.3"), 0);
    EXPECT_TRUE(updater::SetupChecksum(QStringLiteral("/dev/zero")).isEmpty());
}

TEST_F(VersionCheckTest, ChecksAtOnceInOneFolderKeepApart)
{
    Serve("3.4\n");
    std::vector<int> results(6, 99);
    std::vector<std::thread> threads;
    for (int& result : results)
        threads.emplace_back([&] { result = Check(Url()); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(results, std::vector<int>(6, 0));
    EXPECT_TRUE(Names(home_.Path()).isEmpty());
}

TEST_F(VersionCheckTest, UnwritableFolderIsAFailedDownload)
{
    if (!testsupport::CanDropPrivileges())
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    Serve("3.3\n");
    const auto r = testsupport::Run(QStringLiteral("setpriv"),
                                    testsupport::AsNobody()
                                        << testsupport::ProgramForNobody(testsupport::BuiltProgram(
                                               QStringLiteral("zendrel-fileop")))
                                        << QStringLiteral("version") << Url() << home_.Path()
                                        << QStringLiteral("3.3"));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QByteArray("-1"));
    EXPECT_TRUE(Names(home_.Path()).isEmpty());
}

} // namespace
