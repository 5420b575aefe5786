// Start-up: the face's controls, the start tab, the catalogue read, bad input.
#include "WindowTestSupport.h"
#include "skinrules/FaceLayout.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableView>
#include <QTest>

using namespace windowtest;

namespace {

// Three games, each on its own site, with no duplicate names.
const QByteArray kThreeQuibbits = ListLine(QStringLiteral("Chess"), QStringLiteral("Arena")) +
                                  ListLine(QStringLiteral("Bingo"), QStringLiteral("Playhub")) +
                                  ListLine(QStringLiteral("Hearts"), QStringLiteral("Cardhall"));

// The shared fixture, used unchanged.
class StartTest : public WindowTest {};

TEST_F(StartTest, ControlsSitAtTheirPlacesAndStartHiddenOrShown)
{
    CZendrelDlg& window = Open(kThreeQuibbits);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zendrel"));
    // The window opens at a fixed size, whatever the catalogue holds.
    EXPECT_EQ(window.size(), QSize(363, 435));
    // FaceLayout gives each control's id and rectangle. Each listed control must exist, found by
    // its numeric object name, and sit exactly at that rectangle.
    for (const ControlPlace& place : FaceLayout()) {
        SCOPED_TRACE(place.controlId);
        QWidget* control = Control(place.controlId);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), place.rect);
    }
    for (int id : {ControlId::kSettingsButton, ControlId::kHelpButton, ControlId::kBugButton,
                   ControlId::kAccountButton, ControlId::kSearchBox, ControlId::kFavButton,
                   ControlId::kGetMoreTab, ControlId::kInstalledTab, ControlId::kFavoritesTab,
                   ControlId::kList, ControlId::kInfoBox})
        EXPECT_TRUE(Shown(id)) << id;
    // These are hidden at start. The action buttons, for example, appear only once a row is
    // selected.
    for (int id : {ControlId::kOkButton, ControlId::kCancelButton, ControlId::kTabControl,
                   ControlId::kLaunchButton, ControlId::kInstallButton,
                   ControlId::kFindMyQuibbitsButton, ControlId::kUpdateAllButton,
                   ControlId::kStopButton, ControlId::kTickerArea, ControlId::kSunkenFrame})
        EXPECT_FALSE(Shown(id)) << id;
    EXPECT_TRUE(Control(ControlId::kInfoBox)->isEnabled())
        << "the start-up refresh enables the info box";
}

TEST_F(StartTest, TheWindowGetsItsIconOnceItShows)
{
    CZendrelDlg& window = Open(kThreeQuibbits);
    // The icon is set only after the window is exposed, so the test waits up to five seconds for
    // it instead of reading it at once.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.windowIcon().isNull(); }, 5000));
    const QList<QSize> sizes = window.windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(256, 256)))
        << "every size of the program's icon";
}

TEST_F(StartTest, ButtonsCarryCaptionsTooltipsAndTheNamesTheirPicturesShow)
{
    Open(kThreeQuibbits);
    // The caption carries state for the code; a screen reader hears what the
    // picture shows.
    struct Case {
        int id;
        const char* caption;
        const char* tooltip;
        const char* shown;
    } cases[] = {{ControlId::kSettingsButton, "settings", "Settings", "Settings"},
                 {ControlId::kHelpButton, "help", "Help", "Help"},
                 {ControlId::kBugButton, "Bug", "Report a bug", "Report a bug"},
                 {ControlId::kAccountButton, "Gift", "My account", "My account"},
                 {ControlId::kFavButton, "fav +", "", "Add to Favorites"},
                 {ControlId::kGetMoreTab, "tab0", "", "Get more"},
                 {ControlId::kInstalledTab, "tab1", "", "Installed"},
                 {ControlId::kFavoritesTab, "tab2", "", "Favorites"},
                 {ControlId::kUpdateAllButton, "Updte all", "", "Update all"},
                 {ControlId::kInstallButton, "Install", "", "Install"},
                 {ControlId::kLaunchButton, "Launch", "", "Launch"},
                 {ControlId::kFindMyQuibbitsButton, "Find my quibbits", "", "Find my quibbits"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Caption(c.id), QLatin1String(c.caption));
        EXPECT_EQ(Button(c.id)->toolTip(), QLatin1String(c.tooltip));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Button(c.id));
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Button);
        // Name and Description both give the shown text, never the caption.
        EXPECT_EQ(accessible->text(QAccessible::Name), QLatin1String(c.shown));
        EXPECT_EQ(accessible->text(QAccessible::Description), QLatin1String(c.shown));
        ASSERT_NE(accessible->actionInterface(), nullptr);
        EXPECT_TRUE(accessible->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        // Every button listed here shows the pointing-hand cursor.
        EXPECT_EQ(Button(c.id)->cursor().shape(), Qt::PointingHandCursor);
    }
}

TEST_F(StartTest, ListHasItsColumnsFontAndBackground)
{
    Open(kThreeQuibbits);
    // Controls are found by an object name equal to their numeric id.
    auto* list = Window().findChild<QTableView*>(QString::number(ControlId::kList));
    const QStringList headers = {QStringLiteral("GAME NAME"), QStringLiteral("SITE"),
                                 QStringLiteral("STATUS")};
    // Fixed pixel widths for GAME NAME, SITE and STATUS, in that order.
    const int widths[] = {160, 79, 75};
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(list->model()->headerData(column, Qt::Horizontal).toString(), headers[column]);
        EXPECT_EQ(list->columnWidth(column), widths[column]);
    }
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->font().family(), QStringLiteral("Courier New"));
    EXPECT_DOUBLE_EQ(list->font().pointSizeF(), 12.0);
    // Checks that the font actually resolved is fixed-pitch, not just that the family name was
    // set.
    EXPECT_TRUE(QFontInfo(list->font()).fixedPitch());
    // The list's viewport paints its background with a textured brush, not a plain colour.
    EXPECT_FALSE(list->viewport()->palette().base().texture().isNull());
    auto* info = Window().findChild<QPlainTextEdit*>(QString::number(ControlId::kInfoBox));
    EXPECT_EQ(info->font().pixelSize(), 14);
    auto* tabs = Window().findChild<QTabBar*>(QString::number(ControlId::kTabControl));
    // The tab bar keeps three tabs even though kTabControl itself starts hidden.
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Favorites"));
}

