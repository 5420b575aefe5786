/*
 * Tests the ticker download against a real zendrel-server over a temporary root. SetUp starts the
 * server, points ZENDREL_SERVER at it and TMPDIR at a watched folder, and moves into an empty
 * current folder; TearDown restores all three. Each test serves or removes tickertext/ticker.txt,
 * sometimes adds a server fault, fetches, and checks the items or the error left in lastError.
 * Every download test then checks that neither folder keeps a file. The last two tests call
 * ReadTickerFile on a local file, with no server involved.
 */
#include "ServerProcess.h"
#include "TestSupport.h"
#include "ticker/StatusBarTicker.h"

#include <QDir>
#include <QElapsedTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using ticker::FetchTickerItems;
using ticker::TickerItem;
namespace tickererror = ticker::tickererror;

namespace {

// Two CRLF groups with an empty line between them, both with key ZENDRELMAIN, so a full read gives
// two items.
const QByteArray kSchedule = "1/10/2022 8:00 AM\r\n1/31/2022 11:59 PM\r\n120\r\nZENDRELMAIN\r\n"
                             "Welcome!\r\n\r\n"
                             "2/1/2022 8:00 AM\r\n2/28/2022 11:59 PM\r\n60\r\nZENDRELMAIN\r\n"
                             "Spring sale\r\n";

QStringList Entries(const QString& folder)
{
    // Hidden is included so dot files count as leftovers too; NoDotAndDotDot makes an empty folder
    // give an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The maker's web server over a folder of our own; the download runs in an
// empty current folder and with a temporary folder the test can watch.
class TickerDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(root_.Path()).mkpath(QStringLiteral("tickertext")));
        server_ = std::make_unique<testsupport::ServerProcess>(root_.Path());
        ASSERT_TRUE(server_->IsRunning()) << server_->Error().toStdString();
        // The old values are saved before they are overwritten so that TearDown can put them back.
        previousServer_ = qgetenv("ZENDREL_SERVER");
        previousTemp_ = qgetenv("TMPDIR");
        qputenv("ZENDREL_SERVER", server_->BaseUrl().toUtf8());
        qputenv("TMPDIR", temp_.Path().toUtf8());
        previousCurrent_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(current_.Path()));
    }
    void TearDown() override
    {
        QDir::setCurrent(previousCurrent_);
        qputenv("ZENDREL_SERVER", previousServer_);
        qputenv("TMPDIR", previousTemp_);
    }

    // The schedule file, or none when `body` is null.
    void Serve(const QByteArray& body)
    {
        const QString path = root_.File(QStringLiteral("tickertext/ticker.txt"));
        // A null array removes the file, so the server has nothing to send; an empty but non-null
        // one, such as QByteArray(""), writes an empty file.
        if (body.isNull())
            QFile::remove(path);
        else
            root_.Write(QStringLiteral("tickertext/ticker.txt"), body);
    }

    void ExpectNothingLeftBehind()
    {
        EXPECT_TRUE(Entries(current_.Path()).isEmpty())
            << Entries(current_.Path()).join(u' ').toStdString();
        EXPECT_TRUE(Entries(temp_.Path()).isEmpty())
            << Entries(temp_.Path()).join(u' ').toStdString();
    }

    // Members are destroyed in reverse order, so server_ stops before the folder it serves is
    // removed.
    testsupport::TempFolder root_;
    testsupport::TempFolder current_;
    testsupport::TempFolder temp_;
    std::unique_ptr<testsupport::ServerProcess> server_;
    QByteArray previousServer_;
    QByteArray previousTemp_;
    QString previousCurrent_;
};

} // namespace

TEST_F(TickerDownloadTest, ReadsTheScheduleFromTheServer)
{
    Serve(kSchedule);
    // The ticker URL must follow the ZENDREL_SERVER value set in SetUp.
    EXPECT_EQ(ticker::TickerUrl(), server_->Url(QStringLiteral("/tickertext/ticker.txt")));

    ticker::StatusBarTicker tickerObject;
    tickerObject.Init(ticker::TickerUrl(), {"ZENDRELMAIN"});
    const QList<TickerItem> items = tickerObject.LoadItems();
    EXPECT_TRUE(tickerObject.lastError.isEmpty()) << tickerObject.lastError.toStdString();
    // Comparing with a direct parse of the same bytes shows the download passes them on unchanged.
    EXPECT_EQ(items, ticker::ParseTickerFile(kSchedule));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].text, QByteArray("Spring sale"));
    // Exactly one request: the item list came from a single download.
    EXPECT_EQ(server_->Hits(QStringLiteral("/tickertext/ticker.txt")), 1);
    ExpectNothingLeftBehind();
}

