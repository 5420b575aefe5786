/*
 * Tests for the platform file helpers: replacing a whole file atomically, temporary sibling files
 * and their cleanup, removing files, choosing the program folder, copying shipped files on first
 * start, and bounded reads. Atomic writes are checked for exact bytes, symlink handling, kept
 * permissions, the umask, injected write faults and concurrent writers. Folder choice and
 * shipped-file copying run a helper program in a child under /usr/bin/env, so each case controls
 * its environment. Each fixture owns a TempFolder, and AtomicFileTest clears any injected write
 * fault in TearDown so one test's fault cannot make later tests fail.
 */
#include "TestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/BoundedRead.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::TempFolder;

// Lists hidden entries too, but not . and .., so a leftover temporary file (their names start with
// a dot) shows up in every comparison against the expected listing.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Returns the permission bits, including setuid, setgid and sticky, or 0 when stat fails, so a
// missing file never matches any of the nonzero modes the tests expect.
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

class AtomicFileTest : public ::testing::Test {
protected:
    TempFolder dir;
    // Members are initialised in declaration order, so dir exists before path asks it for a file
    // name; swapping these two lines would call File on an unconstructed folder.
    QString path = dir.File(QStringLiteral("gnames.txt"));
    // Without this reset, the ENOSPC injected by one test would make every later write in the
    // process fail.
    void TearDown() override { platform::SetWriteFaultForTesting(0); }
};

TEST_F(AtomicFileTest, WritesTheBytesExactly)
{
    // The explicit length 9 keeps the embedded NUL and the 0xff byte, which a plain C-string
    // constructor would stop at. The cases also cover CR/LF and '#', an empty payload, and 300000
    // bytes.
    const QByteArray contents[] = {QByteArray("a#b#\r\n"), QByteArray("with\0nul\xff", 9),
                                   QByteArray(), QByteArray(300000, 'z')};
    for (const QByteArray& bytes : contents) {
        SCOPED_TRACE(bytes.size());
        // Starts at -1 so the check below proves the call wrote 0 on success rather than leaving
        // it untouched.
        int err = -1;
        ASSERT_TRUE(platform::WriteFileAtomically(path, bytes, &err));
        EXPECT_EQ(err, 0);
        EXPECT_EQ(dir.Read(QStringLiteral("gnames.txt")), bytes);
        // Only the target remains after each write, so no temporary sibling is left behind.
        EXPECT_EQ(FolderEntries(dir.Path()), QStringList{QStringLiteral("gnames.txt")});
    }
}

TEST_F(AtomicFileTest, ALinkIsFollowedOnlyWhenAskedOtherwiseReplaced)
{
    QDir(dir.Path()).mkdir(QStringLiteral("real"));
    const QString real = dir.File(QStringLiteral("real/gnames.txt"));
    // With Follow, the link survives and the write lands in the file it points to. With Replace,
    // the link itself becomes a regular file and the pointed-to file keeps "old".
    for (const auto atLink : {platform::LinkAtPath::Follow, platform::LinkAtPath::Replace}) {
        const bool follow = atLink == platform::LinkAtPath::Follow;
        SCOPED_TRACE(follow ? "follow" : "replace");
        testsupport::WriteFile(real, "old");
        // The previous round leaves a link or a regular file at path, and QFile::link will not
        // overwrite an existing entry, so it is removed first.
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(real, path));
        ASSERT_TRUE(platform::WriteFileAtomically(path, "new", nullptr, atLink));
        EXPECT_EQ(QFileInfo(path).isSymLink(), follow);
        EXPECT_EQ(testsupport::ReadFile(real), QByteArray(follow ? "new" : "old"));
        // In both modes, reading through path gives the new bytes.
        EXPECT_EQ(testsupport::ReadFile(path), QByteArray("new"));
    }
}

TEST_F(AtomicFileTest, KeepsThePermissionsOfTheOldFile)
{
    // 0444 is included: a read-only old file must still be replaced, and the new file keeps the
    // read-only mode. 0444 comes last, so no later round has to overwrite a read-only file.
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664), mode_t(0755), mode_t(0444)}) {
        SCOPED_TRACE(mode);
        dir.Write(QStringLiteral("gnames.txt"), "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        ASSERT_TRUE(platform::WriteFileAtomically(path, "new"));
        EXPECT_EQ(ModeOf(path), mode);
        EXPECT_EQ(dir.Read(QStringLiteral("gnames.txt")), QByteArray("new"));
    }
}

