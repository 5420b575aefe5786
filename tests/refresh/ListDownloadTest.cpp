#include "refresh/ListDownload.h"

#include "ServerProcess.h"
#include "TestSupport.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using testsupport::TempFolder;

struct KeptCase {
    const char* name;
    std::optional<QByteArray> file; // nullopt: no list file; empty name: a folder there
    QByteArray kept;                // the list the window held
    QStringList games;
    QByteArray keptAfter;
};

// No server answers on port 9 of loopback, so every refresh here falls back
// to the list file, or to the list kept from before when the file cannot be read.
TEST(ListDownloadThread, ReadsTheListFileOrKeepsTheLastList)
{
    const QByteArray fresh = "Chess#Arena#Chess#chess.exe\r\nGo#Hub\r\n";
    const QByteArray last = "Poker#Hub\r\n";
    const KeptCase cases[] = {
        {"file read", fresh, last, {QStringLiteral("Chess"), QStringLiteral("Go")}, fresh},
        {"first read", fresh, {}, {QStringLiteral("Chess"), QStringLiteral("Go")}, fresh},
        {"no file", std::nullopt, last, {QStringLiteral("Poker")}, last},
        {"a folder", QByteArray(), last, {QStringLiteral("Poker")}, last},
        {"nothing ever read", std::nullopt, {}, {}, {}},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        refresh::ListJob job;
        job.listUrl = QStringLiteral("http://127.0.0.1:9/appdata/zendrel.gnames.txt");
        job.listFile = dir.File(QStringLiteral("gnames.txt"));
        job.favoritesFile = dir.File(QStringLiteral("gnamesfav.txt"));
        if (c.file && c.file->isNull())
            ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("gnames.txt")));
        else if (c.file)
            dir.Write(QStringLiteral("gnames.txt"), *c.file);
        job.rawList = c.kept;

        const refresh::ListResult result = refresh::ListDownloadThread(job, [](const QString&) {});

        EXPECT_FALSE(result.message.isEmpty()); // the download itself failed
        QStringList games;
        for (const CatalogueEntry& e : result.catalogue)
            games.append(e.gameName);
        EXPECT_EQ(games, c.games);
        EXPECT_EQ(result.rawList, c.keptAfter);
        EXPECT_TRUE(result.favoritesRead);
    }
}

const QString kListPath = QStringLiteral("/appdata/zendrel.gnames.txt");
const QByteArray kOldList =
    "Old Game#Hub#Old Game Quibbit - Hub#Old.exe#HubOldSetup#0x0#1/1/2020#\r\n";
const QByteArray kNewList =
    "Chess#Arena#Chess Quibbit - Arena#Chess.exe#ArenaChessSetup#0x0#1/1/2020#"
    "Notes.\r\n\r\nGo#Hub#Go Quibbit - Hub#Go.exe#HubGoSetup#0x0#1/1/2020#\r\n";

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The maker's web server on 127.0.0.1 serving a list, and a program folder
// with the list from before.
class ServedListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(site_.Path()).mkpath(QStringLiteral("appdata")));
        Serve(kNewList);
        server_ = std::make_unique<testsupport::ServerProcess>(site_.Path());
        ASSERT_TRUE(server_->IsRunning()) << server_->Error().toStdString();
        program_.Write(QStringLiteral("gnames.txt"), kOldList);
    }
    void Serve(const QByteArray& body) const { site_.Write(kListPath.mid(1), body); }
    refresh::ListResult Refresh() const
    {
        refresh::ListJob job;
        job.listUrl = server_->Url(kListPath);
        job.listFile = program_.File(QStringLiteral("gnames.txt"));
        job.favoritesFile = program_.File(QStringLiteral("gnamesfav.txt"));
        return refresh::ListDownloadThread(job, [](const QString&) {});
    }
    QStringList Games(const refresh::ListResult& result) const
    {
        QStringList games;
        for (const CatalogueEntry& e : result.catalogue)
            games.append(e.gameName);
        return games;
    }

    testsupport::TempFolder site_;
    testsupport::TempFolder program_;
    std::unique_ptr<testsupport::ServerProcess> server_;
};

