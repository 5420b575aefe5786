/*
 * Tests the main list's selection logic: which folders are searched for an installed executable
 * and in what order, and how the first base that holds a file under title and exe name is picked.
 * It also covers how EvaluateSelectedEntry turns a catalogue entry, those bases and an install
 * watch into a verdict and changes to the entry. The evaluation tests point HOME at a temporary
 * folder through ScopedHome, so the home-based bases land in throwaway directories. Several cases
 * write a file whose CRC-32 is the standard check value, so checksum comparisons can be traced
 * exactly. KeepsInfoText and NotesToShow are checked with small tables.
 */
#include "mainlist/Selection.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace {

using testsupport::TempFolder;

// Turns a UTF-8 literal into a QString so the test tables stay short.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// The CRC-32 of "123456789", the standard check value.
constexpr std::uint32_t kCheckCrc = 0xcbf43926;
// Default contents written by Place; their CRC-32 is kCheckCrc, which the update watch tests
// compare with lastCrc_ and with catalogue checksums.
const QByteArray kCheckBytes = QByteArrayLiteral("123456789");

// Creates the parent folders before writing. A failed mkpath fails the test through ASSERT_TRUE,
// but since gtest's fatal assertions only return from the current void function, the calling test
// body keeps running.
void Place(const QString& path, const QByteArray& bytes = kCheckBytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path.toStdString();
    testsupport::WriteFile(path, bytes);
}

// Points HOME at a given folder for its lifetime. On destruction it restores the earlier value, or
// unsets HOME if it had none, so an empty HOME and a missing one are told apart. Copying is
// deleted so the restore runs once.
class ScopedHome {
public:
    explicit ScopedHome(const QString& home)
        : old_(qEnvironmentVariableIsSet("HOME") ? std::optional(qgetenv("HOME")) : std::nullopt)
    {
        qputenv("HOME", QFile::encodeName(home));
    }
    ~ScopedHome()
    {
        if (old_)
            qputenv("HOME", *old_);
        else
            qunsetenv("HOME");
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    std::optional<QByteArray> old_;
};

// The previous folder comes first when given, then the install folder, ~/Games, a fixed game
// folder under it, and /opt. An empty previous folder is dropped rather than kept as an empty
// entry, giving four bases.
TEST(ExecutableSearchBases, FiveBasesInOrderOrFourWithoutAPreviousFolder)
{
    TempFolder dir;
    // The home path holds a blank, to show it is joined as is.
    const QString home = dir.File(S("a home"));
    const ScopedHome scopedHome(home);
    const QString install = dir.File(S("install"));
    EXPECT_EQ(ExecutableSearchBases(S("/old/place"), install),
              (QStringList{S("/old/place"), install, home + S("/Games"),
                           home + S("/Games/Zendrel Quibbits"), S("/opt")}));
    EXPECT_EQ(
        ExecutableSearchBases(QString(), install),
        (QStringList{install, home + S("/Games"), home + S("/Games/Zendrel Quibbits"), S("/opt")}));
}

// Three bases under a temporary folder; Candidate(i) is the path Find should return when base i
// holds the file.
class FindExecutableTest : public ::testing::Test {
protected:
    QString Base(int i) const { return dir_.File(S("base") + QString::number(i)); }
    QStringList Bases() const { return {Base(1), Base(2), Base(3)}; }
    QString Candidate(int i) const { return Base(i) + S("/Chess Pal/chesspal.exe"); }
    QString Find() const { return FindExecutable(Bases(), S("Chess Pal"), S("chesspal.exe")); }