TEST_F(AtomicFileTest, NewFileFollowsTheUmask)
{
    // The expected 0640 is 0666 with the 027 bits cleared. The umask is restored before any
    // assertion, so a failing ASSERT cannot leave it changed for the rest of the process.
    const mode_t old = ::umask(027);
    const bool ok = platform::WriteFileAtomically(path, "x");
    ::umask(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ModeOf(path), mode_t(0640));
}

TEST_F(AtomicFileTest, InjectedFullDiskKeepsTheOldFileAndLeavesNoTemporary)
{
    dir.Write(QStringLiteral("gnames.txt"), "old contents\r\n");
    // From here every atomic write fails with ENOSPC until TearDown clears the fault.
    platform::SetWriteFaultForTesting(ENOSPC);
    int err = 0;
    EXPECT_FALSE(platform::WriteFileAtomically(path, "new", &err));
    EXPECT_EQ(err, ENOSPC);
    // A target that did not exist also fails. The listing below shows that neither it nor a
    // temporary was left behind.
    EXPECT_FALSE(platform::WriteFileAtomically(dir.File(QStringLiteral("fresh.txt")), "new"));
    EXPECT_EQ(dir.Read(QStringLiteral("gnames.txt")), QByteArray("old contents\r\n"));
    EXPECT_EQ(FolderEntries(dir.Path()), QStringList{QStringLiteral("gnames.txt")});
}

TEST_F(AtomicFileTest, MissingFolderFails)
{
    int err = 0;
    EXPECT_FALSE(
        platform::WriteFileAtomically(dir.File(QStringLiteral("gone/gnames.txt")), "x", &err));
    // ENOENT comes from the missing folder, and the empty listing shows nothing was created in its
    // parent.
    EXPECT_EQ(err, ENOENT);
    EXPECT_TRUE(FolderEntries(dir.Path()).isEmpty());
}

TEST_F(AtomicFileTest, ConcurrentWritersNeverMixTheirContents)
{
    constexpr int kThreads = 6;
    constexpr int kWrites = 40;
    std::vector<QByteArray> contents;
    for (int t = 0; t < kThreads; ++t)
        contents.push_back(QByteArray(4096 * (t + 1), static_cast<char>('a' + t)));
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value and each thread updates only its own failures slot, so no counter
        // is shared between threads.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kWrites; ++i) {
                if (!platform::WriteFileAtomically(path, contents[t]))
                    ++failures[t];
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "writer " << t;
    const QByteArray result = dir.Read(QStringLiteral("gnames.txt"));
    // The final file must equal exactly one writer's whole payload.
    EXPECT_NE(std::find(contents.begin(), contents.end(), result), contents.end());
    EXPECT_EQ(FolderEntries(dir.Path()), QStringList{QStringLiteral("gnames.txt")});
}

// Temporary siblings: names no other process can foresee, made only where
// nothing is, and gone again unless they replaced their target.
TEST(TemporarySiblingTest, UnpredictableExclusiveAndRemovedUnlessItReplaced)
{
    TempFolder dir;
    const QByteArray target = QFile::encodeName(dir.File(QStringLiteral("gnames.txt")));
    // Held in an optional so it can be destroyed midway through the test while second stays alive.
    std::optional<platform::TemporarySibling> first(std::in_place, target, ".part-");
    platform::TemporarySibling second(target, ".part-");
    ASSERT_TRUE(first->IsOpen() && second.IsOpen());
    // Expected name: a dot, the target's file name, the given suffix, this process's id, then 16
    // hex digits.
    const QRegularExpression name(
        QStringLiteral("^\\.gnames\\.txt\\.part-%1-[0-9a-f]{16}$").arg(::getpid()));
    for (const QByteArray& path : {first->Path(), second.Path()}) {
        EXPECT_TRUE(name.match(QFileInfo(QFile::decodeName(path)).fileName()).hasMatch())
            << path.toStdString();
    }
    // Two siblings of the same target must get different names.
    EXPECT_NE(first->Path(), second.Path());
    // Destroying a sibling that never replaced its target deletes its file, so only second's file
    // remains.
    first.reset();
    EXPECT_EQ(FolderEntries(dir.Path()),
              QStringList{QFileInfo(QFile::decodeName(second.Path())).fileName()});

    ASSERT_EQ(::write(second.Fd(), "new", 3), 3);
    // ReplaceTarget returns an errno-style code: 0 here, ENOENT in the close test. It moves the
    // temporary onto the target, leaving only gnames.txt.
    EXPECT_EQ(second.ReplaceTarget(target), 0);
    EXPECT_EQ(dir.Read(QStringLiteral("gnames.txt")), QByteArray("new"));
    EXPECT_EQ(FolderEntries(dir.Path()), QStringList{QStringLiteral("gnames.txt")});
}

