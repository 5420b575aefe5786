/*
 * Tests the installed-game scan. For each catalogue entry, the scan looks for base/title/exeName
 * in the search bases in a fixed order, marks the entry installed, and compares the file's CRC-32
 * with the entry's checksum to decide on "Update". It then copies status and installed state to
 * favourites with the same game and site. The fixture builds one folder per base under a temporary
 * root and runs ScanInstalled over a one-entry catalogue. Privilege tests run a helper program as
 * another user so it meets files and folders it cannot read or list. The last tests cover
 * FolderListings and how SearchBases::FromSettings orders its folders.
 */
#include "refresh/InstalledScan.h"

#include "RefreshTestSupport.h"
#include "TestSupport.h"
#include "catalogue/Config.h"
#include "catalogue/ListFile.h"
#include "catalogue/QuibbitLocation.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using refresh::NewestRelease;
using refresh::ScanInstalled;
using refresh::SearchBases;
using namespace refreshtest;

namespace {

// CRC-32 of "123456789", the standard check value.
const QByteArray kExeBytes = QByteArrayLiteral("123456789");
// Lower-case hex after "0x". ComparesTheExecutablesChecksum shows that another spelling of the
// same number, such as "0XCBF43926", counts as a different checksum and gives "Update".
const QString kExeCrc = QStringLiteral("0xcbf43926");

// Every test gets a fresh temporary root, so files placed by one test are never seen by another.
class InstalledScanTest : public ::testing::Test {
protected:
    // Each base points at its own subfolder, so a found path shows which base matched. Tests that
    // clear a base field keep its folder on disk but take it out of the search.
    void SetUp() override
    {
        for (const char* name : {"prev", "install", "games", "default", "opt"})
            ASSERT_TRUE(QDir().mkpath(root.File(QString::fromLatin1(name))));
        bases.prevInstallDir = root.File(QStringLiteral("prev"));
        bases.installDir = root.File(QStringLiteral("install"));
        bases.gamesFolder = root.File(QStringLiteral("games"));
        bases.defaultInstallDir = root.File(QStringLiteral("default"));
        bases.systemProgramsFolder = root.File(QStringLiteral("opt"));
    }

    // Writes base/title/exe and returns its path.
    QString Place(const QString& base, const QString& title, const QString& exe,
                  const QByteArray& bytes = kExeBytes)
    {
        // Joins with '/' without checks, so a title such as "sub/inner" makes nested folders.
        // UnsafeNamesNeverLeaveTheirBase relies on this to lay traps.
        const QString folder = base + u'/' + title;
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString path = folder + u'/' + exe;
        // The default bytes hash to kExeCrc, so a placed file counts as current unless other bytes
        // are given.
        testsupport::WriteFile(path, bytes);
        return path;
    }

    // The title is the folder name looked up under each base, and exeName is the file inside it.
    // By default the checksum matches kExeBytes.
    static CatalogueEntry Entry(const QString& checksum = kExeCrc)
    {
        CatalogueEntry e;
        e.gameName = QStringLiteral("Chess");
        e.site = QStringLiteral("Arena");
        e.title = QStringLiteral("Chess Quibbit Arena");
        e.exeName = QStringLiteral("chess.exe");
        e.checksum = checksum;
        return e;
    }

    // Favourites are left empty so only the catalogue entry changes. The same newest and clock
    // carry over between calls within one test.
    CatalogueEntry ScanOne(const CatalogueEntry& entry)
    {
        EntrySequence catalogue{entry};
        EntrySequence favorites;
        ScanInstalled(catalogue, favorites, bases, newest, clock);
        return catalogue.front();
    }

    testsupport::TempFolder root;
    SearchBases bases;
    NewestRelease newest;
    // A fixed clock keeps the scan's release-date ages the same whichever day the tests run.
    platform::ManualClock clock{Instant(LocalTime(2023, 6, 15))};
};

TEST_F(InstalledScanTest, ComparesTheExecutablesChecksum)
{
    const QString path = Place(bases.installDir, Entry().title, Entry().exeName);
    struct Case {
        QString checksum;
        const char16_t* status;
        bool updateAvailable;
    } cases[] = {
        {kExeCrc, u"", false},
        {QStringLiteral("0x12345678"), u"Update", true},
        {kExeCrc.toUpper(), u"Update", true},
        {QStringLiteral("0XCBF43926"), u"Update", true},
        {QString(), u"", false},
    };
    // One file on disk serves every case. Each case starts from a fresh Entry, so no status from
    // an earlier case carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checksum.toStdString());
        const CatalogueEntry e = ScanOne(Entry(c.checksum));
        EXPECT_TRUE(e.installed);
        EXPECT_EQ(e.installedPath, path);
        EXPECT_EQ(e.status, QString::fromUtf16(c.status));
        EXPECT_EQ(e.updateAvailable, c.updateAvailable);
        // The base status stays empty because the fresh entry had none, even when "Update" is set.
        EXPECT_EQ(e.baseStatus, QString());
    }
}