    TempFolder dir_;
};

TEST_F(FindExecutableTest, NothingWhenNoBaseHoldsIt)
{
    EXPECT_EQ(Find(), QString());
    // An empty base list simply yields an empty path.
    EXPECT_EQ(FindExecutable({}, S("Chess Pal"), S("chesspal.exe")), QString());
}

TEST_F(FindExecutableTest, FirstBaseThatHoldsAFileWins)
{
    Place(Candidate(2));
    Place(Candidate(3));
    // Both base 2 and base 3 hold the file; the search stops at the first in list order.
    EXPECT_EQ(Find(), Candidate(2));
}

TEST_F(FindExecutableTest, ADirectoryOfThatNameDoesNotCount)
{
    // A directory at the exact candidate path is skipped, and later bases are still searched.
    ASSERT_TRUE(QDir().mkpath(Candidate(1)));
    EXPECT_EQ(Find(), QString());
    Place(Candidate(3));
    EXPECT_EQ(Find(), Candidate(3));
}

// Links to a missing file and to a folder are rejected. A link to a real file is accepted, and the
// link path itself is returned, not its target.
TEST_F(FindExecutableTest, ALinkCountsOnlyWhenItLeadsToAFile)
{
    Place(dir_.File(S("real.exe")));
    ASSERT_TRUE(QDir().mkpath(dir_.File(S("real folder"))));
    // The title folders must exist before links can be created inside them.
    ASSERT_TRUE(QDir().mkpath(Base(1) + S("/Chess Pal")));
    ASSERT_TRUE(QDir().mkpath(Base(2) + S("/Chess Pal")));
    ASSERT_TRUE(QDir().mkpath(Base(3) + S("/Chess Pal")));
    ASSERT_TRUE(QFile::link(dir_.File(S("missing.exe")), Candidate(1)));
    ASSERT_TRUE(QFile::link(dir_.File(S("real folder")), Candidate(2)));
    EXPECT_EQ(Find(), QString());
    ASSERT_TRUE(QFile::link(dir_.File(S("real.exe")), Candidate(3)));
    EXPECT_EQ(Find(), Candidate(3));
}

// Titles or exe names that are empty, ".", ".." or contain a slash find nothing, even though each
// case has a real file at the path a plain join would give. The final check shows a normal name
// under the same base is still found.
TEST_F(FindExecutableTest, UnsafeNamesFindNothingEvenWhereSuchAPathExists)
{
    const QString base = Base(1);
    Place(dir_.File(S("up.exe")));       // base/../up.exe
    Place(base + S("/plain.exe"));       // base/./plain.exe and base//plain.exe
    Place(base + S("/a/b/inner.exe"));   // title "a/b"
    Place(base + S("/Chess Pal/a/b"));   // exe "a/b"
    Place(base + S("/Chess Pal/x.exe")); // the safe control case
    struct Case {
        QString title;
        QString exe;
    };
    const Case cases[] = {
        {S(".."), S("up.exe")},     {S("."), S("plain.exe")},   {S(""), S("plain.exe")},
        {S("a/b"), S("inner.exe")}, {S("Chess Pal"), S("a/b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("title \"" + c.title.toStdString() + "\" exe \"" + c.exe.toStdString() + "\"");
        EXPECT_EQ(FindExecutable({base}, c.title, c.exe), QString());
    }
    EXPECT_EQ(FindExecutable({base}, S("Chess Pal"), S("x.exe")), base + S("/Chess Pal/x.exe"));
}

TEST_F(FindExecutableTest, AnEmptyBaseIsNotTheRoot)
{
    ASSERT_TRUE(QFileInfo(S("/etc/passwd")).isFile());
    // An empty base must not be joined into a path starting at the root. The assertion confirms
    // the system file exists, so an empty result really shows the base was not used.
    EXPECT_EQ(FindExecutable({QString()}, S("etc"), S("passwd")), QString());
}

// A quibbit under the fixture's five real bases, with HOME in a temporary folder.
class EvaluateTest : public ::testing::Test {
protected:
    // dir_ is declared before home_, so the folder exists when HOME is redirected and is removed
    // only after HOME is restored. Bases() therefore puts ~/Games inside dir_.
    EvaluateTest()
        : home_(dir_.File(S("home")))
    {
        entry_.gameName = S("Chess");
        entry_.site = S("Arena");
        entry_.title = S("Chess Pal");
        entry_.exeName = S("chesspal.exe");
    }

    QString InstallDir() const { return dir_.File(S("install")); }
    QStringList Bases() const { return ExecutableSearchBases(QString(), InstallDir()); }
    QString Under(const QString& base) const { return base + S("/Chess Pal/chesspal.exe"); }
    EntryVerdict Evaluate(const InstallWatch& watch = {})
    {
        return EvaluateSelectedEntry(entry_, Bases(), watch, lastCrc_);
    }

    TempFolder dir_;
    ScopedHome home_;
    CatalogueEntry entry_;
    // Starts nonzero so the tests can see whether Evaluate overwrote it with the executable's CRC.
    std::uint32_t lastCrc_ = 0x1234;
};

// With no file in any base and no known path, the verdict offers Install and the entry still
// equals its earlier copy.
TEST_F(EvaluateTest, NotInstalledOffersInstallAndChangesNothing)
{
    const CatalogueEntry before = entry_;
    const EntryVerdict verdict = Evaluate();
    EXPECT_FALSE(verdict.installedNow);
    EXPECT_FALSE(verdict.statusCleared);
    EXPECT_EQ(verdict.button, SelectionButton::Install);
    EXPECT_EQ(entry_, before);
}

// Each round uses a fresh temp folder and HOME, so no file from an earlier round can be found. The
// found path is stored in installedPath and installed is set.
TEST(EvaluateSelectedEntry, FoundUnderALaterBaseFillsInstalledPath)
{
    // Bases 2 to 4 of five: installDir, ~/Games, ~/Games/Zendrel Quibbits.
    for (const int which : {1, 2, 3}) {
        // which is a zero-based index, so the trace shows it one-based.
        SCOPED_TRACE("base " + std::to_string(which + 1));
        TempFolder dir;
        const ScopedHome home(dir.File(S("home")));
        const QStringList bases =
            ExecutableSearchBases(dir.File(S("previous")), dir.File(S("install")));
        ASSERT_EQ(bases.size(), 5);
        const QString exe = bases[which] + S("/Chess Pal/chesspal.exe");
        Place(exe);
        CatalogueEntry entry;
        entry.title = S("Chess Pal");
        entry.exeName = S("chesspal.exe");
        std::uint32_t lastCrc = 0;
        const EntryVerdict verdict = EvaluateSelectedEntry(entry, bases, InstallWatch{}, lastCrc);
        EXPECT_TRUE(verdict.installedNow);
        EXPECT_EQ(verdict.button, SelectionButton::Launch);
        EXPECT_TRUE(entry.installed);
        EXPECT_EQ(entry.installedPath, exe);
    }
}

TEST_F(EvaluateTest, AKnownInstalledPathIsKept)
{
    entry_.installedPath = S("/gone/Chess Pal/chesspal.exe");
    // Still installed with no file anywhere: the known path is enough.
    EXPECT_TRUE(Evaluate().installedNow);
    EXPECT_TRUE(entry_.installed);
    // A file turning up under a base does not replace the stored path.
    Place(Under(InstallDir()));
    EXPECT_TRUE(Evaluate().installedNow);
    EXPECT_EQ(entry_.installedPath, S("/gone/Chess Pal/chesspal.exe"));
}

// Without a watch, the update flag decides first; otherwise only the exact status "Running" gives
// Running, as the lowercase and trailing-blank cases show.
TEST_F(EvaluateTest, ButtonFollowsUpdateThenRunning)
{
    struct Case {
        bool updateAvailable;
        const char* status;
        SelectionButton button;
    };
    const Case cases[] = {
        {false, "", SelectionButton::Launch},         {false, "New", SelectionButton::Launch},
        {false, "Running", SelectionButton::Running}, {false, "running", SelectionButton::Launch},
        {false, "Running ", SelectionButton::Launch}, {true, "Update", SelectionButton::Update},
        {true, "Running", SelectionButton::Update},
    };
    Place(Under(InstallDir()));
    // The same entry is reused across cases; each case sets both fields, so nothing carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("status \"") + c.status + "\"" +
                     (c.updateAvailable ? " with update" : ""));
        entry_.updateAvailable = c.updateAvailable;
        entry_.status = S(c.status);
        const EntryVerdict verdict = Evaluate();
        EXPECT_TRUE(verdict.installedNow);
        EXPECT_EQ(verdict.button, c.button);
        // Without a running update nothing is cleared.
        EXPECT_FALSE(verdict.statusCleared);
        EXPECT_EQ(entry_.updateAvailable, c.updateAvailable);
        EXPECT_EQ(entry_.status, S(c.status));
    }
}