// What a start removes from the program folder: Zendrel's temporary files
// that nobody holds, and the part of a resumable download without its note.
// What a running transfer holds, what is not Zendrel's and what is not a
// plain file stay.
TEST(TemporarySiblingTest, StartRemovesOnlyStaleTemporaryFiles)
{
    TempFolder dir;
    TempFolder elsewhere;
    elsewhere.Write(QStringLiteral("victim"), "precious");
    // These match a temporary-name pattern but belong to no sibling this process still holds;
    // ".ZNSetup.exe.partial" has no "-note" companion.
    const QStringList stale{
        QStringLiteral(".gnames.txt.part-99999-0123456789abcdef"),
        QStringLiteral(".gnames.txt.download.part-4242-17"),
        QStringLiteral(".version.txt.check-4242-0"),
        QStringLiteral(".Zendrel.ini.tmp-1-9f"),
        QStringLiteral(".ZNSetup.exe.partial"),
    };
    // Kept: the target itself, names without a leading dot, a name missing the trailing number,
    // and a ".partial" that has its "-note" beside it.
    const QStringList kept{
        QStringLiteral("gnames.txt"),
        QStringLiteral("notes.part-1-2"),
        QStringLiteral(".my-notes"),
        QStringLiteral(".Setup.exe.partial"),
        QStringLiteral(".Setup.exe.partial-note"),
        QStringLiteral(".gnames.txt.part-1"),
    };
    for (const QString& name : stale + kept)
        dir.Write(name, "x");
    // A symlink whose name matches the pattern must stay, and the file it points to in another
    // folder must stay intact (checked at the end).
    ASSERT_TRUE(QFile::link(elsewhere.File(QStringLiteral("victim")),
                            dir.File(QStringLiteral(".link.part-1-ab"))));
    // A folder with a matching name is not a plain file, so it stays.
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral(".folder.part-1-ab")));
    // A transfer of this process still running.
    platform::TemporarySibling running(QFile::encodeName(dir.File(QStringLiteral("ZNSetup.exe"))),
                                       ".part-");
    ASSERT_TRUE(running.IsOpen());

    // The return value counts the entries removed: exactly the five stale names.
    EXPECT_EQ(platform::RemoveStaleTemporaryFiles(dir.Path()), stale.size());
    QStringList left = kept;
    left << QStringLiteral(".link.part-1-ab") << QStringLiteral(".folder.part-1-ab")
         << QFileInfo(QFile::decodeName(running.Path())).fileName();
    left.sort();
    QStringList found = FolderEntries(dir.Path());
    found.sort();
    EXPECT_EQ(found, left);
    EXPECT_EQ(elsewhere.Read(QStringLiteral("victim")), QByteArray("precious"));
    // A second sweep finds nothing left to remove.
    EXPECT_EQ(platform::RemoveStaleTemporaryFiles(dir.Path()), 0);
}

// A close with transfers still running removes their files at once; the
// transfer then cannot put its file in place.
TEST(TemporarySiblingTest, CloseRemovesTheFilesOfRunningTransfers)
{
    TempFolder dir;
    const QByteArray target = QFile::encodeName(dir.File(QStringLiteral("gnames.txt")));
    platform::TemporarySibling running(target, ".part-");
    ASSERT_TRUE(running.IsOpen());
    // Deletes the files of siblings still open in this process.
    platform::RemoveOwnTemporaryFiles();
    EXPECT_TRUE(FolderEntries(dir.Path()).isEmpty());
    // Once its file is gone the sibling cannot put anything in place: it reports ENOENT and
    // creates no target.
    EXPECT_EQ(running.ReplaceTarget(target), ENOENT);
    EXPECT_TRUE(FolderEntries(dir.Path()).isEmpty());
}

