/*
 * Runs the report upload against an FTP server that the test support code starts on the loopback
 * address. Each test checks the result text, the bytes stored on the server, whether the local
 * file survives, and what the status and progress callbacks received. UploadTest owns a local
 * folder for the report, a served folder for the server, and vectors that the callbacks fill
 * during a send; a server must be started before Send is called. TlsUploadTest reuses the fixture
 * with a TLS server whose certificate is trusted only through an environment variable.
 * FtpAddressTest, outside the fixture, checks how a "host:port" string is split.
 */
#include "bugreport/ReportUpload.h"

#include "FtpServer.h"
#include "ServerProcess.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace bugreport;
using testsupport::ClosedPort;
using testsupport::SilentListener;
using testsupport::TempFolder;

namespace {

const QString kUser = QStringLiteral("reports@zendrel.example");
const QString kPassword = QStringLiteral("s3cret");

class UploadTest : public testing::Test {
protected:
    // Starts the FTP server over `remote_` with the given permissions; the port or 0.
    int StartServer(const QString& permissions)
    {
        return server_.Start(remote_.Path(), kUser, kPassword, permissions);
    }

    // Fills the report with pseudo-random bytes from the fixed seed 42, so every run uploads the
    // same content and any byte changed in transit shows up. The data is kept in report_ for
    // comparison, and the returned path is screenshot.png in folder_. bytes must be at least 1,
    // since the last byte is overwritten.
    QString WriteReport(qsizetype bytes)
    {
        QByteArray data(bytes, Qt::Uninitialized);
        QRandomGenerator generator(42);
        for (char& c : data)
            c = static_cast<char>(generator.bounded(256));
        // An ASCII-mode transfer loses a trailing carriage return.
        data[bytes - 1] = '\r';
        folder_.Write(QStringLiteral("screenshot.png"), data);
        report_ = data;
        return folder_.File(QStringLiteral("screenshot.png"));
    }

    // Clears the recorded statuses and progress first, so the vectors hold only this call's
    // values, appended in the order the upload reports them. The default remote name is the one
    // the failure tests look for on the server.
    UploadResult Send(const QString& local, int port, const QString& password = kPassword,
                      const QString& remoteName = QStringLiteral("me@x.org120000^App_x.png"))
    {
        statuses_.clear();
        progress_.clear();
        return SendReportFile(
            local, UploadTarget{QStringLiteral("127.0.0.1"), port, kUser, password, remoteName},
            [this](const QString& status) { statuses_.push_back(status); },
            [this](int value) { progress_.push_back(value); });
    }

    TempFolder folder_;
    TempFolder remote_;
    // The server serves remote_, so files it stores appear there and can be read back with
    // remote_.Read.
    testsupport::FtpServer server_;
    QByteArray report_;
    std::vector<QString> statuses_;
    std::vector<int> progress_;
};

TEST_F(UploadTest, UploadsTheFileUnchangedAndDeletesIt)
{
    const int port = StartServer(QStringLiteral("elradfmw"));
    ASSERT_GT(port, 0);
    // 307217 bytes: 300 full 1024-byte chunks and a final partial one of 17 bytes.
    const QString local = WriteReport(300 * 1024 + 17);
    // The name holds "+", "%20", "#" and "?", which must reach the server literally, neither
    // encoded nor cut at the "#".
    const QString remoteName = QStringLiteral("me+you@x.org235959^Zendrel App 3.3_egorq%20#?.png");

    const UploadResult result = Send(local, port, kPassword, remoteName);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, QStringLiteral("All done!"));
    EXPECT_TRUE(remote_.Read(remoteName) == report_) << "bytes differ or name mangled";
    // A successful upload deletes the local copy.
    EXPECT_FALSE(QFile::exists(local));

    const std::vector<QString> steps = {QStringLiteral("Connecting to the Internet..."),
                                        QStringLiteral("Connecting to remote server..."),
                                        QStringLiteral("Uploading the bug report...")};
    // Exactly these three statuses, in this order.
    EXPECT_EQ(statuses_, steps);

