// The Updater library through its C interface, against the real web server,
// with its windows answered by the test.
#include "Updater.h"

#include "ServerProcess.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::ServerProcess;
using testsupport::TempFolder;
using updatertest::Answer;
using updatertest::WindowDriver;

// Server paths; mid(1) drops the leading slash to name the same file inside the site folder.
const QString kVersionPath = QStringLiteral("/downloadverfiles/zendrelmainapp.txt");
const QString kSetupPath = QStringLiteral("/download/DIREDURORAZIvazu.exe");
// The owner's status edit has this number as its object name, and initUpdater is given the same
// number.
constexpr int kStatusId = 77;
const QString kQuestion =
    QStringLiteral("A new version of Zendrel was found. Do you want to download it now?");
const QString kSearching = QStringLiteral("Searching for the new version of Zendrel...");
// Boxes are compared as the WindowDriver records them, with a "|" between their two parts.
const QString kCheckFailedBox =
    QStringLiteral("Error while updating|Checking for a new version failed. Check your internet "
                   "connection or firewall settings.");
const QString kDownloadFailedBox =
    QStringLiteral("Error while updating|Downloading the new version failed. Check your internet "
                   "connection or firewall settings.");

// The static locals create one QApplication on the first call and keep it, and the argc and argv
// it refers to, for the rest of the run. Qt requires argc and argv to stay valid for as long as
// the application exists.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "updater_test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

QStringList Names(const QString& folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Sorted so the comparisons do not depend on the order the folder lists its entries in.
    names.sort();
    return names;
}

// The caller's window: a status control, and a record of its close requests.
class Owner final : public QWidget {
public:
    Owner()
    {
        auto* status = new QLineEdit(this);
        status->setObjectName(QString::number(kStatusId));
        // Every change is recorded, including clearing the edit to an empty string, which
        // WaitForStatusCleared counts as the end of a check.
        connect(status, &QLineEdit::textChanged, this,
                [this](const QString& text) { statusTexts.append(text); });
    }
    QStringList statusTexts;
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Tests reset this count themselves before each case that checks it.
        ++closeRequests;
        QWidget::closeEvent(event);
    }
};

// The application exists before the fixture's windows.
struct WithApplication {
    WithApplication() { EnsureApplication(); }
};

// Base classes are constructed before members, so WithApplication creates the QApplication before
// owner_, a QWidget, is built.
class UpdaterTest : public ::testing::Test, WithApplication {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.IsRunning()) << server_.Error().toStdString();
        // The updater's program folder becomes home_, where the tests look for Setup.exe and any
        // leftovers. TearDown removes both variables so later tests start without them.
        qputenv("ZENDREL_HOME", home_.Path().toUtf8());
        qputenv("ZENDREL_PERIODS", "updatestatus=50");
        ASSERT_TRUE(QDir().mkpath(site_.File(QStringLiteral("downloadverfiles"))));
        ASSERT_TRUE(QDir().mkpath(site_.File(QStringLiteral("download"))));
        // The download serves a real program that the updater can start once it has fetched it.
        ASSERT_TRUE(QFile::copy(testsupport::BuiltProgram(QStringLiteral("demo-setup")),
                                site_.File(kSetupPath.mid(1))));
        owner_.show();
    }
    void TearDown() override
    {
        qunsetenv("ZENDREL_HOME");
        qunsetenv("ZENDREL_PERIODS");
    }
    // Writes the served version file and gives initUpdater the three URLs. A non-empty base lets a
    // test point them at an address where it expects no server.
    void Init(const QByteArray& serverVersion, const QString& base = QString())
    {
        site_.Write(kVersionPath.mid(1), serverVersion);
        const QByteArray root = (base.isEmpty() ? server_.BaseUrl() : base).toUtf8();
        const QByteArray version = root + kVersionPath.toUtf8();
        const QByteArray setup = root + kSetupPath.toUtf8();
        const QByteArray page = root + "/updates.php";
        ASSERT_TRUE(initUpdater(&owner_, "Zendrel", "3.3", version.constData(), setup.constData(),
                                page.constData(), kStatusId));
    }
    // A background check has ended once its status control was cleared.
    bool WaitForStatusCleared(int count = 1)
    {
        // With count n, waits for the nth time the status was cleared, for up to 20 seconds.
        return QTest::qWaitFor([&] { return owner_.statusTexts.count(QString()) >= count; }, 20000);
    }

    // site_ must be declared before server_, because members are built in declaration order and
    // server_ serves site_.Path().
    TempFolder site_;
    TempFolder home_;
    ServerProcess server_{site_.Path()};
    Owner owner_;
};