// An update over an installed quibbit: the executable holds "123456789".
struct UpdateCase {
    const char* name;
    // CRC recorded when the update began; equal to kCheckCrc means the executable has not changed
    // since.
    std::uint32_t preUpdateCrc;
    // Catalogue checksum as text; the cases show it matches only in lowercase 0x-prefixed form.
    const char* checksum;
    bool updateAvailable;
    const char* status;
    bool installedNow;
    bool statusCleared;
    const char* statusAfter;
    SelectionButton button;
};

// Lets gtest print a case by its name in failure output.
void PrintTo(const UpdateCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateWatchTest : public EvaluateTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateWatchTest, EndsWhenTheExecutableChangedOrMatchesTheCatalogue)
{
    // installed and installedPath are set beforehand so only the watch decides the outcome.
    // lastCrc_ must always end up holding the CRC of the file just read.
    const UpdateCase& c = GetParam();
    entry_.installed = true;
    entry_.installedPath = Under(InstallDir());
    entry_.checksum = S(c.checksum);
    entry_.updateAvailable = c.updateAvailable;
    entry_.status = S(c.status);
    Place(entry_.installedPath);
    const CatalogueEntry before = entry_;

    const EntryVerdict verdict = Evaluate(InstallWatch{true, c.preUpdateCrc});
    EXPECT_EQ(lastCrc_, kCheckCrc);
    EXPECT_EQ(verdict.installedNow, c.installedNow);
    EXPECT_EQ(verdict.statusCleared, c.statusCleared);
    EXPECT_EQ(verdict.button, c.button);
    EXPECT_EQ(entry_.status, S(c.statusAfter));
    if (c.installedNow) {
        EXPECT_TRUE(entry_.installed);
        EXPECT_FALSE(entry_.updateAvailable);
    } else {
        // A watch that has not ended leaves every entry field untouched, including installed, yet
        // the button is Install.
        EXPECT_EQ(entry_, before);
    }
}

