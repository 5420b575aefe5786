/*
 * Checks the favourites file. FavoritesFileBytes writes one CR LF line per entry, holding five
 * fields each followed by '#': game, site, title, exe and setup. SaveFavorites writes those bytes
 * to a path, and LoadListFile reads the same entries back. Saving replaces the whole file and puts
 * a regular file in place of a symlink at the path instead of writing through it. An empty list
 * removes the file, and a write failure leaves the old file and no stray files. The fixture gives
 * each test a temporary folder and clears the injected write fault afterwards.
 */
#include "TestSupport.h"
#include "catalogue/FavoritesFile.h"
#include "catalogue/ListFile.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using testsupport::TempFolder;

// Fills only the five fields the favourites file stores; the rest stay default, so read-back
// entries compare equal.
CatalogueEntry Favourite(const char* game, const char* site, const char* title = "",
                         const char* exe = "", const char* setup = "")
{
    CatalogueEntry e;
    e.gameName = QString::fromUtf8(game);
    e.site = QString::fromUtf8(site);
    e.title = QString::fromUtf8(title);
    e.exeName = QString::fromUtf8(exe);
    e.setupName = QString::fromUtf8(setup);
    return e;
}

class FavoritesTest : public ::testing::Test {
protected:
    TempFolder dir;
    QString path = dir.File(QStringLiteral("gnamesfav.txt"));
    // Clears any injected write error so one set in a test does not reach later tests.
    void TearDown() override { platform::SetWriteFaultForTesting(0); }
};

TEST_F(FavoritesTest, FiveFieldsEachFollowedByAHashCrLfLines)
{
    CatalogueEntry full =
        Favourite("Chess", "Arena", "Chess Quibbit - Arena", "Chess.exe", "chesssetup");
    // Notes and status are set here but must not appear in the bytes.
    full.notes = QStringLiteral("not written");
    full.status = QStringLiteral("Running");
    // Empty fields still get their '#', so the second line ends in four hashes, and '%' is written
    // as it is.
    EXPECT_EQ(FavoritesFileBytes({full, Favourite("100% Go", "Hub")}),
              QByteArray("Chess#Arena#Chess Quibbit - Arena#Chess.exe#chesssetup#\r\n"
                         "100% Go#Hub####\r\n"));
}

TEST_F(FavoritesTest, ReadsBackIntoTheSameFiveFields)
{
    const EntrySequence saved{
        Favourite("Chess", "Arena", "Chess Quibbit - Arena", "Chess.exe", "cs"),
        Favourite("Schäch %s", "Hub", "t"), Favourite("a", "b")};
    ASSERT_TRUE(SaveFavorites(saved, path));
    EntrySequence read;
    ASSERT_TRUE(LoadListFile(path, read));
    EXPECT_EQ(read, saved);
}

TEST_F(FavoritesTest, ThreeFavouritesReplaceWhateverTheFileHeld)
{
    // The old file is far longer than the new contents, so any bytes left from a write that did
    // not truncate or replace it would show.
    dir.Write(QStringLiteral("gnamesfav.txt"), QByteArray(10000, 'x') + "\r\nold#one#\r\n");
    ASSERT_TRUE(
        SaveFavorites({Favourite("a", "1"), Favourite("b", "2"), Favourite("c", "3")}, path));
    EXPECT_EQ(dir.Read(QStringLiteral("gnamesfav.txt")),
              QByteArray("a#1####\r\nb#2####\r\nc#3####\r\n"));
}

TEST_F(FavoritesTest, ALinkPlantedAtTheFileIsReplacedNeverWrittenThrough)
{
    TempFolder elsewhere;
    elsewhere.Write(QStringLiteral("victim"), "precious\n");
    // The favourites path becomes a symlink to a file in another folder.
    ASSERT_TRUE(QFile::link(elsewhere.File(QStringLiteral("victim")), path));
    ASSERT_TRUE(SaveFavorites({Favourite("a", "1")}, path));
    EXPECT_EQ(elsewhere.Read(QStringLiteral("victim")), QByteArray("precious\n"));
    // The link itself is gone, replaced by a regular file holding the new bytes.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(dir.Read(QStringLiteral("gnamesfav.txt")), QByteArray("a#1####\r\n"));
}

TEST_F(FavoritesTest, NoFavouritesRemoveTheFile)
{
    dir.Write(QStringLiteral("gnamesfav.txt"), "a#b#\r\n");
    ASSERT_TRUE(SaveFavorites({}, path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(SaveFavorites({}, path)); // already gone is fine
}

TEST_F(FavoritesTest, FullDiskKeepsTheOldFileWhole)
{
    const QByteArray old = "a#1####\r\nb#2####\r\n";
    dir.Write(QStringLiteral("gnamesfav.txt"), old);
    // Makes the write layer fail as a full disk would, with ENOSPC passed back through err.
    platform::SetWriteFaultForTesting(ENOSPC);
    int err = 0;
    EXPECT_FALSE(SaveFavorites({Favourite("new", "one")}, path, &err));
    EXPECT_EQ(err, ENOSPC);
    EXPECT_EQ(dir.Read(QStringLiteral("gnamesfav.txt")), old);
    // Listing hidden files too shows that no temporary file from the failed write was left in the
    // folder.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("gnamesfav.txt")});
}

TEST_F(FavoritesTest, UnwritableFolderKeepsTheOldFile)
{
    if (!testsupport::CanDropPrivileges())
        GTEST_SKIP() << "needs root and setpriv to act as an unprivileged user";
    const QByteArray old = "a#1####\r\n";
    dir.Write(QStringLiteral("gnamesfav.txt"), old);
    dir.Write(QStringLiteral("list.txt"), "x#y#\r\n");
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ::chmod(QFile::encodeName(dir.File(QStringLiteral("list.txt"))).constData(), 0644);
    // Both the write path, with a non-empty list, and the removal path, with an empty list, are
    // tried as the unprivileged user.
    for (bool emptyList : {false, true}) {
        SCOPED_TRACE(emptyList ? "removing" : "writing");
        if (emptyList)
            dir.Write(QStringLiteral("list.txt"), "");
        // Runs the built zendrel-fileop helper as nobody through setpriv, with the fav command,
        // the favourites path and list.txt.
        const auto r = testsupport::Run(
            QStringLiteral("setpriv"),
            testsupport::AsNobody()
                << testsupport::ProgramForNobody(
                       testsupport::BuiltProgram(QStringLiteral("zendrel-fileop")))
                << QStringLiteral("fav") << path << dir.File(QStringLiteral("list.txt")));
        EXPECT_NE(r.exitCode, 0) << r.err.toStdString();
        EXPECT_NE(r.exitCode, -1) << r.err.toStdString();
        // The old bytes must survive both attempts.
        EXPECT_EQ(dir.Read(QStringLiteral("gnamesfav.txt")), old);
    }
}

} // namespace