TEST_F(UpdaterTest, SameVersionIsUpToDateWithoutAQuestion)
{
    // A CR LF after the version still counts as the same version, so the check returns 1 without a
    // question.
    Init("3.3\r\n");
    WindowDriver driver(Answer::No);
    EXPECT_EQ(checkUpdate(true), 1);
    EXPECT_TRUE(driver.Result().question.isEmpty());
    EXPECT_TRUE(driver.Result().boxes.isEmpty());
    EXPECT_EQ(owner_.statusTexts,
              (QStringList{kSearching, QStringLiteral("Your version of Zendrel is up to date!"),
                           QString()}));
    EXPECT_EQ(isUptodate(), 1);
    // An up-to-date check never fetches the setup and leaves the program folder empty.
    EXPECT_EQ(server_.Hits(kSetupPath), 0);
    EXPECT_TRUE(Names(home_.Path()).isEmpty());
}

TEST_F(UpdaterTest, DifferentVersionAsksAndNoDownloadsNothing)
{
    // Any other text counts as a new version, whether it is older, newer or only has a trailing
    // blank. Answering No returns 0, opens no download window and leaves the owner open.
    for (const char* served : {"3.4\n", "3.2\n", "3.3 \n"}) {
        SCOPED_TRACE(served);
        owner_.statusTexts.clear();
        Init(served);
        WindowDriver driver(Answer::No);
        EXPECT_EQ(checkUpdate(true), 0);
        EXPECT_EQ(driver.Result().question, kQuestion);
        EXPECT_EQ(driver.Result().questionTitle, QStringLiteral("Quibbit Updater"));
        EXPECT_FALSE(driver.Result().downloadWindow);
        EXPECT_EQ(owner_.statusTexts, (QStringList{kSearching, QString()}));
        EXPECT_EQ(isUptodate(), 0);
    }
    EXPECT_EQ(server_.Hits(kSetupPath), 0);
    EXPECT_TRUE(Names(home_.Path()).isEmpty());
    EXPECT_EQ(owner_.closeRequests, 0);
}

// Both the waited check and the background one download the setup exactly once, save it as
// Setup.exe in the program folder, start it and ask the owner to close once.
TEST_F(UpdaterTest, YesDownloadsAndStartsTheSetupAndClosesTheOwner)
{
    const qint64 setupSize = QFileInfo(site_.File(kSetupPath.mid(1))).size();
    // About a second of download, so the window's bar can be watched.
    ASSERT_TRUE(server_.SetFault(kSetupPath, QStringLiteral("drip:%1").arg(setupSize)));
    for (bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "waited for, on the window thread" : "on a thread of its own");
        // Clean up the previous pass: the earlier run closed the owner, so it is shown again and
        // its count reset.
        QFile::remove(home_.File(QStringLiteral("Setup.exe")));
        QFile::remove(home_.File(QStringLiteral("setup-run.txt")));
        owner_.closeRequests = 0;
        owner_.show();
        Init("3.4\n");
        WindowDriver driver(Answer::Yes);
        const int hitsBefore = server_.Hits(kSetupPath);
        if (wait)
            EXPECT_EQ(checkUpdate(true), 0);
        else
            EXPECT_EQ(checkUpdate(false), 0);
        // The close arrives through the event loop in both modes, so it is waited for rather than
        // checked at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return owner_.closeRequests == 1; }, 30000));
        EXPECT_EQ(driver.Result().question, kQuestion);
        EXPECT_EQ(server_.Hits(kSetupPath), hitsBefore + 1);
        EXPECT_EQ(home_.Read(QStringLiteral("Setup.exe")), site_.Read(kSetupPath.mid(1)));
        // The demo setup writes down the name and arguments it was started with.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QFile::exists(home_.File(QStringLiteral("setup-run.txt"))); }, 10000));
        EXPECT_EQ(home_.Read(QStringLiteral("setup-run.txt")), QByteArray("Setup.exe\n"));
        EXPECT_TRUE(
            owner_.statusTexts.contains(QStringLiteral("Downloading Zendrel, please wait...")));
        EXPECT_TRUE(driver.Result().downloadWindow);
        EXPECT_EQ(driver.Result().barMaximum, 10);
        // The bar cycles through 0 to 9: it shows activity, not progress.
        EXPECT_GE(driver.Result().barValues.size(), 3);
        for (int value : driver.Result().barValues)
            EXPECT_TRUE(value >= 0 && value <= 9) << value;
        EXPECT_TRUE(driver.Result().boxes.isEmpty());
        EXPECT_EQ(Names(home_.Path()),
                  (QStringList{QStringLiteral("Setup.exe"), QStringLiteral("setup-run.txt")}));
    }
}

