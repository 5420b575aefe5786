#include "refresh/ListDownload.h"

#include "Lighttpd.h"
#include "ServerProcess.h"
#include "TestSupport.h"
#include "platform/AtomicFile.h"
#include "refresh/ListValidator.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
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

// A list replaced by a download is a new file; one kept is the same file.
ino_t Inode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

const QString kValidatorName = QStringLiteral("gnames.txt.validator");

QStringList GamesOf(const refresh::ListResult& result)
{
    QStringList games;
    for (const CatalogueEntry& e : result.catalogue)
        games.append(e.gameName);
    return games;
}

// One refresh of the list at `url` into the program folder `program`.
refresh::ListResult RefreshInto(const testsupport::TempFolder& program, const QString& url)
{
    refresh::ListJob job;
    job.listUrl = url;
    job.listFile = program.File(QStringLiteral("gnames.txt"));
    job.favoritesFile = program.File(QStringLiteral("gnamesfav.txt"));
    return refresh::ListDownloadThread(job, [](const QString&) {});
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
    // Serves `body` to a server that forgot earlier requests and faults,
    // with `fault` when one is given.
    void ServeAfresh(const QByteArray& body, const QString& fault) const
    {
        ASSERT_TRUE(server_->Clear());
        Serve(body);
        if (!fault.isEmpty()) {
            ASSERT_TRUE(server_->SetFault(kListPath, fault));
        }
    }
    refresh::ListResult Refresh() const { return RefreshInto(program_, server_->Url(kListPath)); }
    QStringList Games(const refresh::ListResult& result) const { return GamesOf(result); }
    QString ListFile() const { return program_.File(QStringLiteral("gnames.txt")); }
    QByteArray Validator() const { return program_.Read(kValidatorName); }
    QString LastRequest() const
    {
        const QStringList log = server_->Log(kListPath);
        return log.isEmpty() ? QString() : log.last();
    }

    testsupport::TempFolder site_;
    testsupport::TempFolder program_;
    std::unique_ptr<testsupport::ServerProcess> server_;
};

TEST_F(ServedListTest, ListReplacesTheOldOneAndLeavesOnlyItsVersion)
{
    const refresh::ListResult result = Refresh();
    EXPECT_EQ(result.message, QString());
    EXPECT_EQ(Games(result), (QStringList{QStringLiteral("Chess"), QStringLiteral("Go")}));
    EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), kNewList);
    EXPECT_EQ(Entries(program_.Path()),
              (QStringList{QStringLiteral("gnames.txt"), kValidatorName}));
}

// The second refresh names the list it holds; the server answers 304 and
// sends none of it. The refresh still succeeds, with the list re-read and
// scanned, and the stored list is not even rewritten.
TEST_F(ServedListTest, UnchangedListIsConfirmedWithoutItsBytes)
{
    const refresh::ListResult first = Refresh();
    ASSERT_EQ(first.message, QString());
    const QByteArray validator = Validator();
    ASSERT_TRUE(validator.startsWith("etag ")) << validator.toStdString();
    const qint64 served = server_->Bytes(kListPath);
    EXPECT_EQ(served, kNewList.size());
    const ino_t inode = Inode(ListFile());

    const refresh::ListResult second = Refresh();
    EXPECT_EQ(second.message, QString());
    EXPECT_TRUE(LastRequest().startsWith(QStringLiteral("304 - - \"")))
        << LastRequest().toStdString();
    EXPECT_EQ(server_->Bytes(kListPath), served) << "no byte of the list was sent again";
    EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), kNewList);
    EXPECT_EQ(Inode(ListFile()), inode) << "the stored list stays the same file";
    EXPECT_EQ(second.rawList, kNewList);
    EXPECT_EQ(Games(second), Games(first));
    EXPECT_TRUE(second.favoritesRead);
    EXPECT_EQ(Validator(), validator);
}