TEST_F(AtomicFileTest, RemoveFileIfExists)
{
    dir.Write(QStringLiteral("gnames.txt"), "x");
    int err = -1;
    EXPECT_TRUE(platform::RemoveFileIfExists(path, &err));
    EXPECT_EQ(err, 0);
    EXPECT_FALSE(QFile::exists(path));

    // A file already removed and a path under a missing folder both count as success, with err set
    // to 0.
    for (const QString& gone : {path, dir.File(QStringLiteral("no/such/file"))}) {
        SCOPED_TRACE(gone.toStdString());
        err = -1;
        EXPECT_TRUE(platform::RemoveFileIfExists(gone, &err));
        EXPECT_EQ(err, 0);
    }

    ASSERT_TRUE(QDir().mkdir(dir.File(QStringLiteral("folder"))));
    err = 0;
    // A folder is not removed: the call fails, sets a nonzero err and leaves the folder in place.
    EXPECT_FALSE(platform::RemoveFileIfExists(dir.File(QStringLiteral("folder")), &err));
    EXPECT_NE(err, 0);
    EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("folder"))).isDir());
}

// The program folder is decided once per process, so each case runs the
// helper program in a fresh child with its own environment.
class ProgramFolderTest : public ::testing::Test {
protected:
    TempFolder dir;

    // canonicalFilePath resolves links and "..", and gives an empty string for a path that does
    // not exist.
    static QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

    // A copy of the helper program in `folder`, optionally with the portable marker.
    QString CopyHelperTo(const QString& folder, bool withMarker) const
    {
        // EXPECT rather than ASSERT: gtest's ASSERT macros can only be used in functions returning
        // void.
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString copy = folder + QStringLiteral("/zendrel-fileop");
        EXPECT_TRUE(QFile::copy(testsupport::BuiltProgram(QStringLiteral("zendrel-fileop")), copy));
        // The marker is an empty file; only its presence beside the copy matters.
        if (withMarker)
            testsupport::WriteFile(
                folder + QLatin1Char('/') + QLatin1String(platform::kPortableMarker), "");
        return copy;
    }

    // Runs `program folder` under env: "-u NAME" unsets, "NAME=value" sets.
    static QString FolderPrintedBy(const QString& program, const QStringList& env)
    {
        // Both variables are unset first, so the caller's own environment cannot steer the child.
        // Assignments passed in env can still set either of them again.
        QStringList args = {QStringLiteral("-u"), QStringLiteral("ZENDREL_HOME"),
                            QStringLiteral("-u"), QStringLiteral("XDG_DATA_HOME")};
        args << env << program << QStringLiteral("folder");
        // The helper's "folder" command prints the chosen folder on stdout; trimmed drops the
        // trailing newline.
        const auto r = testsupport::Run(QStringLiteral("/usr/bin/env"), args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QString::fromLocal8Bit(r.out).trimmed();
    }
};

TEST_F(ProgramFolderTest, ZendrelHomeComesFirst)
{
    const QString portable = CopyHelperTo(dir.File(QStringLiteral("portable")), true);
    const QString home = dir.File(QStringLiteral("my home"));
    struct Case {
        QString set;
        QString expected;
    };
    // ZENDREL_HOME wins even though the copy carries the portable marker and XDG_DATA_HOME is set.
    // A trailing slash or "/sub/../" must print the same plain path, space included.
    const Case cases[] = {
        {home, home},
        {home + QStringLiteral("/"), home},
        {home + QStringLiteral("/sub/../"), home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        EXPECT_EQ(FolderPrintedBy(portable, {QStringLiteral("ZENDREL_HOME=") + c.set,
                                             QStringLiteral("XDG_DATA_HOME=") +
                                                 dir.File(QStringLiteral("xdg"))}),
                  c.expected);
    }
}

TEST_F(ProgramFolderTest, PortableMarkerBesideTheExecutable)
{
    const QString folder = dir.File(QStringLiteral("portable copy"));
    const QString portable = CopyHelperTo(folder, true);
    // The portable marker wins over XDG_DATA_HOME. The result is compared in canonical form, and
    // the XDG folder must not be created.
    EXPECT_EQ(FolderPrintedBy(portable,
                              {QStringLiteral("XDG_DATA_HOME=") + dir.File(QStringLiteral("xdg"))}),
              Canonical(folder));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("xdg"))));
}

TEST_F(ProgramFolderTest, DataHomeWithoutMarkerIsCreated)
{
    const QString plain = CopyHelperTo(dir.File(QStringLiteral("plain")), false);
    const QString xdg = dir.File(QStringLiteral("xdg data"));
    // Without a marker, the folder is the program's subfolder of XDG_DATA_HOME, and it is created.
    EXPECT_EQ(FolderPrintedBy(plain, {QStringLiteral("XDG_DATA_HOME=") + xdg}),
              xdg + QStringLiteral("/zendrel"));
    EXPECT_TRUE(QFileInfo(xdg + QStringLiteral("/zendrel")).isDir());
}

