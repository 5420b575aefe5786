// Windows programs (built with mingw-w64, 32 and 64-bit) started through the
// real Wine, in one Zendrel prefix kept in the build tree: made once per
// build (half a minute), then reused by every run.
#include "TestSupport.h"
#include "platform/ExecutableKind.h"
#include "platform/FileStart.h"
#include "platform/Wine.h"
#include "platform/WinePrefix.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

namespace {

using testsupport::TempFolder;

// Bounds how long WaitForFile waits for a program started through Wine to write its output.
constexpr int kRunTimeoutMs = 60000;

// Polls every 20 ms until the file exists and then returns its contents; nullopt means it never
// appeared within kRunTimeoutMs.
std::optional<QByteArray> WaitForFile(const QString& path)
{
    QDeadlineTimer deadline(kRunTimeoutMs);
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(path))
            return testsupport::ReadFile(path);
        QThread::msleep(20);
    }
    return std::nullopt;
}

class RealWineTest : public ::testing::Test {
protected:
    // Runs once before the suite's tests, so these environment changes hold for every test that
    // follows.
    static void SetUpTestSuite()
    {
        // Wine keeps caches under $HOME: a folder of the run's own.
        home_ = new TempFolder;
        qputenv("HOME", QFile::encodeName(home_->Path()));
        // ZENDREL_HOME points into the build tree, so the Wine prefix under it survives between
        // runs and is built only once.
        qputenv("ZENDREL_HOME", ZENDREL_TEST_WINE_HOME);
        // With this variable removed, FindWine has to locate Wine by itself.
        qunsetenv(platform::kWineVariable);
        // Without a UTF-8 locale Wine cannot open "Ωμέγα": Zendrel gives it one.
        qputenv("LC_ALL", "C");
        QDir().mkpath(QStringLiteral(ZENDREL_TEST_WINE_HOME));
    }
    static void TearDownTestSuite()
    {
        delete home_;
        home_ = nullptr;
    }
    // Each test is skipped rather than failed when no Wine is found.
    void SetUp() override
    {
        if (!platform::FindWine())
            GTEST_SKIP() << "no wine on PATH: install wine and wine32:i386 (scripts/test does)";
    }
    static QString Program(const char* built) { return QString::fromUtf8(built); }

    // Static because the suite-level setup and teardown are static; it holds the temporary HOME
    // for the whole suite.
    static TempFolder* home_;
};

TempFolder* RealWineTest::home_ = nullptr;

TEST_F(RealWineTest, ThePrefixIsMadeOnceAndThenReady)
{
    const std::optional<platform::WineTools> tools = platform::FindWine();
    ASSERT_TRUE(tools.has_value());
    EXPECT_FALSE(tools->wineserver.isEmpty());
    EXPECT_TRUE(platform::WineRunsMachine(tools->wine, platform::kMachineI386));
    EXPECT_TRUE(platform::WineRunsMachine(tools->wine, platform::kMachineAmd64));
    const platform::WinePrefix prefix = platform::WinePrefix::ForProgram();
    EXPECT_EQ(prefix.Folder(), QStringLiteral(ZENDREL_TEST_WINE_HOME "/wine"));
    QElapsedTimer timer;
    timer.start();
    // The first call may have to create the prefix; 0 means it is ready.
    ASSERT_EQ(prefix.EnsureReady(*tools), 0);
    const qint64 first = timer.restart();
    EXPECT_TRUE(prefix.IsReady());
    // A second call on a ready prefix must finish within a second, showing it reuses the prefix
    // instead of rebuilding it.
    EXPECT_EQ(prefix.EnsureReady(*tools), 0);
    EXPECT_LT(timer.elapsed(), 1000);
    std::printf("prefix ready after %lld ms (0 when kept from an earlier run)\n",
                static_cast<long long>(first));
    // Wine's drive Z: is the root, as the installers' /DIR= relies on.
    EXPECT_EQ(QFileInfo(prefix.Folder() + QStringLiteral("/dosdevices/z:")).symLinkTarget(),
              QStringLiteral("/"));
}

TEST_F(RealWineTest, WindowsProgramsRunWithTheirArgumentsAndFolder)
{
    struct Case {
        const char* name;
        const char* built;
        std::uint16_t machine;
    } cases[] = {
        {"32-bit", ZENDREL_ARGDUMP32, platform::kMachineI386},
        {"64-bit", ZENDREL_ARGDUMP64, platform::kMachineAmd64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty path means this build has no program for that machine.
        if (QString::fromUtf8(c.built).isEmpty())
            GTEST_SKIP() << "no mingw-w64 compiler for " << c.name
                         << " programs: install mingw-w64 (scripts/test does)";
        // The copied program's header must name the expected machine, so each case really runs 32-
        // or 64-bit code.
        EXPECT_EQ(platform::ExamineExecutable(Program(c.built)).machine, c.machine);
        TempFolder dir;
        // Windows names cannot hold '"': the folder has none, the title does.
        const QString folder = dir.File(QStringLiteral("Quibbits 100% Ωμέγα"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString exe = folder + QStringLiteral("/ZNSetup.exe");
        ASSERT_TRUE(QFile::copy(Program(c.built), exe));
        // Wine's drive Z: is the root, so the Unix folder becomes Z: followed by the path with
        // backslashes.
        QString windowsFolder = folder;
        windowsFolder.replace(u'/', u'\\');
        windowsFolder.prepend(QStringLiteral("Z:"));
        // A quoted name, a space and %PATH% check that each argument arrives as one, unsplit and
        // unexpanded.
        const QStringList arguments{QStringLiteral("/VERYSILENT"),
                                    QStringLiteral("/DIR=") + windowsFolder +
                                        QStringLiteral("\\Chess \"Quibbit\" Arena"),
                                    QStringLiteral("two words"), QStringLiteral("%PATH%")};
        QElapsedTimer timer;
        timer.start();
        const platform::StartResult started =
            platform::StartDetached({exe, arguments, QString(), true});
        ASSERT_TRUE(started.ok()) << started.error;
        const std::optional<QByteArray> written =
            WaitForFile(folder + QStringLiteral("/argdump.txt"));
        ASSERT_TRUE(written.has_value());
        std::printf("%s program ran through Wine in %lld ms\n", c.name,
                    static_cast<long long>(timer.elapsed()));
        // The program writes one line per item: first its folder in Windows form, then each
        // argument exactly as given.
        EXPECT_EQ(QString::fromUtf8(*written).split(u'\n', Qt::SkipEmptyParts),
                  QStringList{windowsFolder} + arguments);
    }
}

} // namespace