// A list changed on the server comes whole although a version was named, and
// its own version is kept for the next refresh.
TEST_F(ServedListTest, ChangedListComesWholeAndIsThenConfirmed)
{
    ASSERT_EQ(Refresh().message, QString());
    const QByteArray before = Validator();
    const QByteArray changed = kNewList + kOldList;
    Serve(changed);

    const refresh::ListResult result = Refresh();
    EXPECT_EQ(result.message, QString());
    EXPECT_TRUE(LastRequest().startsWith(QStringLiteral("200 - - \"")))
        << LastRequest().toStdString();
    EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), changed);
    EXPECT_EQ(Games(result), (QStringList{QStringLiteral("Chess"), QStringLiteral("Go"),
                                          QStringLiteral("Old Game")}));
    EXPECT_NE(Validator(), before);

    EXPECT_EQ(Refresh().message, QString());
    EXPECT_TRUE(LastRequest().startsWith(QStringLiteral("304 "))) << LastRequest().toStdString();
    EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), changed);
}

// A list edited by hand is no longer the one the server named: the whole
// list is asked for, without a condition, and the user's edit is replaced.
TEST_F(ServedListTest, HandEditedListIsAskedForWhole)
{
    QByteArray sameSize = kNewList;
    sameSize.replace("Chess#", "Chass#");
    const struct Case {
        const char* name;
        std::optional<QByteArray> edited; // nullopt: the file removed
    } cases[] = {
        {"same size, other bytes", sameSize},
        {"another list", kOldList},
        {"removed", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Refresh().message, QString());
        ASSERT_FALSE(Validator().isEmpty());
        if (c.edited)
            program_.Write(QStringLiteral("gnames.txt"), *c.edited);
        else
            ASSERT_TRUE(QFile::remove(ListFile()));

        const refresh::ListResult result = Refresh();
        EXPECT_EQ(result.message, QString());
        EXPECT_EQ(LastRequest(), QStringLiteral("200 - -"));
        EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), kNewList);
        EXPECT_EQ(Games(result), (QStringList{QStringLiteral("Chess"), QStringLiteral("Go")}));
        EXPECT_TRUE(Validator().startsWith("etag ")) << Validator().toStdString();
    }
}

// A download that fails, stops early or is no list leaves the list held and
// the version that names it: the version of what was refused is never kept,
// so the next refresh still asks with the held list's version.
TEST_F(ServedListTest, FailedOrRefusedListKeepsTheVersionOfTheListHeld)
{
    ASSERT_EQ(Refresh().message, QString());
    const QByteArray held = Validator();
    const QByteArray heldTag = held.split(' ').value(3).trimmed();
    ASSERT_TRUE(heldTag.startsWith('"')) << held.toStdString();
    const struct Case {
        const char* name;
        QByteArray body;
        QString fault;
        const char16_t* message;
    } cases[] = {
        {"a page",
         "<!DOCTYPE html>\n<html><body>Sign in#Free</body></html>\n",
         {},
         refresh::listtext::kNotAList},
        {"server error", kOldList, QStringLiteral("status:503"), refresh::listtext::kFirewall},
        {"cut short", kOldList + kNewList, QStringLiteral("short:20"), refresh::listtext::kStopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(ServeAfresh(c.body, c.fault));
        const refresh::ListResult result = Refresh();
        EXPECT_EQ(result.message, QString::fromUtf16(c.message));
        EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), kNewList);
        EXPECT_EQ(Games(result), (QStringList{QStringLiteral("Chess"), QStringLiteral("Go")}));
        EXPECT_EQ(Validator(), held);
    }
    ASSERT_TRUE(server_->Clear());
    Serve(kOldList);
    EXPECT_EQ(Refresh().message, QString());
    EXPECT_EQ(LastRequest(), QStringLiteral("200 - - %1 -").arg(QString::fromLatin1(heldTag)));
    EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), kOldList);
}