TEST_F(InstalledScanTest, AMatchingChecksumClearsAnEarlierUpdate)
{
    const QString path = Place(bases.installDir, Entry().title, Entry().exeName);
    CatalogueEntry e = Entry();
    e.status = QStringLiteral("Update");
    e.baseStatus = QStringLiteral("Badge");
    e.updateAvailable = true;
    // Calls the checksum step directly with a known path. A match clears status and base status
    // together, so the earlier "Badge" does not come back.
    refresh::ApplyInstalledCheck(e, path);
    EXPECT_EQ(e.status, QString());
    EXPECT_EQ(e.baseStatus, QString());
    EXPECT_FALSE(e.updateAvailable);

    // A differing one keeps the base status for when "Update" ends.
    CatalogueEntry differing = Entry(QStringLiteral("0x00000001"));
    differing.status = QStringLiteral("Badge");
    differing.baseStatus = QStringLiteral("Badge");
    // A mismatch sets "Update" over the current status and keeps baseStatus, so the badge can be
    // restored when the update is gone.
    refresh::ApplyInstalledCheck(differing, path);
    EXPECT_EQ(differing.status, u"Update");
    EXPECT_EQ(differing.baseStatus, u"Badge");
}

TEST_F(InstalledScanTest, SearchesTheBasesInOrder)
{
    // Listed in the search priority the scan must follow, earliest first.
    const QString* order[] = {&bases.prevInstallDir, &bases.installDir, &bases.gamesFolder,
                              &bases.defaultInstallDir, &bases.systemProgramsFolder};
    // Alone in any base, the executable is found there.
    for (const QString* base : order) {
        SCOPED_TRACE(base->toStdString());
        const QString path = Place(*base, Entry().title, Entry().exeName);
        EXPECT_EQ(ScanOne(Entry()).installedPath, path);
        // Removing the file leaves the next base as the only place holding it.
        ASSERT_TRUE(QFile::remove(path));
    }
    // Present in several, the earliest base wins.
    QString first;
    // Placed in reverse order, so `first` ends up holding the path in prevInstallDir, the
    // highest-priority base.
    for (auto it = std::rbegin(order); it != std::rend(order); ++it)
        first = Place(**it, Entry().title, Entry().exeName);
    EXPECT_EQ(ScanOne(Entry()).installedPath, first);
    EXPECT_EQ(first, bases.prevInstallDir + QStringLiteral("/Chess Quibbit Arena/chess.exe"));

    // Without an earlier install folder the install folder comes first.
    bases.prevInstallDir.clear();
    // The copy in the prev folder is still on disk, but an empty base field is skipped, so the
    // install folder wins.
    EXPECT_EQ(ScanOne(Entry()).installedPath,
              bases.installDir + QStringLiteral("/Chess Quibbit Arena/chess.exe"));
}

TEST_F(InstalledScanTest, KeepsAnInstalledPathAlreadySet)
{
    Place(bases.installDir, Entry().title, Entry().exeName);
    // Different bytes give a CRC that differs from kExeCrc. The "Update" below therefore shows
    // that the preset path, not the copy in installDir, was hashed.
    const QString other = Place(root.File(QStringLiteral("elsewhere")), Entry().title,
                                Entry().exeName, QByteArrayLiteral("other version"));
    CatalogueEntry e = Entry();
    e.installedPath = other;
    const CatalogueEntry scanned = ScanOne(e);
    EXPECT_EQ(scanned.installedPath, other);
    // The checksum is taken of that path's file.
    EXPECT_EQ(scanned.status, u"Update");
}