// A "sha256=" second line is compared with the SHA-256 of the download, in any letter case. A
// mismatch gets a box, the file is removed and the owner stays open. A 5000-character first line
// does not stop the second line from being checked. A value that is not a full checksum is not
// applied, so that setup starts.
TEST_F(UpdaterTest, AChecksumOnTheSecondLineDecidesWhetherTheSetupStarts)
{
    const QByteArray served =
        QCryptographicHash::hash(site_.Read(kSetupPath.mid(1)), QCryptographicHash::Sha256).toHex();
    struct Case {
        const char* name;
        QByteArray versionFile;
        bool starts;
    } cases[] = {
        {"matching, in upper case", "3.4\r\nsha256=" + served.toUpper() + "\r\n", true},
        {"another file's", "3.4\nsha256=" + QByteArray(64, '0') + "\n", false},
        {"a long first line", QByteArray(5000, '4') + "\nsha256=" + QByteArray(64, '1'), false},
        {"not a checksum", "3.4\nsha256=123\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(home_.File(QStringLiteral("Setup.exe")));
        QFile::remove(home_.File(QStringLiteral("setup-run.txt")));
        owner_.closeRequests = 0;
        owner_.show();
        Init(c.versionFile);
        WindowDriver driver(Answer::Yes);
        EXPECT_EQ(checkUpdate(true), 0);
        if (c.starts) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return QFile::exists(home_.File(QStringLiteral("setup-run.txt"))); }, 10000));
            EXPECT_TRUE(driver.Result().boxes.isEmpty());
            // The owner's close is queued: it must not spill into the next case.
            EXPECT_TRUE(QTest::qWaitFor([&] { return owner_.closeRequests == 1; }, 5000));
        } else {
            // Gives queued events time to show a box or to close the owner, so their absence is
            // meaningful.
            QTest::qWait(300);
            EXPECT_EQ(driver.Result().boxes,
                      QStringList{QStringLiteral(
                          "Error while updating|The downloaded update does not match the checksum "
                          "the server gave for it, so it was not started.")});
            EXPECT_TRUE(Names(home_.Path()).isEmpty()) << "refused and removed";
            EXPECT_EQ(owner_.closeRequests, 0);
        }
    }
}

// A waited check against a base with no server returns -1, shows a box and sets three statuses. A
// background check returns 0 at once and reports the failure only in the status. isUptodate then
// gives -1 without a box.
TEST_F(UpdaterTest, ServerDownGivesMinusOneAndABoxOnlyWhenWaitedFor)
{
    Init("3.3\n", QStringLiteral("http://127.0.0.1:9"));
    {
        WindowDriver driver(Answer::No);
        EXPECT_EQ(checkUpdate(true), -1);
        EXPECT_EQ(driver.Result().boxes, QStringList{kCheckFailedBox});
        EXPECT_EQ(
            owner_.statusTexts,
            (QStringList{kSearching, QStringLiteral("Error connecting to server!"), QString()}));
    }
    owner_.statusTexts.clear();
    WindowDriver driver(Answer::No);
    EXPECT_EQ(checkUpdate(false), 0);
    ASSERT_TRUE(WaitForStatusCleared());
    EXPECT_EQ(owner_.statusTexts.value(1), QStringLiteral("Error connecting to server!"));
    EXPECT_TRUE(driver.Result().boxes.isEmpty());
    EXPECT_EQ(isUptodate(), -1);
    EXPECT_TRUE(driver.Result().boxes.isEmpty());
}