TEST_F(ProgramFolderTest, HomeLocalShareWhenDataHomeIsUnsetOrRelative)
{
    const QString plain = CopyHelperTo(dir.File(QStringLiteral("plain")), false);
    const QString home = dir.File(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    // XDG_DATA_HOME unset and a relative XDG_DATA_HOME both fall back to HOME/.local/share. The
    // relative value is ignored.
    for (const QStringList& extra :
         {QStringList{}, QStringList{QStringLiteral("XDG_DATA_HOME=relative/data")}}) {
        SCOPED_TRACE(extra.join(u' ').toStdString());
        EXPECT_EQ(FolderPrintedBy(plain, QStringList{QStringLiteral("HOME=") + home} << extra),
                  home + QStringLiteral("/.local/share/zendrel"));
        EXPECT_TRUE(QFileInfo(home + QStringLiteral("/.local/share/zendrel")).isDir());
    }
}

// An installed tree: <prefix>/bin holds the program, <prefix>/share/zendrel
// the shipped files. The helper stands in for the installed program.
class ShippedFileTest : public ProgramFolderTest {
protected:
    // The base class's dir is constructed before these derived-class initialisers run, so they may
    // use it.
    QString prefix = dir.File(QStringLiteral("prefix"));
    // The helper is copied into prefix/bin at construction, before SetUp runs.
    QString program = CopyHelperTo(prefix + QStringLiteral("/bin"), false);
    QString shipped = prefix + QStringLiteral("/share/zendrel");
    QString home = dir.File(QStringLiteral("home"));
    QString data = home + QStringLiteral("/.local/share/zendrel");

    void SetUp() override
    {
        // Creates home and the shipped folder; the data folder is left for the helper to create.
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_TRUE(QDir().mkpath(shipped));
    }

    // Runs the helper's "provide" command with a clean environment and HOME set. It prints
    // "copied" or "kept", which the tests compare.
    QString Provide(const QString& name) const
    {
        QStringList args = {QStringLiteral("-u"),           QStringLiteral("ZENDREL_HOME"),
                            QStringLiteral("-u"),           QStringLiteral("XDG_DATA_HOME"),
                            QStringLiteral("HOME=") + home, program,
                            QStringLiteral("provide"),      name};
        const auto r = testsupport::Run(QStringLiteral("/usr/bin/env"), args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QString::fromLocal8Bit(r.out).trimmed();
    }
};

TEST_F(ShippedFileTest, FirstStartCopiesTheShippedListIntoTheDataFolder)
{
    const QByteArray list =
        "Pool#Boardroom#Pool Quibbit - Boardroom#Pool.exe#PoolSetup#0x1#1/9/2024#\n";
    testsupport::WriteFile(shipped + QStringLiteral("/gnames.txt"), list);
    // Installed files may be read-only; the copy must still take downloads.
    ASSERT_EQ(::chmod(QFile::encodeName(shipped + QStringLiteral("/gnames.txt")).constData(), 0444),
              0);
    // Making the source 0444 first shows the copy is made even from a read-only installed file.
    EXPECT_EQ(Provide(QStringLiteral("gnames.txt")), QStringLiteral("copied"));
    EXPECT_EQ(testsupport::ReadFile(data + QStringLiteral("/gnames.txt")), list);
    // The shipped file stays where it is; the copy is the user's own.
    EXPECT_EQ(testsupport::ReadFile(shipped + QStringLiteral("/gnames.txt")), list);
    // The copy must carry the owner-write bit even though its source is 0444.
    EXPECT_NE(ModeOf(data + QStringLiteral("/gnames.txt")) & 0200, 0u);
}

TEST_F(ShippedFileTest, AListAlreadyThereIsNeverReplaced)
{
    testsupport::WriteFile(shipped + QStringLiteral("/gnames.txt"), "shipped\n");
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"a downloaded list", [](const QString& p) { testsupport::WriteFile(p, "downloaded\n"); }},
        {"an empty list", [](const QString& p) { testsupport::WriteFile(p, ""); }},
        {"a dangling link",
         [this](const QString& p) { QFile::link(dir.File(QStringLiteral("gone")), p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = data + QStringLiteral("/gnames.txt");
        // The data folder is rebuilt for each case, so one case's file cannot affect the next.
        QDir(data).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data));
        c.make(target);
        const QFileInfo before(target);
        // A dangling link cannot be read, so its bytes are not recorded; the check below only asks
        // that it is still a link.
        const QByteArray bytes = before.isSymLink() ? QByteArray() : testsupport::ReadFile(target);
        EXPECT_EQ(Provide(QStringLiteral("gnames.txt")), QStringLiteral("kept"));
        EXPECT_EQ(QFileInfo(target).isSymLink(), before.isSymLink());
        if (!before.isSymLink()) {
            EXPECT_EQ(testsupport::ReadFile(target), bytes);
        }
    }
}

TEST_F(ShippedFileTest, NothingShippedLeavesTheFolderEmpty)
{
    // A build tree (no share/zendrel), or a shipped name that is a folder.
    for (bool folderInstead : {false, true}) {
        SCOPED_TRACE(folderInstead);
        if (folderInstead) {
            ASSERT_TRUE(QDir().mkpath(shipped + QStringLiteral("/gnames.txt")));
        }
        EXPECT_EQ(Provide(QStringLiteral("gnames.txt")), QStringLiteral("kept"));
        EXPECT_TRUE(QFileInfo(data).isDir());
        EXPECT_EQ(FolderEntries(data), QStringList());
    }
}

TEST(ExecutableFolderTest, IsTheFolderOfTheRunningProgram)
{
    // Compared with the canonical form of ZENDREL_BIN_DIR as found in this test process's
    // environment.
    EXPECT_EQ(platform::ExecutableFolder(),
              QFileInfo(qEnvironmentVariable("ZENDREL_BIN_DIR")).canonicalFilePath());
}

TEST(ProgramFilePathTest, NamesAFileInsideTheProgramFolder)
{
    TempFolder dir;
    // qgetenv cannot tell unset from empty, so a separate flag records whether the variable
    // existed and restoring returns exactly the previous state.
    const QByteArray saved = qgetenv("ZENDREL_HOME");
    const bool had = qEnvironmentVariableIsSet("ZENDREL_HOME");
    qputenv("ZENDREL_HOME", QFile::encodeName(dir.Path()));
    const QString ini = platform::ProgramFilePath(QStringLiteral("Zendrel.ini"));
    if (had)
        qputenv("ZENDREL_HOME", saved);
    else
        qunsetenv("ZENDREL_HOME");
    // The variable is restored before this check, so a failure cannot leave it changed for later
    // tests.
    EXPECT_EQ(ini, dir.Path() + QStringLiteral("/Zendrel.ini"));
}

} // namespace