TEST_F(ServedListTest, ListReplacesTheOldOneAndLeavesNothingElse)
{
    const refresh::ListResult result = Refresh();
    EXPECT_EQ(result.message, QString());
    EXPECT_EQ(Games(result), (QStringList{QStringLiteral("Chess"), QStringLiteral("Go")}));
    EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), kNewList);
    EXPECT_EQ(Entries(program_.Path()), QStringList{QStringLiteral("gnames.txt")});
}

// Pages and data sent with status 200 (a Wi-Fi sign-in page, a JSON error),
// known by their type, their first bytes or lines that are mostly no list lines,
// are no list: the old one stays, shown, and the box says why.
TEST_F(ServedListTest, PagesAndDataAreNoList)
{
    const QByteArray signIn = "<!DOCTYPE html>\n<html><head><style>body{color:#333}</style>"
                              "</head>\n<body>Sign in to use the Wi-Fi#Free</body></html>\n";
    struct Case {
        const char* name;
        QByteArray body;
        QString fault;
    } cases[] = {
        {"sign-in page", signIn, {}},
        {"sign-in page after blank lines", "\r\n  \n" + signIn, {}},
        {"JSON error", "{\"retry\":\"#later\"}", {}},
        {"JSON array", " [ {\"retry\":\"#later\"} ]\n", {}},
        {"XML", "<?xml version=\"1.0\"?><error code=\"#1\"/>", {}},
        {"a list sent as a page", kNewList, QStringLiteral("type:text/html; charset=utf-8")},
        {"a list sent as JSON", kNewList, QStringLiteral("type:application/json")},
        {"lines that are mostly no list lines",
         "Welcome#Guest\r\nPlease sign in\r\nat the desk\r\n",
         {}},
        {"text without list lines", "Service unavailable, try again later\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server_->Clear());
        Serve(c.body);
        if (!c.fault.isEmpty()) {
            ASSERT_TRUE(server_->SetFault(kListPath, c.fault));
        }
        const refresh::ListResult result = Refresh();
        EXPECT_EQ(result.message, QString::fromUtf16(refresh::listtext::kNotAList));
        EXPECT_EQ(Games(result), QStringList{QStringLiteral("Old Game")});
        EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), kOldList);
        EXPECT_EQ(Entries(program_.Path()), QStringList{QStringLiteral("gnames.txt")});
    }
}

// An endless body stops at the most a list file may be, and nothing of it stays.
// The reader makes an entry of every line: a maker's list with one odd line
// is still the list.
TEST_F(ServedListTest, AListWithAnOddLineIsStillTaken)
{
    Serve(kNewList + "Please sign in\r\n");
    const refresh::ListResult result = Refresh();
    EXPECT_EQ(result.message, QString());
    EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), kNewList + "Please sign in\r\n");
}

TEST_F(ServedListTest, EndlessListIsStoppedAtTheLimit)
{
    ASSERT_TRUE(server_->SetFault(kListPath, QStringLiteral("endless")));
    QElapsedTimer timer;
    timer.start();
    const refresh::ListResult result = Refresh();
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_EQ(result.message, QString::fromUtf16(refresh::listtext::kTooLarge));
    EXPECT_EQ(Games(result), QStringList{QStringLiteral("Old Game")});
    EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), kOldList);
    EXPECT_EQ(Entries(program_.Path()), QStringList{QStringLiteral("gnames.txt")});
}