// A version file that never ends stops at the limit; the box says so and
// nothing of it stays in the program folder.
TEST_F(UpdaterTest, EndlessVersionFileIsStoppedWithItsOwnBox)
{
    Init("3.4\n");
    // "endless" keeps the version file coming. The box gives the 8 KiB limit, and no partial file
    // is left in home_.
    ASSERT_TRUE(server_.SetFault(kVersionPath, QStringLiteral("endless")));
    WindowDriver driver(Answer::No);
    EXPECT_EQ(checkUpdate(true), -1);
    EXPECT_EQ(driver.Result().boxes,
              QStringList{QStringLiteral(
                  "Error while updating|Checking for a new version failed: the server sent more "
                  "than a version file can be (over 8 KiB), so the download was stopped.")});
    EXPECT_TRUE(Names(home_.Path()).isEmpty()) << Names(home_.Path()).join(u' ').toStdString();
}

TEST_F(UpdaterTest, BackgroundCheckReturnsAtOnceAndRunsAlone)
{
    Init("3.3\n");
    // The version file answers 1.5 seconds late, so the first check is still running during the
    // calls below.
    ASSERT_TRUE(server_.SetFault(kVersionPath, QStringLiteral("delay:1500")));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(checkUpdate(false), 0);
    EXPECT_LT(timer.elapsed(), 1000);
    // A second check while the first runs is not started.
    EXPECT_EQ(checkUpdate(true), -1);
    // Neither the waited check refused just before nor this background one fetches anything: the
    // server sees exactly one request.
    EXPECT_EQ(checkUpdate(false), 0);
    ASSERT_TRUE(WaitForStatusCleared());
    EXPECT_EQ(server_.Hits(kVersionPath), 1);
    EXPECT_EQ(owner_.statusTexts.value(1),
              QStringLiteral("Your version of Zendrel is up to date!"));
}

TEST_F(UpdaterTest, PictureButtonsShowTheirStrips)
{
    Init("3.4\n");
    WindowDriver driver(Answer::No);
    EXPECT_EQ(checkUpdate(true), 0);
    // The picture holds the Yes button's strips stacked downwards, 73 by 21 pixels each, strip n
    // starting at y = 21 * n.
    const QImage picture(qEnvironmentVariable("ZENDREL_SOURCE_DIR") +
                         QStringLiteral("/resources/updater/102.png"));
    ASSERT_FALSE(picture.isNull());
    for (int strip = 0; strip < 3; ++strip) {
        SCOPED_TRACE(strip);
        const QImage expected =
            picture.copy(0, 21 * strip, 73, 21).convertToFormat(QImage::Format_RGB32);
        const QImage shown = driver.Result().yesStrips[strip];
        ASSERT_GE(shown.width(), 73);
        // Both images are converted to the same format, and only the left 73 columns are compared,
        // because the shown button may be wider.
        EXPECT_EQ(shown.copy(0, 0, 73, 21).convertToFormat(QImage::Format_RGB32), expected);
    }
}