TEST_F(StartTest, StartTabComesFromTheSettings)
{
    struct Case {
        const char* stored;
        int tab;
        QStringList games;
    } cases[] = {
        {"", 0, {QStringLiteral("Bingo"), QStringLiteral("Chess"), QStringLiteral("Hearts")}},
        {"Starttab:=1\r\n", 1, {}},
        {"Starttab:=2\r\n", 2, {QStringLiteral("Hearts")}},
        {"Starttab:=3\r\n",
         0,
         {QStringLiteral("Bingo"), QStringLiteral("Chess"), QStringLiteral("Hearts")}},
        {"Starttab:=-1\r\n",
         0,
         {QStringLiteral("Bingo"), QStringLiteral("Chess"), QStringLiteral("Hearts")}},
        {"Starttab:=two\r\n",
         0,
         {QStringLiteral("Bingo"), QStringLiteral("Chess"), QStringLiteral("Hearts")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case writes its own settings and favourites before opening. The sound stays off so
        // start-up does not wait on it.
        WriteSettings(QByteArray("[SOUND]\r\nPlaySoundOnStart:=0\r\n[GENERAL]\r\n") + c.stored);
        testsupport::WriteFile(ProgramFile(QStringLiteral("gnamesfav.txt")),
                               "Hearts#Cardhall#Hearts Quibbit - Cardhall#Hearts.exe#HS#\r\n");
        Open(kThreeQuibbits);
        EXPECT_EQ(Window().CurrentTab(), c.tab);
        QStringList games = Games();
        // Sorted because only which games are shown is checked, not their order.
        games.sort();
        EXPECT_EQ(games, c.games);
        // The search box starts out showing its placeholder as its text.
        EXPECT_EQ(SearchBoxText(), SearchPlaceholder());
        const int highlighted[] = {159, 160, 161};
        // The tab buttons have consecutive ids from kGetMoreTab, so adding the tab index gives the
        // chosen tab's button. highlighted[] holds the expected normal picture for each tab.
        EXPECT_EQ(Button(ControlId::kGetMoreTab + c.tab)->Bitmaps().normal, highlighted[c.tab]);
        Close();
    }
}

TEST_F(StartTest, HostileCataloguesStillOpenTheWindow)
{
    QByteArray many;
    // 3000 lines with names over 200 characters, spread over seven sites.
    for (int i = 0; i < 3000; ++i)
        many += ListLine(QStringLiteral("Game %1 ").arg(i) + QString(200, QLatin1Char('x')),
                         QStringLiteral("Site%1").arg(i % 7));
    // Covers a percent sign in a name, a non-Latin game and site, an exact duplicate Chess line,
    // pipes inside fields, and a dot-dot name with a path as its exe. All six lines must become
    // rows, the duplicate included.
    const QByteArray odd = ListLine(QStringLiteral("100% Quiz"), QStringLiteral("Arena")) +
                           ListLine(QStringLiteral("Шахматы"), QStringLiteral("Арена")) +
                           ListLine(QStringLiteral("Chess"), QStringLiteral("Arena")) +
                           ListLine(QStringLiteral("Chess"), QStringLiteral("Arena")) +
                           "Pipe|Game#Pi|pe#t#e.exe#s#\r\n" +
                           "../../escape#Arena#..#/etc/passwd#x#\r\n";
    struct Case {
        const char* name;
        QByteArray list;
        int rows;
    } cases[] = {{"thousands of long names", many, 3000},
                 {"percent, pipes, non-Latin, duplicates, unsafe names", odd, 6},
                 {"empty", QByteArray(""), 0},
                 {"only line ends", QByteArray("\r\n\n\r"), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.list);
        EXPECT_EQ(static_cast<int>(Window().ListModel().Rows().size()), c.rows);
        EXPECT_TRUE(Window().isVisible());
        // Only when there are rows: selecting the first shown one must bring up one of the two
        // action buttons.
        if (c.rows > 0) {
            const QString first = Games().first();
            EXPECT_TRUE(SelectRow(first));
            EXPECT_TRUE(Shown(ControlId::kInstallButton) || Shown(ControlId::kLaunchButton));
        }
        Close();
    }
}

TEST_F(StartTest, MissingOrUnreadableListFileWithoutServerStartsEmptyAndSaysWhy)
{
    // No server answers: the download fails and no local list can be read.
    const QString expected = QStringLiteral("Failed to load updated list! - blocked by antivirus "
                                            "or firewall\r\n\r\nUsing default list");
    // A null array makes Open skip writing gnames.txt. With no server answering, the window has
    // neither a downloaded list nor a local one.
    Open(QByteArray());
    EXPECT_TRUE(Games().isEmpty());
    EXPECT_EQ(InfoText(), expected);
    Close();
    // A directory where the list file should be. The window must start empty and leave it in
    // place.
    QDir().mkpath(ProgramFile(QStringLiteral("gnames.txt")));
    Open(QByteArray());
    EXPECT_TRUE(Games().isEmpty());
    EXPECT_EQ(InfoText(), expected);
    EXPECT_TRUE(QFileInfo(ProgramFile(QStringLiteral("gnames.txt"))).isDir()) << "left as it was";
}

} // namespace