// Links planted in the program folder are never written through: one with
// the name a temporary download file once had, and one left as the list
// file's neighbour. The user's own link at the list file itself is kept, and
// the file it names gets the list.
TEST_F(ServedListTest, LinksAreNotWrittenThroughExceptTheUsersListLink)
{
    testsupport::TempFolder elsewhere;
    elsewhere.Write(QStringLiteral("victim"), "precious\n");
    const QString victim = elsewhere.File(QStringLiteral("victim"));
    ASSERT_TRUE(QFile::link(victim, program_.File(QStringLiteral("gnames.txt.download"))));
    ASSERT_TRUE(QFile::link(victim, program_.File(QStringLiteral(".gnames.txt.download"))));
    EXPECT_EQ(Refresh().message, QString());
    EXPECT_EQ(elsewhere.Read(QStringLiteral("victim")), QByteArray("precious\n"));
    EXPECT_FALSE(QFileInfo(program_.File(QStringLiteral("gnames.txt"))).isSymLink());
    EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), kNewList);

    // The user keeps the list elsewhere and made gnames.txt a link to it.
    elsewhere.Write(QStringLiteral("my-list.txt"), kOldList);
    ASSERT_TRUE(QFile::remove(program_.File(QStringLiteral("gnames.txt"))));
    ASSERT_TRUE(QFile::link(elsewhere.File(QStringLiteral("my-list.txt")),
                            program_.File(QStringLiteral("gnames.txt"))));
    EXPECT_EQ(Refresh().message, QString());
    EXPECT_TRUE(QFileInfo(program_.File(QStringLiteral("gnames.txt"))).isSymLink());
    EXPECT_EQ(elsewhere.Read(QStringLiteral("my-list.txt")), kNewList);
    EXPECT_EQ(elsewhere.Read(QStringLiteral("victim")), QByteArray("precious\n"));
}

// A Zendrel killed in the middle of a download (the list's, the version
// check's) leaves its temporary file behind; the next start removes it, but
// never the file of a Zendrel that is still running.
TEST_F(ServedListTest, KilledDownloadsLeaveFilesTheNextStartRemoves)
{
    QByteArray bigList;
    while (bigList.size() < 400000)
        bigList += kNewList;
    Serve(bigList);
    ASSERT_TRUE(QDir().mkpath(site_.File(QStringLiteral("downloadverfiles"))));
    site_.Write(QStringLiteral("downloadverfiles/zendrelmainapp.txt"), QByteArray(3000, '3'));
    const QString versionPath = QStringLiteral("/downloadverfiles/zendrelmainapp.txt");
    ASSERT_TRUE(server_->SetFault(kListPath, QStringLiteral("drip:20000")));
    ASSERT_TRUE(server_->SetFault(versionPath, QStringLiteral("drip:100")));
    struct Case {
        const char* name;
        QString program;
        QStringList args;
        const char* hiddenPrefix;
    } cases[] = {
        {"list",
         testsupport::BuiltProgram(QStringLiteral("zendrel-refresh-list")),
         {server_->Url(kListPath), program_.Path()},
         ".gnames.txt.part-"},
        {"version check",
         testsupport::BuiltProgram(QStringLiteral("zendrel-fileop")),
         {QStringLiteral("version"), server_->Url(versionPath), program_.Path(),
          QStringLiteral("3.3")},
         ".version.txt.part-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess child;
        child.start(c.program, c.args);
        ASSERT_TRUE(child.waitForStarted(5000));
        const QString prefix =
            QString::fromLatin1(c.hiddenPrefix) + QString::number(child.processId());
        const auto leftovers = [&] {
            return Entries(program_.Path())
                .filter(QRegularExpression(u'^' + QRegularExpression::escape(prefix)));
        };
        // Until bytes have arrived in the child's file.
        ASSERT_TRUE(WaitFor(
            [&] {
                const QStringList found = leftovers();
                return found.size() == 1 && QFileInfo(program_.File(found[0])).size() > 0;
            },
            15000))
            << Entries(program_.Path()).join(u' ').toStdString();
        EXPECT_EQ(platform::RemoveStaleTemporaryFiles(program_.Path()), 0)
            << "the running child's file stays";
        EXPECT_EQ(leftovers().size(), 1);

        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(5000));
        EXPECT_EQ(leftovers().size(), 1) << "a killed download leaves its file";
        EXPECT_EQ(platform::RemoveStaleTemporaryFiles(program_.Path()), 1);
        EXPECT_EQ(Entries(program_.Path()), QStringList{QStringLiteral("gnames.txt")});
        EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), kOldList);
    }
}

} // namespace