TEST_F(UpdaterTest, NullAndEmptyArgumentsAreRefusedOrHarmless)
{
    // initUpdater accepts all-null arguments, but every later check fails with -1 and the
    // check-failed box.
    EXPECT_TRUE(initUpdater(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
    {
        WindowDriver driver(Answer::No);
        EXPECT_EQ(isUptodate(), -1);
        EXPECT_EQ(checkUpdate(true), -1);
        EXPECT_EQ(driver.Result().boxes, QStringList{kCheckFailedBox});
    }
    // The C line functions refuse null arguments, the empty name, ".." and a path leading out of
    // the program folder, and they create nothing.
    EXPECT_FALSE(readFromLine(nullptr, 1, "x"));
    EXPECT_FALSE(readFromLine("state.txt", 1, nullptr));
    EXPECT_FALSE(readFromLine("", 0, ""));
    EXPECT_EQ(writeAtLine(nullptr, "x", 1), 0);
    EXPECT_EQ(writeAtLine("state.txt", nullptr, 1), 0);
    EXPECT_EQ(writeAtLine("", "x", 1), 0);
    EXPECT_EQ(writeAtLine("..", "x", 1), 0);
    EXPECT_EQ(writeAtLine("../escape.txt", "x", 1), 0);
    EXPECT_TRUE(Names(home_.Path()).isEmpty());
    // The line functions work in the program folder.
    EXPECT_EQ(writeAtLine("state.txt", "", 2), 1);
    EXPECT_EQ(writeAtLine("state.txt", "on", 3), 1);
    EXPECT_EQ(home_.Read(QStringLiteral("state.txt")), QByteArray("\n\non\n"));
    EXPECT_TRUE(readFromLine("state.txt", 3, "on"));
    EXPECT_TRUE(readFromLine("state.txt", 2, ""));
    EXPECT_FALSE(readFromLine("state.txt", 4, ""));
}

// Outcomes that end the process run in a child.
TEST_F(UpdaterTest, EndingOutcomesEndTheProcess)
{
    // Each case below sets its own value, which the child process inherits.
    qunsetenv("ZENDREL_PERIODS");
    site_.Write(kVersionPath.mid(1), "3.4\n");
    struct Case {
        const char* name;
        QString fault; // on the setup
        const char* answer;
        const char* periods;
        int exitCode;
        QString box; // empty: none
        bool huge;   // a setup larger than one can be
    };
    const QString tooLargeBox = QStringLiteral(
        "Error while updating|Downloading the new version failed: the server sent more than a "
        "setup can be (over 4 GiB), so the download was stopped.");
    // Exit code 1 ends with a download-failed box, while Cancel during a stalled download exits
    // with 0 and shows no box. Each probe must ask the question, close its owner and end through
    // the updater without printing a result, all within 15 seconds.
    const Case cases[] = {
        {"setup missing", QStringLiteral("status:404"), "yes", "", 1, kDownloadFailedBox, false},
        {"setup stalls", QStringLiteral("stall:100"), "yes", "stall=400", 1, kDownloadFailedBox,
         false},
        {"Cancel while it downloads", QStringLiteral("stall:100"), "cancel", "", 0, QString(),
         false},
        {"setup too large", QString(), "yes", "", 1, tooLargeBox, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the faults set by earlier cases before this case sets its own.
        ASSERT_TRUE(server_.Clear());
        if (!c.fault.isEmpty()) {
            ASSERT_TRUE(server_.SetFault(kSetupPath, c.fault));
        }
        if (c.huge) {
            QFile sparse(site_.File(kSetupPath.mid(1)));
            ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
            // One byte over 4 GiB, the size the box names as the limit.
            ASSERT_TRUE(sparse.resize(qint64{4} * 1024 * 1024 * 1024 + 1));
        }
        qputenv("ZENDREL_PERIODS", c.periods);
        QElapsedTimer timer;
        timer.start();
        const auto r = testsupport::Run(testsupport::BuiltProgram(QStringLiteral("updater-probe")),
                                        {server_.BaseUrl(), QString::fromLatin1(c.answer)});
        EXPECT_LT(timer.elapsed(), 15000);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out.toStdString() << r.err.toStdString();
        const QString out = QString::fromLocal8Bit(r.out);
        EXPECT_TRUE(out.contains(QStringLiteral("question: ") + kQuestion)) << out.toStdString();
        EXPECT_EQ(out.contains(QStringLiteral("box: ")), !c.box.isEmpty()) << out.toStdString();
        if (!c.box.isEmpty()) {
            EXPECT_TRUE(out.contains(QStringLiteral("box: ") + c.box)) << out.toStdString();
        }
        // The owner window closes, and so writes its files, before the end.
        EXPECT_TRUE(out.contains(QStringLiteral("owner closed"))) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("result"))) << out.toStdString();
        EXPECT_TRUE(Names(home_.Path()).isEmpty()) << Names(home_.Path()).join(u' ').toStdString();
    }
}

// As nobody, the child cannot write to home_, a folder created by the test's user. The check fails
// before any question: checkUpdate returns -1 with the check-failed box, and the probe exits with
// 3.
TEST_F(UpdaterTest, UnwritableProgramFolderIsAFailedCheck)
{
    if (!testsupport::CanDropPrivileges())
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    site_.Write(kVersionPath.mid(1), "3.4\n");
    const auto r = testsupport::Run(QStringLiteral("setpriv"),
                                    testsupport::AsNobody()
                                        << testsupport::ProgramForNobody(testsupport::BuiltProgram(
                                               QStringLiteral("updater-probe")))
                                        << server_.BaseUrl() << QStringLiteral("yes"));
    const QString out = QString::fromLocal8Bit(r.out);
    EXPECT_EQ(r.exitCode, 3) << out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("result -1"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("box: ") + kCheckFailedBox)) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("question")));
    EXPECT_TRUE(Names(home_.Path()).isEmpty());
}

} // namespace