// What lies beside the list is read as untrusted: anything but one short
// well-formed line that names the list on disk is ignored and the whole
// list asked for, and a pipe or folder there never blocks the refresh.
// A valid line of either kind is used (the Last-Modified one as
// If-Modified-Since, as for a server that gives no ETag).
TEST_F(ServedListTest, ValidatorFileIsUsedOnlyWhenItIsSoundAndNamesTheList)
{
    program_.Write(QStringLiteral("gnames.txt"), kNewList);
    const QByteArray size = QByteArray::number(kNewList.size());
    const QByteArray sha = QCryptographicHash::hash(kNewList, QCryptographicHash::Sha256).toHex();
    ASSERT_EQ(Refresh().message, QString());
    const QByteArray etag = Validator().split(' ').value(3).trimmed();
    const QDateTime modified = QFileInfo(site_.File(kListPath.mid(1))).lastModified().toUTC();
    const QByteArray date =
        QLocale::c()
            .toString(modified, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
            .toLatin1();
    const auto line = [&](const QByteArray& kind, const QByteArray& value) {
        return kind + ' ' + size + ' ' + sha + ' ' + value + '\n';
    };
    enum class Special { kNone, kFolder, kPipe, kHuge };
    const struct Case {
        const char* name;
        QByteArray text;
        QString request;
        Special special = Special::kNone;
    } cases[] = {
        {"sound ETag", line("etag", etag),
         QStringLiteral("304 - - %1 -").arg(QString::fromLatin1(etag))},
        {"sound date", line("last-modified", date),
         QStringLiteral("304 - - - %1").arg(QString::fromLatin1(date))},
        {"empty", QByteArray(), QStringLiteral("200 - -")},
        {"garbage", QByteArray("\x7f\x45LF\x02\x01\x01"), QStringLiteral("200 - -")},
        {"two lines", line("etag", etag) + line("etag", etag), QStringLiteral("200 - -")},
        {"control character", line("last-modified", date.left(4) + '\x1b' + date.mid(4)),
         QStringLiteral("200 - -")},
        {"ETag without quotes", line("etag", etag.mid(1, etag.size() - 2)),
         QStringLiteral("200 - -")},
        {"unknown kind", line("digest", etag), QStringLiteral("200 - -")},
        {"no value", line("etag", QByteArray()), QStringLiteral("200 - -")},
        {"size not a number", "etag -" + size + ' ' + sha + ' ' + etag + '\n',
         QStringLiteral("200 - -")},
        {"upper-case hash", "etag " + size + ' ' + sha.toUpper() + ' ' + etag + '\n',
         QStringLiteral("200 - -")},
        {"another list's size", "etag 1" + size + ' ' + sha + ' ' + etag + '\n',
         QStringLiteral("200 - -")},
        {"a folder", {}, QStringLiteral("200 - -"), Special::kFolder},
        {"a pipe", {}, QStringLiteral("200 - -"), Special::kPipe},
        {"8 GiB (sparse)", {}, QStringLiteral("200 - -"), Special::kHuge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = program_.File(kValidatorName);
        QFile::remove(path);
        if (c.special == Special::kNone)
            program_.Write(kValidatorName, c.text);
        else if (c.special == Special::kFolder)
            ASSERT_TRUE(QDir().mkdir(path));
        else if (c.special == Special::kPipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else {
            program_.Write(kValidatorName, QByteArray());
            ASSERT_TRUE(QFile::resize(path, qint64{8} << 30));
        }

        const refresh::ListResult result = Refresh();
        EXPECT_EQ(result.message, QString());
        EXPECT_EQ(LastRequest(), c.request);
        EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), kNewList);
        EXPECT_EQ(Games(result), (QStringList{QStringLiteral("Chess"), QStringLiteral("Go")}));
        QDir().rmdir(path);
    }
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
        ASSERT_NO_FATAL_FAILURE(ServeAfresh(c.body, c.fault));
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

// The same refreshes against an independent web server (lighttpd), once
// with its ETags and once with Last-Modified alone.
class IndependentServerListTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (testsupport::Lighttpd::Program().isEmpty())
            GTEST_SKIP() << "lighttpd is not installed (Debian package lighttpd, in "
                            "ZENDREL_TEST_PACKAGES): no refresh against an independent server";
        ASSERT_TRUE(QDir(site_.Path()).mkpath(QStringLiteral("appdata")));
        site_.Write(kListPath.mid(1), kNewList);
        server_ = std::make_unique<testsupport::Lighttpd>(site_.Path(), GetParam());
        ASSERT_TRUE(server_->IsRunning()) << server_->Error().toStdString();
        program_.Write(QStringLiteral("gnames.txt"), kOldList);
    }
    refresh::ListResult Refresh() const { return RefreshInto(program_, server_->Url(kListPath)); }

    testsupport::TempFolder site_;
    testsupport::TempFolder program_;
    std::unique_ptr<testsupport::Lighttpd> server_;
};

