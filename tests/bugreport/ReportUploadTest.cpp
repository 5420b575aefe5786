#include "bugreport/ReportUpload.h"

#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace bugreport;
using testsupport::TempFolder;

namespace {

const QString kUser = QStringLiteral("reports@zendrel.example");
const QString kPassword = QStringLiteral("s3cret");

// pyftpdlib serving `root` to one user on 127.0.0.1; prints the port it got.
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

// A listening socket on 127.0.0.1; connections complete in the kernel's
// backlog but nothing ever answers them.
class SilentListener {
public:
    SilentListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(fd_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port where nothing listens: taken from the kernel, then given back.
int ClosedPort()
{
    SilentListener listener;
    return listener.Port();
}

class UploadTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }

    // Starts the FTP server over `remote_` with the given permissions; the port or 0.
    int StartServer(const QString& permissions)
    {
        folder_.Write(QStringLiteral("ftpserver.py"), kServerScript);
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        server_.start(QStringLiteral(ZENDREL_PYTHON),
                      {folder_.File(QStringLiteral("ftpserver.py")), remote_.Path(), kUser,
                       kPassword, permissions});
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        while (!out.contains('\n') && timer.elapsed() < 15000 && server_.waitForReadyRead(1000))
            out += server_.readAllStandardOutput();
        if (!out.contains('\n'))
            ADD_FAILURE() << "FTP server did not start: "
                          << server_.readAllStandardError().constData();
        return out.trimmed().toInt();
    }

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
    QProcess server_;
    QByteArray report_;
    std::vector<QString> statuses_;
    std::vector<int> progress_;
};

TEST_F(UploadTest, UploadsTheFileUnchangedAndDeletesIt)
{
    const int port = StartServer(QStringLiteral("elradfmw"));
    ASSERT_GT(port, 0);
    const QString local = WriteReport(300 * 1024 + 17);
    const QString remoteName = QStringLiteral("me+you@x.org235959^Zendrel App 3.3_egorq%20#?.png");

    const UploadResult result = Send(local, port, kPassword, remoteName);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, QStringLiteral("All done!"));
    EXPECT_TRUE(remote_.Read(remoteName) == report_) << "bytes differ or name mangled";
    EXPECT_FALSE(QFile::exists(local));

    const std::vector<QString> steps = {QStringLiteral("Connecting to the Internet..."),
                                        QStringLiteral("Connecting to remote server..."),
                                        QStringLiteral("Uploading the bug report...")};
    EXPECT_EQ(statuses_, steps);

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
    EXPECT_TRUE(folder_.Read(QStringLiteral("screenshot.png")) == report_);
    EXPECT_TRUE(remote_.Read(QStringLiteral("me@x.org120000^App_x.png")).isEmpty());
    EXPECT_EQ(std::count(statuses_.begin(), statuses_.end(),
                         QStringLiteral("Uploading the bug report...")),
              0);
}

TEST_F(UploadTest, NoServerListening)
{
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
    EXPECT_EQ(result.text, QStringLiteral("Unable to open the remote file!"));
    EXPECT_TRUE(QFile::exists(local));
}

TEST_F(UploadTest, MissingLocalFile)
{
    const int port = StartServer(QStringLiteral("elradfmw"));
    ASSERT_GT(port, 0);
    const UploadResult result = Send(folder_.File(QStringLiteral("absent.png")), port);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, QStringLiteral("Unable to open the local file!"));
    EXPECT_TRUE(QDir(remote_.Path()).isEmpty()) << "nothing created on the server";
}

TEST_F(UploadTest, SilentServerGivesUpAfterTheStallPeriod)
{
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
    EXPECT_GE(elapsed, 900);
    EXPECT_LT(elapsed, 8000);
    EXPECT_TRUE(QFile::exists(local));
}

} // namespace