// When nothing is found, the scan writes nothing: a fresh entry stays uninstalled, and an entry
// marked installed keeps its flags.
TEST_F(InstalledScanTest, NotFoundLeavesTheInstallStateAsItWas)
{
    CatalogueEntry e = Entry();
    const CatalogueEntry fresh = ScanOne(e);
    EXPECT_FALSE(fresh.installed);
    EXPECT_TRUE(fresh.installedPath.isEmpty());

    e.installed = true;
    // This path does not exist. It is kept as it is and not cleared.
    e.installedPath = QStringLiteral("/nowhere/chess.exe");
    e.updateAvailable = true;
    const CatalogueEntry kept = ScanOne(e);
    EXPECT_TRUE(kept.installed);
    EXPECT_EQ(kept.installedPath, e.installedPath);
    EXPECT_TRUE(kept.updateAvailable);
}

// Only a regular file, or a link that resolves to one, counts as the executable.
TEST_F(InstalledScanTest, OnlyRegularFilesCount)
{
    const CatalogueEntry e = Entry();
    const QString folder = bases.installDir + u'/' + e.title;
    const QString exe = folder + u'/' + e.exeName;
    const QString realFile = root.File(QStringLiteral("real.exe"));
    testsupport::WriteFile(realFile, kExeBytes);
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char* name;
        std::function<void()> make;
        bool found;
    } cases[] = {
        {"directory", [&] { ASSERT_TRUE(QDir().mkpath(exe)); }, false},
        {"link to a file", [&] { ASSERT_TRUE(QFile::link(realFile, exe)); }, true},
        {"link to a directory", [&] { ASSERT_TRUE(QFile::link(root.Path(), exe)); }, false},
        {"dangling link", [&] { ASSERT_TRUE(QFile::link(root.File(QStringLiteral("gone")), exe)); },
         false},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(exe).constData(), 0644), 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own object at the executable's path. The cleanup below removes it
        // before the next case.
        c.make();
        const CatalogueEntry scanned = ScanOne(e);
        EXPECT_EQ(scanned.installed, c.found);
        EXPECT_EQ(scanned.installedPath, c.found ? exe : QString());
        if (c.found) {
            EXPECT_EQ(scanned.status, QString()); // the link's target was read
        }
        QDir(exe).removeRecursively();
        QFile::remove(exe);
        // Also checks isSymLink, because exists() follows links and would report false for a
        // dangling link that is still present.
        ASSERT_FALSE(QFileInfo::exists(exe) || QFileInfo(exe).isSymLink());
    }
}

// In every base, each case's name would reach an existing file if joined naively. Each must be
// refused, not found.
TEST_F(InstalledScanTest, UnsafeNamesNeverLeaveTheirBase)
{
    // Traps that a plain join of base, title and exeName would fall into.
    testsupport::WriteFile(root.File(QStringLiteral("outside.exe")), kExeBytes);
    for (const QString& base : bases.Ordered()) {
        testsupport::WriteFile(base + QStringLiteral("/x.exe"), kExeBytes);
        Place(base, QStringLiteral("sub/inner"), QStringLiteral("x.exe"));
        testsupport::WriteFile(base + QStringLiteral("/N"), kExeBytes);
    }
    // A title with an embedded NUL. A path cut at the NUL would name the file "N" written in each
    // base.
    const QString nul = QStringLiteral("N") + QChar(u'\0') + QStringLiteral("x");
    struct Case {
        QString title;
        QString exe;
    } cases[] = {
        {QStringLiteral(".."), QStringLiteral("outside.exe")},
        {QStringLiteral("."), QStringLiteral("x.exe")},
        {QString(), QStringLiteral("x.exe")},
        {QStringLiteral("sub/inner"), QStringLiteral("x.exe")},
        {QStringLiteral("sub"), QStringLiteral("inner/x.exe")},
        {QStringLiteral("sub"), QStringLiteral("../x.exe")},
        {QStringLiteral("sub"), QStringLiteral("..")},
        {QStringLiteral("sub"), QStringLiteral(".")},
        {QStringLiteral("sub"), QString()},
        {nul, QStringLiteral("x.exe")},
        {QStringLiteral("install"), QStringLiteral("/../x.exe")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.title + u'|' + c.exe).toStdString());
        CatalogueEntry e = Entry();
        e.title = c.title;
        e.exeName = c.exe;
        const CatalogueEntry scanned = ScanOne(e);
        EXPECT_FALSE(scanned.installed);
        EXPECT_TRUE(scanned.installedPath.isEmpty());
    }
}

