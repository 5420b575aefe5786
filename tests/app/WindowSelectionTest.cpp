// The selected row decides the action button; the favourite button.
#include "WindowTestSupport.h"
#include "catalogue/FileCrc32.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <cerrno>

using namespace windowtest;

namespace {

// Four catalogue lines. Hearts appears twice, on Cardhall and on Arena, so tests can pick a row by
// site and keep two favourites with the same game name. Chess is the first line, and the launch
// test expects Catalogue().first() to be its entry.
const QByteArray kCatalogue = ListLine(QStringLiteral("Chess"), QStringLiteral("Arena")) +
                              ListLine(QStringLiteral("Bingo"), QStringLiteral("Playhub")) +
                              ListLine(QStringLiteral("Hearts"), QStringLiteral("Cardhall")) +
                              ListLine(QStringLiteral("Hearts"), QStringLiteral("Arena"));

class SelectionTest : public WindowTest {
protected:
    // The folder name is the title that ListLine builds for Chess on Arena, followed by the exe
    // field. The window looks for exactly this folder under a base. Returns the full path so a
    // test can compare it and remove it.
    QString InstallChess(const QString& base)
    {
        return InstallExecutable(base, QStringLiteral("Chess Quibbit - Arena"),
                                 QStringLiteral("Chess.exe"));
    }
    // A favourites file that can't be opened, such as a missing file or a directory, reads as no
    // lines. Empty pieces from the CRLF split are dropped, so the final line end adds no entry:
    // "A\r\nB\r\n" splits into A, B and "", and this returns {A, B}.
    QStringList FavoriteLines()
    {
        QFile file(ProgramFile(QStringLiteral("gnamesfav.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        return lines;
    }
};

TEST_F(SelectionTest, NoSelectionHidesBothActionButtons)
{
    Open(kCatalogue);
    EXPECT_FALSE(Shown(ControlId::kLaunchButton));
    EXPECT_FALSE(Shown(ControlId::kInstallButton));
    // The hidden install button already carries its caption before any row is chosen.
    EXPECT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Install"));
}

TEST_F(SelectionTest, NotInstalledOffersInstallWithTheNotes)
{
    Open(kCatalogue);
    ASSERT_TRUE(SelectRow(QStringLiteral("Bingo")));
    EXPECT_TRUE(Shown(ControlId::kInstallButton));
    EXPECT_FALSE(Shown(ControlId::kLaunchButton));
    EXPECT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Install"));
    EXPECT_EQ(Button(ControlId::kInstallButton)->Bitmaps(), (PictureSet{141, 152, 141, 141}));
    // The catalogue's default notes field is "GEN:Bingo notes.:", and only its inner text reaches
    // the info box.
    EXPECT_EQ(InfoText(), QStringLiteral("Bingo notes."));
}

TEST_F(SelectionTest, InstalledUnderAnyBaseOffersLaunch)
{
    struct Case {
        const char* name;
        QString base;
    } cases[] = {
        {"install folder", QStringLiteral("/Games/Zendrel Quibbits")},
        {"games folder", QStringLiteral("/Games")},
    };
    // Each case opens a fresh window and removes its exe after Close. The next case can then find
    // Chess only under its own base: the install folder itself, or its parent /Games.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Placed after the start-up scan: the selection itself must find it.
        Open(kCatalogue);
        const QString exe = InstallChess(Home() + c.base);
        ASSERT_TRUE(SelectRow(QStringLiteral("Chess")));
        EXPECT_TRUE(Shown(ControlId::kLaunchButton));
        EXPECT_FALSE(Shown(ControlId::kInstallButton));
        EXPECT_EQ(Caption(ControlId::kLaunchButton), QStringLiteral("Launch"));
        EXPECT_TRUE(Button(ControlId::kLaunchButton)->isEnabled());
        EXPECT_EQ(Button(ControlId::kLaunchButton)->Bitmaps(), (PictureSet{140, 150, 140, 140}));
        // installedPath holds the path the selection found, so the search under either base must
        // reach the very file InstallChess wrote.
        EXPECT_EQ(Window().Catalogue().first().installedPath, exe);
        EXPECT_EQ(InfoText(), QStringLiteral("Chess notes."));
        Close();
        QFile::remove(exe);
    }
}

TEST_F(SelectionTest, UpdateAndRunningChooseTheirCaptions)
{
    Open(kCatalogue);
    InstallChess(Home() + QStringLiteral("/Games/Zendrel Quibbits"));
    // The entry is changed in place after start-up, so the next selection must read the new flags
    // rather than what the start-up scan saw.
    Window().ChangeEntry(QStringLiteral("Chess"), QStringLiteral("Arena"), [](CatalogueEntry& e) {
        e.updateAvailable = true;
        e.updateNotes = QStringLiteral("Chess 2.0 notes.");
    });
    ASSERT_TRUE(SelectRow(QStringLiteral("Chess")));
    EXPECT_TRUE(Shown(ControlId::kInstallButton));
    EXPECT_FALSE(Shown(ControlId::kLaunchButton));
    EXPECT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Update"));
    // Only the normal picture is checked for the Update state.
    EXPECT_EQ(Button(ControlId::kInstallButton)->Bitmaps().normal, 144);
    EXPECT_EQ(InfoText(), QStringLiteral("Chess 2.0 notes."));

    // On Favorites, a not-installed row after one that needed an update
    // keeps the caption "Update".
    ASSERT_TRUE(SelectRow(QStringLiteral("Bingo")));
    EXPECT_EQ(Caption(ControlId::kInstallButton), QStringLiteral("Update"));

    // Clearing the update flag and setting the status to Running turns the launch button into a
    // disabled button. Its caption is the status, and it uses the same picture in all four states.
    Window().ChangeEntry(QStringLiteral("Chess"), QStringLiteral("Arena"), [](CatalogueEntry& e) {
        e.updateAvailable = false;
        e.status = QStringLiteral("Running");
    });
    ASSERT_TRUE(SelectRow(QStringLiteral("Chess")));
    EXPECT_TRUE(Shown(ControlId::kLaunchButton));
    EXPECT_EQ(Caption(ControlId::kLaunchButton), QStringLiteral("Running"));
    EXPECT_FALSE(Button(ControlId::kLaunchButton)->isEnabled());
    EXPECT_EQ(Button(ControlId::kLaunchButton)->Bitmaps(), (PictureSet{143, 143, 143, 143}));
    // The STATUS column shows the same status on the Chess row. The row is located by the game's
    // position in the shown list.
    EXPECT_EQ(Column(2)[Games().indexOf(QStringLiteral("Chess"))], QStringLiteral("Running"));
}

TEST_F(SelectionTest, StartFailureTextsStayInTheInfoBox)
{
    Open(kCatalogue);
    ASSERT_TRUE(SelectRow(QStringLiteral("Bingo")));
    // A message put in the info box outlives the next selection, even though a selection otherwise
    // fills the box with that row's notes.
    Window().SetInfoText(QStringLiteral("Launch: the file was not found"));
    ASSERT_TRUE(SelectRow(QStringLiteral("Chess")));
    EXPECT_EQ(InfoText(), QStringLiteral("Launch: the file was not found"));
}

TEST_F(SelectionTest, FavouritesAreAddedOnceRemovedFirstAndSavedAtOnce)
{
    Open(kCatalogue);
    ASSERT_TRUE(SelectRow(QStringLiteral("Chess")));
    Click(ControlId::kFavButton);
    ASSERT_TRUE(SelectRow(QStringLiteral("Chess")));
    Click(ControlId::kFavButton);
    // The second click on Chess adds nothing. The saved line holds only the first five catalogue
    // fields, each followed by '#'. Checksum, date and notes are left out.
    EXPECT_EQ(FavoriteLines(),
              QStringList{
                  QStringLiteral("Chess#Arena#Chess Quibbit - Arena#Chess.exe#ArenaChessSetup#")});
    ASSERT_TRUE(SelectRow(QStringLiteral("Hearts")));
    Click(ControlId::kFavButton);
    EXPECT_EQ(FavoriteLines().size(), 2);

    // The Favorites tab lists only the two saved favourites.
    Click(ControlId::kFavoritesTab);
    EXPECT_EQ(Games().size(), 2);
    ASSERT_TRUE(SelectRow(QStringLiteral("Hearts")));
    // On the Favorites tab the same button removes the selected row, and the file is rewritten at
    // once rather than at close.
    Click(ControlId::kFavButton);
    EXPECT_EQ(Games(), QStringList{QStringLiteral("Chess")});
    EXPECT_EQ(FavoriteLines().size(), 1);
    Close();
    EXPECT_EQ(FavoriteLines().size(), 1) << "closing writes the same favourites";
}

TEST_F(SelectionTest, FavouritesThatCannotBeSavedSayWhyInWords)
{
    struct Case {
        int err;
        const char* cause;
    };
    const Case cases[] = {
        {EACCES, "permission was denied"},
        {EROFS, "the disk is read-only"},
        {ENOSPC, "the disk is full"},
        {EIO, "an input/output error occurred"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        Open(kCatalogue);
        ASSERT_TRUE(SelectRow(QStringLiteral("Chess")));
        // The next write fails with this errno. The info box must name the cause in words.
        platform::SetWriteFaultForTesting(c.err);
        Click(ControlId::kFavButton);
        // The injected error is cleared straight after the click, so the reads below and the save
        // at Close write normally.
        platform::SetWriteFaultForTesting(0);
        EXPECT_EQ(
            InfoText(),
            QStringLiteral("Your favourites could not be saved: %1.").arg(QLatin1String(c.cause)));
        EXPECT_TRUE(FavoriteLines().isEmpty()) << "nothing was written";
        // Closing saves them after all: the next case starts without.
        Close();
        // The save at Close did write the favourite, so the file is removed to keep cases
        // independent.
        QFile::remove(ProgramFile(QStringLiteral("gnamesfav.txt")));
    }
}

TEST_F(SelectionTest, RemovingTakesTheFirstFavouriteWithThatGameName)
{
    testsupport::WriteFile(
        ProgramFile(QStringLiteral("gnamesfav.txt")),
        "Hearts#Cardhall#Hearts Quibbit - Cardhall#Hearts.exe#CardhallHeartsSetup#\r\n"
        "Hearts#Arena#Hearts Quibbit - Arena#Hearts.exe#ArenaHeartsSetup#\r\n");
    // Start tab 2 opens on Favorites, so the list shows just the two Hearts lines from the file.
    WriteSettings("[SOUND]\r\nPlaySoundOnStart:=0\r\n[GENERAL]\r\nStarttab:=2\r\n");
    Open(kCatalogue);
    ASSERT_EQ(Games().size(), 2);
    // The Arena row is selected; the Cardhall one goes, being first.
    ASSERT_TRUE(SelectRow(QStringLiteral("Hearts"), QStringLiteral("Arena")));
    Click(ControlId::kFavButton);
    ASSERT_EQ(Window().Favorites().size(), 1);
    EXPECT_EQ(Window().Favorites().first().site, QStringLiteral("Arena"));
    // The file is rewritten with only the remaining Arena line, in the same five-field form it was
    // read in.
    EXPECT_EQ(FavoriteLines(),
              QStringList{QStringLiteral(
                  "Hearts#Arena#Hearts Quibbit - Arena#Hearts.exe#ArenaHeartsSetup#")});
}

TEST_F(SelectionTest, ClosingWithoutFavouritesRemovesTheFileButNeverAnUnreadableOne)
{
    // An empty favourites file. Closing with no favourites deletes the file rather than rewriting
    // it.
    testsupport::WriteFile(ProgramFile(QStringLiteral("gnamesfav.txt")), "");
    Open(kCatalogue);
    Close();
    EXPECT_FALSE(QFile::exists(ProgramFile(QStringLiteral("gnamesfav.txt"))));

    // A favourites path that cannot be read as a file is left alone.
    QDir().mkpath(ProgramFile(QStringLiteral("gnamesfav.txt")));
    Open(kCatalogue);
    Close();
    // A directory at the favourites path survives Close untouched.
    EXPECT_TRUE(QFileInfo(ProgramFile(QStringLiteral("gnamesfav.txt"))).isDir());
}

} // namespace