INSTANTIATE_TEST_SUITE_P(Validators, IndependentServerListTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "etag" : "last_modified"; });

TEST_P(IndependentServerListTest, UnchangedListIsKeptAndAChangedOneComes)
{
    const QString list = program_.File(QStringLiteral("gnames.txt"));
    ASSERT_EQ(Refresh().message, QString());
    ASSERT_EQ(program_.Read(QStringLiteral("gnames.txt")), kNewList);
    const QByteArray validator = program_.Read(kValidatorName);
    EXPECT_TRUE(validator.startsWith(GetParam() ? "etag " : "last-modified "))
        << validator.toStdString();

    const ino_t inode = Inode(list);
    const refresh::ListResult same = Refresh();
    EXPECT_EQ(same.message, QString());
    EXPECT_EQ(Inode(list), inode) << "a 304 keeps the stored list as it is";
    EXPECT_EQ(same.rawList, kNewList);
    EXPECT_EQ(GamesOf(same), (QStringList{QStringLiteral("Chess"), QStringLiteral("Go")}));
    EXPECT_EQ(program_.Read(kValidatorName), validator);

    // Dates have whole seconds: the changed list is dated later than the first.
    const QString served = site_.File(kListPath.mid(1));
    const QDateTime before = QFileInfo(served).lastModified();
    site_.Write(kListPath.mid(1), kOldList);
    QFile file(served);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(before.addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    const refresh::ListResult changed = Refresh();
    EXPECT_EQ(changed.message, QString());
    EXPECT_NE(Inode(list), inode);
    EXPECT_EQ(program_.Read(QStringLiteral("gnames.txt")), kOldList);
    EXPECT_EQ(GamesOf(changed), QStringList{QStringLiteral("Old Game")});
    EXPECT_NE(program_.Read(kValidatorName), validator);
}

// The validator's line as written and read: both kinds come back as they
// went, and a line that is well formed but longer than the bound is refused.
TEST(ListValidatorLine, RoundTripsAndRefusesOverlongLines)
{
    const QByteArray sha(64, 'a');
    for (const refresh::ListValidator& v :
         {refresh::ListValidator{refresh::ListValidator::Kind::kETag, "W/\"x y\"", 12, sha},
          refresh::ListValidator{refresh::ListValidator::Kind::kLastModified,
                                 "Sun, 13 Dec 2026 08:51:02 GMT", 0, sha}}) {
        SCOPED_TRACE(v.value.toStdString());
        const std::optional<refresh::ListValidator> back =
            refresh::ParseListValidator(refresh::FormatListValidator(v));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->kind, v.kind);
        EXPECT_EQ(back->value, v.value);
        EXPECT_EQ(back->listSize, v.listSize);
        EXPECT_EQ(back->listSha256, v.listSha256);
    }
    const QByteArray head = "last-modified 1 " + sha + ' ';
    const QByteArray fits(refresh::kMaxValidatorFileBytes - head.size() - 1, 'x');
    EXPECT_TRUE(refresh::ParseListValidator(head + fits + '\n'));
    EXPECT_FALSE(refresh::ParseListValidator(head + fits + "x\n"));
}

} // namespace