// With preUpdateCrc different from the file's CRC, the update counts as done: updateAvailable is
// cleared, and the status is cleared only if it was "Update". With preUpdateCrc equal to
// kCheckCrc, it counts as done only when the checksum reads "0xcbf43926" exactly; an uppercase or
// empty checksum leaves it pending.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateWatchTest,
    ::testing::Values(UpdateCase{"ChangedClearsUpdate", 0x0badf00d, "0x0badf00d", true, "Update",
                                 true, true, "", SelectionButton::Launch},
                      UpdateCase{"ChangedKeepsOtherStatus", 0x0badf00d, "0x0badf00d", true, "New",
                                 true, false, "New", SelectionButton::Launch},
                      UpdateCase{"ChangedWhileRunning", 0x0badf00d, "", true, "Running", true,
                                 false, "Running", SelectionButton::Running},
                      UpdateCase{"ChangedWithoutUpdateFlagKeepsStatus", 0x0badf00d, "", false,
                                 "Update", true, false, "Update", SelectionButton::Launch},
                      UpdateCase{"UnchangedButAlreadyTheCataloguesVersion", kCheckCrc, "0xcbf43926",
                                 true, "Update", true, true, "", SelectionButton::Launch},
                      UpdateCase{"UnchangedAndNotTheCataloguesVersion", kCheckCrc, "0x0badf00d",
                                 true, "Update", false, false, "Update", SelectionButton::Install},
                      UpdateCase{"UnchangedChecksumComparedExactly", kCheckCrc, "0xCBF43926", true,
                                 "Update", false, false, "Update", SelectionButton::Install},
                      UpdateCase{"UnchangedWithoutChecksum", kCheckCrc, "", true, "Update", false,
                                 false, "Update", SelectionButton::Install}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

// During an update the executable is read at installedPath itself. A missing file or a folder
// there gives not installed and leaves the entry unchanged, even though installed was true.
TEST_F(EvaluateTest, UnreadableExecutableDuringUpdateIsNotInstalled)
{
    entry_.installed = true;
    entry_.updateAvailable = true;
    entry_.status = S("Update");
    // A failed read leaves a CRC of 0: it must not pass for this checksum.
    entry_.checksum = S("0x00000000");
    // A copy under another base must not stand in for the file being replaced.
    Place(Under(dir_.File(S("home/Games"))));
    struct Case {
        const char* what;
        QString installedPath;
    };
    const QString folder = dir_.File(S("a folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const Case cases[] = {
        {"removed by the installer", Under(InstallDir())},
        {"a folder", folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        entry_.installedPath = c.installedPath;
        const CatalogueEntry before = entry_;
        const EntryVerdict verdict = Evaluate(InstallWatch{true, 0x0badf00d});
        EXPECT_FALSE(verdict.installedNow);
        EXPECT_EQ(verdict.button, SelectionButton::Install);
        EXPECT_EQ(entry_, before);
    }
}

// When the second argument is false, a text is kept only if a case-sensitive "Install: " or
// "Launch: " marker, blank included, appears somewhere and ends before the 100th code unit. When
// it is true, every text is kept, even an empty one.
TEST(KeepsInfoText, StartFailuresAndUpdateAllKeepTheText)
{
    struct Case {
        QString text;
        bool kept;
    };
    const Case cases[] = {
        {S(""), false},
        {S("Some notes about the quibbit."), false},
        {S("Install: the installer could not be started"), true},
        {S("Launch: the file was not found"), true},
        {S("Failed. Launch: again"), true},
        {S("Install:"), false},
        {S("install: lower case"), false},
        {S("Installing"), false},
        {S("Launch:no blank"), false},
        {QString(91, u'x') + S("Launch: "), true},  // ends at the 99th code unit
        {QString(92, u'x') + S("Launch: "), false}, // its blank is the 100th
        {QString(95, u'x') + S("Install: "), false},
        {QString(200, u'x') + S("Install: "), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text.toStdString() + "\"");
        EXPECT_EQ(KeepsInfoText(c.text, false), c.kept);
        EXPECT_TRUE(KeepsInfoText(c.text, true));
    }
}

// Normal notes are shown until updateAvailable is set; then the update notes replace them.
TEST(NotesToShow, UpdateNotesOnlyWhileAnUpdateIsAvailable)
{
    CatalogueEntry entry;
    entry.notes = S("Plays chess.");
    entry.updateNotes = S("Faster moves.");
    EXPECT_EQ(NotesToShow(entry), S("Plays chess."));
    entry.updateAvailable = true;
    EXPECT_EQ(NotesToShow(entry), S("Faster moves."));
}

} // namespace