// skip is the seek position before reading, limit the most bytes the call may return, and expected
// how many bytes should come back from that position.
struct BoundedReadCase {
    const char* name;
    qint64 fileBytes;
    qint64 skip;
    qint64 limit;
    qint64 expected;
};

class ReadAtMostTest : public ::testing::TestWithParam<BoundedReadCase> {};

TEST_P(ReadAtMostTest, GivesTheFileFromItsPositionUpToTheLimit)
{
    const BoundedReadCase& c = GetParam();
    testsupport::TempFolder dir;
    // The repeating a–z pattern makes a read from the wrong offset return different bytes.
    QByteArray bytes(c.fileBytes, Qt::Uninitialized);
    for (qint64 i = 0; i < c.fileBytes; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    dir.Write(QStringLiteral("f"), bytes);
    QFile file(dir.File(QStringLiteral("f")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(c.skip));
    // For example, FromItsPosition has 100 bytes, seeks to 90 and allows 64, but only 10 remain,
    // so the result must be bytes 90 to 99.
    EXPECT_EQ(platform::ReadAtMost(file, c.limit), bytes.mid(c.skip, c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadAtMostTest,
                         ::testing::Values(BoundedReadCase{"ShorterThanTheLimit", 10, 0, 1 << 30,
                                                           10},
                                           BoundedReadCase{"LongerThanTheLimit", 100, 0, 64, 64},
                                           BoundedReadCase{"ExactlyTheLimit", 64, 0, 64, 64},
                                           BoundedReadCase{"FromItsPosition", 100, 90, 64, 10},
                                           BoundedReadCase{"Empty", 0, 0, 64, 0},
                                           BoundedReadCase{"NoRoom", 10, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<BoundedReadCase>& info) {
                             // Each instance is named after its case's name field.
                             return std::string(info.param.name);
                         });