// The scan runs in a separate helper process so it can drop to an unprivileged user. The helper
// takes base, title, exeName, checksum and prior status, then prints the resulting fields on one
// line.
TEST_F(InstalledScanTest, AnUnreadableExecutableCountsAsInstalledWithoutAStatusChange)
{
    if (!testsupport::CanDropPrivileges())
        GTEST_SKIP() << "needs root and setpriv to meet a file the scan cannot read";
    const QString program = testsupport::BuiltProgram(QStringLiteral("zendrel-refresh-scan"));
    const QString exe = Place(bases.installDir, Entry().title, Entry().exeName);
    // Owner-only read access, so the unprivileged run can find the file but cannot hash it.
    ASSERT_EQ(::chmod(QFile::encodeName(exe).constData(), 0600), 0);
    const QString base = bases.installDir;
    const QString title = Entry().title;
    const QString exeName = Entry().exeName;

    struct Case {
        bool asNobody;
        const char* checksum;
        const char* statusBefore;
        QByteArray output;
    } cases[] = {
        // Readable: the checksum step decides.
        {false, "0x00000001", "",
         "installed=1 updateAvailable=1 status=Update path=" + QFile::encodeName(exe) + "\n"},
        {false, "0xcbf43926", "Update",
         "installed=1 updateAvailable=0 status= path=" + QFile::encodeName(exe) + "\n"},
        // Unreadable: installed, and the earlier update state stays.
        {true, "0x00000001", "",
         "installed=1 updateAvailable=0 status= path=" + QFile::encodeName(exe) + "\n"},
        {true, "0xcbf43926", "Update",
         "installed=1 updateAvailable=1 status=Update path=" + QFile::encodeName(exe) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.asNobody ? "nobody " : "root ") + c.checksum);
        QStringList args{base, title, exeName, QString::fromLatin1(c.checksum),
                         QString::fromLatin1(c.statusBefore)};
        // Readable cases run the helper directly as the current user. Unreadable cases start it
        // through setpriv with the AsNobody arguments.
        const testsupport::RunResult r =
            c.asNobody
                ? testsupport::Run(QStringLiteral("setpriv"),
                                   testsupport::AsNobody() +
                                       QStringList{testsupport::ProgramForNobody(program)} + args)
                : testsupport::Run(program, args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, c.output);
    }
}

