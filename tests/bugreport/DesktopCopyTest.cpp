/*
 * Checks CopyToDesktop and DesktopFolder against real temporary folders. CopyToDesktop is expected
 * to copy a source file into a folder under the first free numbered name and return that number.
 * It must leave the source in place, and on any failure it must return 0 without writing anything.
 * One test runs this same test binary again as an unprivileged user through setpriv. The folder
 * and source reach the DesktopCopyChild test through an environment variable, and that test prints
 * its result for the parent to read. DesktopFolder is checked against a fake home, with and
 * without a user-dirs.dirs file.
 */
#include "bugreport/DesktopCopy.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <gtest/gtest.h>

using namespace bugreport;
using testsupport::TempFolder;

namespace {

// Set in the child this test runs as an unprivileged user: "folder|source".
constexpr char kChildVariable[] = "ZENDREL_DESKTOP_COPY_CHILD";

// gtest builds a new fixture for each test, so every test starts with its own source folder
// holding screenshot.png and its own empty desktop folder.
class DesktopCopyTest : public testing::Test {
protected:
    void SetUp() override { source_.Write(QStringLiteral("screenshot.png"), kPicture); }
    QString Source() const { return source_.File(QStringLiteral("screenshot.png")); }

    static inline const QByteArray kPicture = QByteArray("\x89PNG picture bytes", 18);
    TempFolder source_;
    TempFolder desktop_;
};

TEST_F(DesktopCopyTest, TakesTheFirstFreeNumberAndNeverOverwrites)
{
    // The older file at number 2 forces the second copy past 2 to 3, and reading it back
    // afterwards shows it was not replaced.
    desktop_.Write(QStringLiteral("screenshot2.png"), "older report");
    EXPECT_EQ(CopyToDesktop(Source(), desktop_.Path()), 1);
    EXPECT_EQ(CopyToDesktop(Source(), desktop_.Path()), 3);
    EXPECT_EQ(desktop_.Read(QStringLiteral("screenshot1.png")), kPicture);
    EXPECT_EQ(desktop_.Read(QStringLiteral("screenshot2.png")), QByteArray("older report"));
    EXPECT_EQ(desktop_.Read(QStringLiteral("screenshot3.png")), kPicture);
    EXPECT_TRUE(QFile::exists(Source())) << "the source stays for another try";
}

TEST_F(DesktopCopyTest, LinkInTheWayIsNotFollowed)
{
    const QString elsewhere = source_.File(QStringLiteral("victim"));
    // The link named screenshot1.png points at a path that does not exist yet. The copy must count
    // the name as taken and use 2, and the missing target shows nothing was written through the
    // link.
    ASSERT_TRUE(QFile::link(elsewhere, desktop_.File(QStringLiteral("screenshot1.png"))));
    EXPECT_EQ(CopyToDesktop(Source(), desktop_.Path()), 2);
    EXPECT_FALSE(QFile::exists(elsewhere));
}

TEST_F(DesktopCopyTest, FailuresGiveZero)
{
    const struct {
        const char* what;
        QString source;
        QString folder;
    } cases[] = {
        {"no source", source_.File(QStringLiteral("absent.png")), desktop_.Path()},
        {"no folder", Source(), QString()},
        {"folder is a file", Source(), Source()},
        {"folder missing", Source(), desktop_.File(QStringLiteral("gone/deeper"))},
    };
    // SCOPED_TRACE tags any failure with the case name, since all four cases share one
    // expectation.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CopyToDesktop(c.source, c.folder), 0);
    }
    // The empty desktop folder shows that none of the failing cases left a partial file behind.
    EXPECT_TRUE(QDir(desktop_.Path()).isEmpty());
}

TEST_F(DesktopCopyTest, UnwritableFolderAsUnprivilegedUser)
{
    if (!testsupport::CanDropPrivileges())
        GTEST_SKIP() << "needs root and setpriv";
    // The desktop belongs to root and is not writable by others.
    ASSERT_TRUE(QFile::setPermissions(
        desktop_.Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                             QFileDevice::ReadOther | QFileDevice::ExeOther));
    // The folder and source travel to the child through the environment, joined by '|' in the
    // order the child test splits them.
    qputenv(kChildVariable, (desktop_.Path() + QLatin1Char('|') + Source()).toLocal8Bit());
    // /proc/self/exe resolves to this test binary, so the child is this same program, limited by
    // the filter to the DesktopCopyChild test and started through setpriv with AsNobody's
    // arguments.
    const testsupport::RunResult result = testsupport::Run(
        QStringLiteral("setpriv"),
        testsupport::AsNobody() +
            QStringList{testsupport::ProgramForNobody(
                            QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()),
                        QStringLiteral("--gtest_filter=DesktopCopyChild.*")});
    // Unset right away so that DesktopCopyChild, which this parent process also runs, skips here
    // instead of copying with root rights.
    qunsetenv(kChildVariable);
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    // The child must print a result of 0, because it lacks write permission on the root-owned
    // folder, and the folder must stay empty.
    EXPECT_TRUE(result.out.contains("copied as 0")) << result.out.constData();
    EXPECT_TRUE(QDir(desktop_.Path()).isEmpty());
}

// Runs only inside the unprivileged child started above.
TEST(DesktopCopyChild, Copy)
{
    // An unset or empty variable means an ordinary run rather than the child started by the test
    // above.
    const QString spec = qEnvironmentVariable(kChildVariable);
    if (spec.isEmpty())
        GTEST_SKIP() << "only in the child process";
    const QStringList parts = spec.split(QLatin1Char('|'));
    ASSERT_EQ(parts.size(), 2);
    // parts[0] is the folder and parts[1] the source; the line goes to stdout, where the parent
    // looks for "copied as 0".
    std::printf("copied as %d\n", CopyToDesktop(parts[1], parts[0]));
}

TEST(DesktopFolderTest, FromUserDirsElseDesktopInHome)
{
    const bool haveTool = !QStandardPaths::findExecutable(QStringLiteral("xdg-user-dir")).isEmpty();
    const struct {
        const char* what;
        QByteArray userDirs; // $HOME/.config/user-dirs.dirs; none when empty
        QString expected;    // under $HOME
        bool needsTool;
    } cases[] = {
        {"no user dirs", {}, QStringLiteral("Desktop"), false},
        {"user dirs name one", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
         QStringLiteral("Schreibtisch"), true},
        {"user dirs name the home", "XDG_DESKTOP_DIR=\"$HOME/\"\n", QStringLiteral("Desktop"),
         false},
    };
    // HOME and XDG_CONFIG_HOME are saved, and XDG_CONFIG_HOME is removed so the user-dirs file is
    // looked up under the fake home's .config.
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the case that names its own folder needs the xdg-user-dir tool, so it is skipped
        // where the tool is missing.
        if (c.needsTool && !haveTool)
            continue;
        TempFolder home;
        if (!c.userDirs.isEmpty()) {
            ASSERT_TRUE(QDir(home.Path()).mkpath(QStringLiteral(".config")));
            home.Write(QStringLiteral(".config/user-dirs.dirs"), c.userDirs);
        }
        qputenv("HOME", home.Path().toLocal8Bit());
        const QString expected = home.File(c.expected);
        // cleanPath lets a trailing slash in the result still compare equal, and the following
        // check requires the folder to exist after the call.
        EXPECT_EQ(QDir::cleanPath(DesktopFolder()), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir()) << "created";
    }
    qputenv("HOME", savedHome);
    // XDG_CONFIG_HOME is restored only if it held a non-empty value before.
    if (!savedConfig.isEmpty())
        qputenv("XDG_CONFIG_HOME", savedConfig);
}

} // namespace