    // Progress starts at 0, climbs to 8192 once every byte is read, and ends with a reset to 0,
    // which is why the order check leaves out the last value. More than 300 values follow from one
    // report per 1024-byte chunk: 301 chunks plus the first and last values.
    ASSERT_GE(progress_.size(), 3u);
    EXPECT_EQ(progress_.front(), 0);
    EXPECT_EQ(progress_.back(), 0);
    EXPECT_EQ(progress_[progress_.size() - 2], 8192) << "all bytes read";
    EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end() - 1));
    EXPECT_GT(progress_.size(), std::size_t(300)) << "1024-byte chunks";
}

TEST_F(UploadTest, WrongPasswordKeepsTheFile)
{
    const int port = StartServer(QStringLiteral("elradfmw"));
    ASSERT_GT(port, 0);
    const QString local = WriteReport(5000);
    const UploadResult result = Send(local, port, QStringLiteral("wrong"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, QStringLiteral("Unable to connect to the remote server!"));
    // A rejected login reports the same text as an unreachable server, and the local file stays
    // byte-for-byte intact.
    EXPECT_TRUE(folder_.Read(QStringLiteral("screenshot.png")) == report_);
    EXPECT_TRUE(remote_.Read(QStringLiteral("me@x.org120000^App_x.png")).isEmpty());
    // No upload status was announced, so the run stopped at login and nothing reached the server.
    EXPECT_EQ(std::count(statuses_.begin(), statuses_.end(),
                         QStringLiteral("Uploading the bug report...")),
              0);
}

TEST_F(UploadTest, NoServerListening)
{
    // ClosedPort supplies a port with no listener, so the connection fails and the report stays on
    // disk.
    const int port = ClosedPort();
    ASSERT_GT(port, 0);
    const QString local = WriteReport(100);
    const UploadResult result = Send(local, port);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, QStringLiteral("Unable to connect to the remote server!"));
    EXPECT_TRUE(QFile::exists(local));
}

TEST_F(UploadTest, ServerRefusesTheFile)
{
    const int port = StartServer(QStringLiteral("elr")); // may not store
    ASSERT_GT(port, 0);
    const QString local = WriteReport(5000);
    const UploadResult result = Send(local, port);
    EXPECT_FALSE(result.ok);
    // The login succeeds but storing fails, which has its own text, distinct from the connect
    // failure.
    EXPECT_EQ(result.text, QStringLiteral("Unable to open the remote file!"));
    EXPECT_TRUE(QFile::exists(local));
}

TEST_F(UploadTest, MissingLocalFile)
{
    const int port = StartServer(QStringLiteral("elradfmw"));
    ASSERT_GT(port, 0);
    // The missing local file stops the run with the local-file text, and the served folder stays
    // empty, so no remote file is created before the local one is opened.
    const UploadResult result = Send(folder_.File(QStringLiteral("absent.png")), port);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, QStringLiteral("Unable to open the local file!"));
    EXPECT_TRUE(QDir(remote_.Path()).isEmpty()) << "nothing created on the server";
}

TEST_F(UploadTest, SilentServerGivesUpAfterTheStallPeriod)
{
    // Shortens the stall period to 1000 ms; the listener accepts the connection but never answers.
    qputenv("ZENDREL_PERIODS", "stall=1000");
    SilentListener silent;
    ASSERT_GT(silent.Port(), 0);
    const QString local = WriteReport(100);
    QElapsedTimer timer;
    timer.start();
    const UploadResult result = Send(local, silent.Port());
    const qint64 elapsed = timer.elapsed();
    qunsetenv("ZENDREL_PERIODS");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, QStringLiteral("Unable to connect to the remote server!"));
    // At least 900 ms shows the client really waited out the stall period (allowing 100 ms of
    // timer slack); under 8000 ms shows it gave up rather than hanging.
    EXPECT_GE(elapsed, 900);
    EXPECT_LT(elapsed, 8000);
    EXPECT_TRUE(QFile::exists(local));
}