TEST_F(TickerDownloadTest, FailuresLeaveTheirReason)
{
    struct Case {
        const char* name;
        QByteArray body; // null: no schedule on the server
        const char* error;
    } cases[] = {
        {"not found", QByteArray(), tickererror::kDownload},
        {"empty file", QByteArray(""), tickererror::kEmpty},
        {"an error page", "<html>\n<body>\nNo news today\n</body>\n</html>\n", tickererror::kEmpty},
        {"an incomplete entry", "1/10/2022 8:00 AM\n1/31/2022 11:59 PM\n120\nZENDRELMAIN\n",
         tickererror::kEmpty},
        {"a bad date first", "1/10/2022\n1/31/2022 11:59 PM\n120\nZENDRELMAIN\nNews\n",
         tickererror::kEmpty},
        {"zero byte first", QByteArray(1, '\0') + kSchedule, tickererror::kEmpty},
    };
    // The cases share one server and one fixture: each Serve replaces or removes the previous
    // file. Only the missing file is a download error; the others download but yield no item, so
    // kEmpty. A leading zero byte counts as empty because a zero byte ends the reading.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.body);
        // A fresh lastError for each case, so the value checked is the one this fetch set.
        QByteArray lastError;
        EXPECT_TRUE(FetchTickerItems(ticker::TickerUrl(), lastError).isEmpty());
        EXPECT_EQ(lastError, QByteArray(c.error));
        ExpectNothingLeftBehind();
    }
}

TEST_F(TickerDownloadTest, NoServerIsADownloadFailure)
{
    Serve(kSchedule);
    const QString url = server_->Url(QStringLiteral("/tickertext/ticker.txt"));
    // An exit code of 0 means the server ended by itself on SIGTERM; after that nothing listens at
    // url.
    ASSERT_EQ(server_->Stop(), 0);
    QByteArray lastError;
    EXPECT_TRUE(FetchTickerItems(url, lastError).isEmpty());
    EXPECT_EQ(lastError, QByteArray(tickererror::kDownload));
    ExpectNothingLeftBehind();
}

TEST_F(TickerDownloadTest, DownloadsIntoAPrivateFolderNotTheCurrentOne)
{
    // The server sends a few bytes and then holds the line, so the download
    // can be watched while it runs; the no-data limit then ends it.
    Serve(kSchedule);
    ASSERT_TRUE(
        server_->SetFault(QStringLiteral("/tickertext/ticker.txt"), QStringLiteral("stall:40")));
    platform::DownloadOptions options;
    options.stallMs = 1500;
    QByteArray lastError;
    // lastError is captured by reference and read only after join.
    std::thread download([&] { FetchTickerItems(ticker::TickerUrl(), lastError, options); });

    QElapsedTimer waited;
    waited.start();
    // Polls every 10 ms, for at most 10 s, until the download has made something in the temporary
    // folder; both listings are taken while it still runs.
    while (Entries(temp_.Path()).isEmpty() && waited.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const QStringList privateFolders = Entries(temp_.Path());
    const QStringList current = Entries(current_.Path());
    download.join();

    // Exactly one private folder appeared, and the ExpectNothingLeftBehind call below shows it is
    // gone once the download has failed.
    ASSERT_EQ(privateFolders.size(), 1);
    EXPECT_TRUE(privateFolders[0].startsWith(QStringLiteral("zendrel-ticker-")));
    EXPECT_TRUE(current.isEmpty()) << current.join(u' ').toStdString();
    EXPECT_EQ(lastError, QByteArray(tickererror::kDownload));
    ExpectNothingLeftBehind();
}

// An endless schedule stops at the most a schedule may be, and nothing of
// it stays in the temporary folder.
TEST_F(TickerDownloadTest, EndlessScheduleIsStoppedAtTheLimit)
{
    Serve(kSchedule);
    ASSERT_TRUE(
        server_->SetFault(QStringLiteral("/tickertext/ticker.txt"), QStringLiteral("endless")));
    QByteArray lastError;
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(FetchTickerItems(ticker::TickerUrl(), lastError).isEmpty());
    // The size limit, not a timeout, has to end the endless body.
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_EQ(lastError, QByteArray(tickererror::kTooLarge));
    ExpectNothingLeftBehind();
}

TEST(TickerReadTest, ReadsAndDeletesTheDownloadedFile)
{
    const testsupport::TempFolder folder;
    const QString path = folder.File(QStringLiteral("ticker.txt"));
    folder.Write(QStringLiteral("ticker.txt"), kSchedule);
    QByteArray lastError;
    EXPECT_EQ(ticker::ReadTickerFile(path, lastError).size(), 2);
    EXPECT_TRUE(lastError.isEmpty());
    EXPECT_FALSE(QFile::exists(path));

    // The first read deleted the file, so the second cannot open it; the same lastError now holds
    // kOpen.
    EXPECT_TRUE(ticker::ReadTickerFile(path, lastError).isEmpty());
    EXPECT_EQ(lastError, QByteArray(tickererror::kOpen));
}

TEST(TickerReadTest, AHugeFileIsReadOnlyToItsLimit)
{
    const testsupport::TempFolder folder;
    const QString path = folder.File(QStringLiteral("ticker.txt"));
    QByteArray huge = kSchedule;
    // kMaxScheduleBytes of empty lines puts the third group past the limit; only the two groups
    // before it are read, and the file is still deleted.
    huge += QByteArray(ticker::kMaxScheduleBytes, '\n');
    huge += "1/1/2022 8:00 AM\n12/31/2022 11:59 PM\n120\nZENDRELMAIN\nBeyond the limit\n";
    folder.Write(QStringLiteral("ticker.txt"), huge);
    QByteArray lastError;
    const QList<TickerItem> items = ticker::ReadTickerFile(path, lastError);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.value(1).text, QByteArray("Spring sale"));
    EXPECT_FALSE(QFile::exists(path));
}