TEST_F(InstalledScanTest, ABaseThatCanBeSearchedButNotListedIsStillSearched)
{
    if (!testsupport::CanDropPrivileges())
        GTEST_SKIP() << "needs root and setpriv to meet a folder that cannot be listed";
    const QString program = testsupport::BuiltProgram(QStringLiteral("zendrel-refresh-scan"));
    const QString exe = Place(bases.installDir, Entry().title, Entry().exeName);
    // Others may pass through the base and read the file, but not list the base.
    ASSERT_EQ(::chmod(QFile::encodeName(root.Path()).constData(), 0755), 0);
    // 0711 lets others look up a known name in the base but not list it. The scan must still find
    // the executable by name.
    ASSERT_EQ(::chmod(QFile::encodeName(bases.installDir).constData(), 0711), 0);
    const testsupport::RunResult r =
        testsupport::Run(QStringLiteral("setpriv"),
                         testsupport::AsNobody() +
                             QStringList{testsupport::ProgramForNobody(program), bases.installDir,
                                         Entry().title, Entry().exeName, kExeCrc, QString()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "installed=1 updateAvailable=0 status= path=" + QFile::encodeName(exe) + "\n");
}

// The title path may be a link to a folder, but a regular file with that name does not count.
TEST_F(InstalledScanTest, TheTitleFolderMayBeALinkButNotAFile)
{
    const CatalogueEntry e = Entry();
    const QString titlePath = bases.installDir + u'/' + e.title;
    const QString elsewhere = root.File(QStringLiteral("elsewhere"));
    Place(elsewhere, QStringLiteral("t"), e.exeName);
    struct Case {
        const char* name;
        std::function<void()> make;
        bool found;
    } cases[] = {
        {"link to a folder holding the executable",
         [&] { ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/t"), titlePath)); }, true},
        {"a file named like the title", [&] { testsupport::WriteFile(titlePath, "x"); }, false},
        {"nothing under that name", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const CatalogueEntry scanned = ScanOne(e);
        EXPECT_EQ(scanned.installed, c.found);
        EXPECT_EQ(scanned.installedPath, c.found ? titlePath + u'/' + e.exeName : QString());
        // Removes the link or the file. In the "nothing" case there is nothing to remove.
        QFile::remove(titlePath);
    }
}

// MayHold(index, name) returns false only when base `index` was listed and lacks that exact name.
// A missing folder, an empty path or an out-of-range index all give true, so the lookup is still
// tried.
TEST(FolderListingsTest, SparesOnlyLookupsInListedBasesWithoutTheName)
{
    const testsupport::TempFolder root;
    ASSERT_TRUE(QDir().mkpath(root.File(QStringLiteral("a/Chess"))));
    ASSERT_TRUE(QDir().mkpath(root.File(QStringLiteral("b"))));
    const FolderListings listings({root.File(QStringLiteral("a")), root.File(QStringLiteral("b")),
                                   root.File(QStringLiteral("missing")), QString()});
    EXPECT_TRUE(listings.MayHold(0, "Chess"));
    EXPECT_FALSE(listings.MayHold(0, "chess")) << "names compare exactly";
    EXPECT_FALSE(listings.MayHold(1, "Chess"));
    EXPECT_TRUE(listings.MayHold(2, "Chess")) << "not listed: asked as before";
    EXPECT_TRUE(listings.MayHold(3, "Chess"));
    EXPECT_TRUE(listings.MayHold(9, "Chess")) << "no such base";
}

// Favourites are matched to catalogue entries by exact gameName and site. Entries that differ only
// in case keep their own "stale" status.
TEST_F(InstalledScanTest, CopiesStatusAndInstalledToMatchingFavourites)
{
    Place(bases.installDir, Entry().title, Entry().exeName);
    // Its checksum differs from the placed file's CRC, so the scan sets "Update" and marks it
    // installed.
    CatalogueEntry installed = Entry(QStringLiteral("0x00000001")); // shows "Update"
    CatalogueEntry fresh;
    fresh.gameName = QStringLiteral("Go");
    fresh.site = QStringLiteral("Arena");
    fresh.title = QStringLiteral("Go Quibbit Arena");
    fresh.exeName = QStringLiteral("go.exe");
    // Released one day before the fixed clock, so this uninstalled entry gets "New".
    fresh.releaseDate = DateDaysBefore(clock, 1);
    CatalogueEntry quiet; // not found, no markers, no release date: no copy point
    quiet.gameName = QStringLiteral("Draughts");
    quiet.site = QStringLiteral("Arena");
    quiet.title = QStringLiteral("Draughts Quibbit Arena");
    quiet.exeName = QStringLiteral("draughts.exe");
    EntrySequence catalogue{installed, fresh, quiet};

    auto favorite = [](const QString& game, const QString& site) {
        CatalogueEntry f;
        f.gameName = game;
        f.site = site;
        f.status = QStringLiteral("stale");
        return f;
    };
    // Indexes 0 and 4 are the same game and site. Both must receive the copy, so duplicates are
    // each updated, not only the first.
    EntrySequence favorites{
        favorite(QStringLiteral("Chess"), QStringLiteral("Arena")),
        favorite(QStringLiteral("chess"), QStringLiteral("Arena")),
        favorite(QStringLiteral("Chess"), QStringLiteral("arena")),
        favorite(QStringLiteral("Go"), QStringLiteral("Arena")),
        favorite(QStringLiteral("Chess"), QStringLiteral("Arena")),
        favorite(QStringLiteral("Draughts"), QStringLiteral("Arena")),
    };
    // The expectations below are index-aligned with this favourites list.
    ScanInstalled(catalogue, favorites, bases, newest, clock);

    struct Expect {
        const char16_t* status;
        bool installed;
    } expected[] = {
        {u"Update", true}, {u"stale", false}, {u"stale", false},
        {u"New", false},   {u"Update", true}, {u"stale", false},
    };
    ASSERT_EQ(favorites.size(), std::size(expected));
    for (qsizetype i = 0; i < favorites.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(favorites[i].status, QString::fromUtf16(expected[i].status));
        EXPECT_EQ(favorites[i].installed, expected[i].installed);
    }
}

TEST_F(InstalledScanTest, ASecondRunOverAFreshLoadGivesTheSameResult)
{
    const QString date1 = DateDaysBefore(clock, 1);
    const QString date3 = DateDaysBefore(clock, 3);
    Place(bases.installDir, QStringLiteral("Chess Quibbit Arena"), QStringLiteral("chess.exe"));
    Place(bases.prevInstallDir, QStringLiteral("Go Quibbit Arena"), QStringLiteral("go.exe"));
    // Fields are separated by '#', and each line ends in CRLF. Poker and Dice carry dates relative
    // to the clock, while the other games use an old date.
    const QByteArray list =
        "Chess#Arena#Chess Quibbit Arena#chess.exe#chess_setup#0xcbf43926#1/1/2020#"
        "GEN:Classic chess:\r\n"
        "Go#Arena#Go Quibbit Arena#go.exe#go_setup#0x00000001#1/1/2020#"
        "BADGE:Gold:|UPDATE:Faster stones:|GEN:Go:\r\n"
        "Poker#Table#Poker Quibbit Table#poker.exe#poker_setup#0x1#" +
        date3.toLatin1() +
        "#GEN:Cards:\r\n"
        "Dice#Table#Dice Quibbit Table#dice.exe#dice_setup#0x1#" +
        date1.toLatin1() +
        "#STATUS:Beta@Soon:GEN:Dice:\r\n"
        "Bingo#Hall#Bingo Quibbit Hall#bingo.exe#bingo_setup#0x1#1/1/2020#"
        "STATUS:Closed@Gone for now:\r\n";
    // Written once and then reloaded by each run, so both scans start from identical entries.
    root.Write(QStringLiteral("gnames.txt"), list);

    auto run = [&](NewestRelease& newestRelease) {
        EntrySequence catalogue;
        EXPECT_TRUE(LoadListFile(root.File(QStringLiteral("gnames.txt")), catalogue));
        // The favourites are copies of Go and Dice taken before the scan, so the scan must update
        // them through matching, not by sharing objects.
        EntrySequence favorites{catalogue[1], catalogue[3]};
        ScanInstalled(catalogue, favorites, bases, newestRelease, clock);
        return std::pair{catalogue, favorites};
    };

    NewestRelease first;
    const auto [catalogue, favorites] = run(first);
    ASSERT_EQ(catalogue.size(), 5);
    struct Expect {
        bool installed;
        const char16_t* status;
        const char16_t* notes;
        const char16_t* updateNotes;
    } expected[] = {
        {true, u"", u"Classic chess", u""},
        {true, u"Badge", u"BADGE: Gold\r\n\r\nNOTE: Go", u"Faster stones"},
        {false, u"New", u"Cards", u""},
        {false, u"New", u"Dice", u""},
        {false, u"Closed", u"Gone for now", u""},
    };
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        SCOPED_TRACE(catalogue[i].gameName.toStdString());
        EXPECT_EQ(catalogue[i].installed, expected[i].installed);
        EXPECT_EQ(catalogue[i].status, QString::fromUtf16(expected[i].status));
        EXPECT_EQ(catalogue[i].notes, QString::fromUtf16(expected[i].notes));
        EXPECT_EQ(catalogue[i].updateNotes, QString::fromUtf16(expected[i].updateNotes));
    }
    EXPECT_EQ(favorites[0].status, u"Badge");
    EXPECT_TRUE(favorites[0].installed);
    EXPECT_EQ(favorites[1].status, u"New");
    // Dice's release, one day old, is the newest in the list, so its date is the one recorded.
    EXPECT_TRUE(first.hasNewRelease);
    EXPECT_EQ(first.Date(), refresh::AgeOfDate(date1, clock).date);

    // The first tab button clears the flag and keeps the date; the next run
    // over the same files finds nothing newer and the same entries.
    NewestRelease second = first;
    second.hasNewRelease = false;
    const auto [catalogue2, favorites2] = run(second);
    // The whole entries are compared, so any field the scan changes on a second pass would fail
    // here.
    EXPECT_EQ(catalogue2, catalogue);
    EXPECT_EQ(favorites2, favorites);
    EXPECT_EQ(second.Date(), first.Date());
    EXPECT_FALSE(second.hasNewRelease);
}

// Ordered() lists prevInstallDir first when set, then installDir, then the three platform folders.
// An empty prevInstallDir is dropped rather than listed as empty.
TEST(SearchBasesTest, BuildsTheFiveFoldersFromTheSettings)
{
    Settings settings = Settings::Defaults();
    settings.installDir = QStringLiteral("/srv/quibbits");
    const QStringList fixed{platform::GamesFolder(), platform::DefaultInstallDir(),
                            platform::SystemProgramsFolder()};

    settings.prevInstallDir.clear();
    EXPECT_EQ(SearchBases::FromSettings(settings).Ordered(),
              QStringList{QStringLiteral("/srv/quibbits")} + fixed);

    settings.prevInstallDir = QStringLiteral("/mnt/old");
    EXPECT_EQ(SearchBases::FromSettings(settings).Ordered(),
              (QStringList{QStringLiteral("/mnt/old"), QStringLiteral("/srv/quibbits")} + fixed));
}

} // namespace