// Reports go over TLS when the server offers it, and only to a server whose
// certificate is trusted: the password never goes to an impostor.
class TlsUploadTest : public UploadTest {
protected:
    // Writes a fresh certificate and key into keys_ and starts the TLS server with them before
    // every test; any error text from creating the certificate fails the setup.
    void SetUp() override
    {
        cert_ = testsupport::MakeTestCertificate(keys_.Path());
        ASSERT_TRUE(cert_.error.isEmpty()) << cert_.error.toStdString();
        port_ = server_.StartTls(remote_.Path(), kUser, kPassword, cert_.certFile, cert_.keyFile);
        ASSERT_GT(port_, 0);
    }
    // Clears the CA variable after each test, so trust given to one test's certificate does not
    // reach later tests.
    void TearDown() override { qunsetenv("ZENDREL_CA_FILE"); }

    // The TLS test server writes its protocol log into the served folder as .ftps-log; it is read
    // back for the checks and for failure output.
    QString ServerLog() const
    {
        return QString::fromLatin1(remote_.Read(QStringLiteral(".ftps-log")));
    }

    TempFolder keys_;
    testsupport::TestCertificate cert_;
    int port_ = 0;
};

TEST_F(TlsUploadTest, TrustedServerGetsTheReportOverTls)
{
    // Pointing the CA file variable at the server's own certificate makes that certificate trusted
    // for this run.
    qputenv("ZENDREL_CA_FILE", QFile::encodeName(cert_.certFile));
    // Just over 1 MiB, again ending in the carriage return that a text-mode transfer would lose.
    const QString local = WriteReport(1024 * 1024 + 3);
    const UploadResult result = Send(local, port_);
    EXPECT_TRUE(result.ok) << result.text.toStdString() << "\n" << ServerLog().toStdString();
    EXPECT_EQ(result.text, QStringLiteral("All done!"));
    EXPECT_TRUE(remote_.Read(QStringLiteral("me@x.org120000^App_x.png")) == report_)
        << remote_.Read(QStringLiteral("me@x.org120000^App_x.png")).size() << " of "
        << report_.size();
    const QString log = ServerLog();
    // The log must begin with the AUTH command, so TLS is set up before any credentials are sent,
    // and it must record both the password and the stored name.
    EXPECT_TRUE(log.startsWith(QStringLiteral("AUTH plain\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("PASS tls\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("STORED me@x.org120000^App_x.png")))
        << log.toStdString();
    EXPECT_FALSE(QFile::exists(local));
}

TEST_F(TlsUploadTest, UntrustedCertificateSendsNoPassword)
{
    // With no CA variable the test certificate is not trusted, so the handshake has to fail.
    qunsetenv("ZENDREL_CA_FILE");
    const QString local = WriteReport(5000);
    const UploadResult result = Send(local, port_);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, QStringLiteral("Unable to connect to the remote server!"));
    // No PASS line in the log shows the password was never sent, and the report stays
    // byte-for-byte on disk.
    EXPECT_FALSE(ServerLog().contains(QStringLiteral("PASS"))) << ServerLog().toStdString();
    EXPECT_TRUE(folder_.Read(QStringLiteral("screenshot.png")) == report_);
}

} // namespace

TEST(FtpAddressTest, SplitsHostAndPort)
{
    const struct {
        const char* address;
        const char* host;
        int port;
    } cases[] = {
        {"127.0.0.1:2121", "127.0.0.1", 2121},
        {"127.0.0.1", "127.0.0.1", 21},
        {"bugs.zendrel.example", "bugs.zendrel.example", 21},
        {"[::1]:2121", "::1", 2121},
        {"[::1]", "::1", 21},
        {"::1", "::1", 21},
        {"127.0.0.1:http", "127.0.0.1", 21},
        {"127.0.0.1:70000", "127.0.0.1", 21},
        {"127.0.0.1:0", "127.0.0.1", 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // 21 is the default port, used whenever the address has no usable one: none given,
        // non-numeric as in ":http", above 65535 as in ":70000", or 0. Brackets around an IPv6
        // host are stripped, and a bare "::1" is taken as a host, not as a host plus port 1.
        const FtpAddress address = SplitFtpAddress(QString::fromLatin1(c.address), 21);
        EXPECT_EQ(address.host, QString::fromLatin1(c.host));
        EXPECT_EQ(address.port, c.port);
    }
}
