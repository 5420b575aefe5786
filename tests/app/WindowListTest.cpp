// Tabs, search box and column sorting, driven through the controls.
#include "WindowTestSupport.h"
#include "mainlist/ShownText.h"
#include "platform/IniFile.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

using namespace windowtest;

namespace {

// Five entries chosen for search and sort cases. Two Arena names share the letters "ch", "apple"
// starts lower case, and "Émile" starts outside A to Z. A code-unit sort therefore puts the
// upper-case names first, then "apple", then "Émile".
const QByteArray kCatalogue = ListLine(QStringLiteral("Chess Classic"), QStringLiteral("Arena")) +
                              ListLine(QStringLiteral("Checkers"), QStringLiteral("Arena")) +
                              ListLine(QStringLiteral("Zoo"), QStringLiteral("Playhub")) +
                              ListLine(QStringLiteral("apple"), QStringLiteral("Cardhall")) +
                              ListLine(QStringLiteral("Émile"), QStringLiteral("Puzzleport"));

// Adds helpers that read settings and list state and drive the column headers through real mouse
// clicks.
class ListTest : public WindowTest {
protected:
    // Reads the Starttab: key from the GENERAL section of Zendrel.ini in the program folder. The
    // default of -7 is no tab number, so a result of -7 means no tab was ever stored, which is
    // different from a stored tab 0.
    int StoredStartTab()
    {
        return platform::GetProfileInt(ProgramFile(QStringLiteral("Zendrel.ini")), u"GENERAL",
                                       u"Starttab:", -7);
    }
    // Sorts the visible names so the comparison does not depend on the list's current row order.
    // QStringList::sort is case-sensitive by default.
    QStringList SortedGames()
    {
        QStringList games = Games();
        games.sort();
        return games;
    }
    // Clicks the middle of the header section, so the view's own header handling decides the sort,
    // as it would for a user. sectionViewportPosition already allows for horizontal scrolling.
    void ClickHeader(int column)
    {
        auto* list = Window().findChild<QTableView*>(QString::number(ControlId::kList));
        QHeaderView* header = list->horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
};

// The tab buttons map to indexes this way: Get more is 0, Installed is 1 and Favorites is 2. Each
// switch writes its index to the ini file and puts the placeholder back in the search box.
TEST_F(ListTest, TabButtonsSwitchViewsStoreTheStartTabAndResetTheSearch)
{
    Open(kCatalogue);
    TypeSearch(QStringLiteral("ch"));
    EXPECT_EQ(SortedGames(),
              (QStringList{QStringLiteral("Checkers"), QStringLiteral("Chess Classic")}));

    // No favourites were added, so the Favorites view is empty even though the "ch" search has
    // just been cleared.
    Click(ControlId::kFavoritesTab);
    EXPECT_EQ(Window().CurrentTab(), 2);
    EXPECT_EQ(StoredStartTab(), 2);
    EXPECT_EQ(SearchBoxText(), SearchPlaceholder());
    EXPECT_TRUE(Games().isEmpty());
    EXPECT_EQ(Caption(ControlId::kFavButton), QStringLiteral("fav -"));
    // The expected bitmap ids are compared as they stand. Only the current tab's button, the
    // favourites button and another tab's button are checked.
    EXPECT_EQ(Button(ControlId::kFavButton)->Bitmaps().normal, 147);
    EXPECT_EQ(Button(ControlId::kFavoritesTab)->Bitmaps().normal, 161);
    EXPECT_EQ(Button(ControlId::kGetMoreTab)->Bitmaps().normal, 136);

    Click(ControlId::kInstalledTab);
    EXPECT_EQ(Window().CurrentTab(), 1);
    EXPECT_EQ(StoredStartTab(), 1);
    EXPECT_TRUE(Shown(ControlId::kFindMyQuibbitsButton))
        << "an empty Installed view offers Find my quibbits";
    EXPECT_EQ(Caption(ControlId::kFavButton), QStringLiteral("fav +"));

    Click(ControlId::kGetMoreTab);
    EXPECT_EQ(Window().CurrentTab(), 0);
    EXPECT_EQ(StoredStartTab(), 0);
    EXPECT_FALSE(Shown(ControlId::kFindMyQuibbitsButton));
    // The search reset on the earlier tab switch means all five catalogue entries show again.
    EXPECT_EQ(Games().size(), 5);
}

TEST_F(ListTest, ClickingTheCurrentTabDoesNothingExceptInstalledWithASelection)
{
    const QString base = Home() + QStringLiteral("/Games/Zendrel Quibbits");
    Open(kCatalogue);
    // The executable goes into a "<game> Quibbit - <site>" folder under ~/Games/Zendrel Quibbits.
    // Selecting the row is what lets the window find it.
    InstallExecutable(base, QStringLiteral("Zoo Quibbit - Playhub"), QStringLiteral("Zoo.exe"));
    ASSERT_TRUE(SelectRow(QStringLiteral("Zoo")));
    Click(ControlId::kGetMoreTab);
    // The window opens on Get more, so this click is on the tab already shown.
    EXPECT_GE(SelectedRow(), 0) << "a click on the current Get more keeps the selection";
    EXPECT_EQ(StoredStartTab(), -7) << "and stores nothing";

    // Selecting it found the executable: the quibbit now counts as installed.
    Click(ControlId::kInstalledTab);
    EXPECT_EQ(Games(), QStringList{QStringLiteral("Zoo")});
    ASSERT_TRUE(SelectRow(QStringLiteral("Zoo")));
    // The second click is on the tab already shown, yet Installed still refills. Zoo stays listed
    // because it was found installed.
    Click(ControlId::kInstalledTab);
    EXPECT_EQ(SelectedRow(), -1) << "Installed refreshes and drops the selection";
    EXPECT_EQ(Games(), QStringList{QStringLiteral("Zoo")});
}

TEST_F(ListTest, AHugeGameNameShowsCutWhileItsEntryKeepsItWhole)
{
    // 8 × 1024 × 1024 = 8,388,608 'G' characters, far beyond any cell or info-box limit.
    const QString huge(8 * 1024 * 1024, u'G');
    CZendrelDlg& window = Open(ListLine(huge, QStringLiteral("Arena")) +
                               ListLine(QStringLiteral("Chess"), QStringLiteral("Arena")));
    auto* list = window.findChild<QTableView*>(QString::number(ControlId::kList));
    const int row = window.ListModel().FindRow(huge, QStringLiteral("Arena"));
    ASSERT_GE(row, 0);
    const QString shown = list->model()->index(row, 0).data().toString();
    // The cell text is cut to exactly kCellTextLimit characters, and its last character is the
    // ellipsis U+2026.
    EXPECT_EQ(shown.size(), kCellTextLimit);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_FALSE(list->grab().isNull()) << "the list paints with it";
    ASSERT_EQ(window.Catalogue().size(), 2);
    // Summing the two lengths avoids depending on which entry comes first. "Chess" adds 5, so the
    // total proves the catalogue stored the huge name uncut.
    EXPECT_EQ(window.Catalogue().front().gameName.size() +
                  window.Catalogue().back().gameName.size(),
              huge.size() + 5);
    // Its notes, as long, show cut in the info box; the whole name is what a
    // favourite keeps.
    ASSERT_TRUE(SelectRow(huge));
    const QString info =
        window.findChild<QPlainTextEdit*>(QString::number(ControlId::kInfoBox))->toPlainText();
    // The info box only has an upper bound, so its text can be shorter than kInfoTextLimit.
    EXPECT_LE(info.size(), kInfoTextLimit);
    EXPECT_TRUE(info.endsWith(QChar(0x2026)));
    Click(ControlId::kFavButton);
    // Every character is 'G', so toLatin1 gives the same bytes the favourites file must hold.
    EXPECT_TRUE(testsupport::ReadFile(ProgramFile(QStringLiteral("gnamesfav.txt")))
                    .contains(huge.toLatin1()));
}

TEST_F(ListTest, SearchNarrowsTheViewByGameOrSite)
{
    // Each case pairs the typed text with the sorted names expected. An empty list means nothing
    // matches.
    struct Case {
        const char* typed;
        QStringList games;
    } cases[] = {
        {"chess", {QStringLiteral("Chess Classic")}},
        {"ARENA", {QStringLiteral("Checkers"), QStringLiteral("Chess Classic")}},
        {"chess|arena", {}},
        {"pp", {QStringLiteral("apple")}},
        {" classic", {QStringLiteral("Chess Classic")}},
        {"classic ", {}},
        {"émile", {}}, // only A to Z fold
        {"Émile", {QStringLiteral("Émile")}},
    };
    Open(kCatalogue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* box = Window().findChild<QLineEdit*>(QString::number(ControlId::kSearchBox));
        // Clearing first stops each case's typing from being appended to the previous one.
        box->clear();
        TypeSearch(QString::fromUtf8(c.typed));
        EXPECT_EQ(SortedGames(), c.games);
    }
}

TEST_F(ListTest, PlaceholderVanishesOnFocusAndCountsAsNoSearch)
{
    Open(kCatalogue);
    auto* box = Window().findChild<QLineEdit*>(QString::number(ControlId::kSearchBox));
    EXPECT_EQ(box->text(), SearchPlaceholder());
    // Focusing the box by mouse removes the placeholder. An empty box lists everything.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(box->text(), QString());
    EXPECT_EQ(Games().size(), 5);

    // The placeholder is ignored only as a prefix of the text. The next check shows the same text
    // elsewhere in the box is searched literally.
    box->setText(SearchPlaceholder() + QStringLiteral("zoo"));
    EXPECT_EQ(Games().size(), 5) << "placeholder followed by more is no search";
    box->setText(QStringLiteral("zoo") + SearchPlaceholder());
    EXPECT_TRUE(Games().isEmpty()) << "the same text after other characters is a search";
}

TEST_F(ListTest, EnterAndEscapeInTheSearchBoxDoNotCloseTheWindow)
{
    Open(kCatalogue);
    TypeSearch(QStringLiteral("zoo"));
    auto* box = Window().findChild<QLineEdit*>(QString::number(ControlId::kSearchBox));
    // Each key goes both to the box and to the window itself, because the window's own key
    // handling could otherwise close it on Return or Escape.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(box, key);
        QTest::keyClick(&Window(), key);
    }
    // The short wait lets any queued close or accept event run before visibility and result are
    // checked.
    QTest::qWait(50);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Window().result(), 0);
    EXPECT_EQ(Games(), QStringList{QStringLiteral("Zoo")});
}

// The first click on column 0 sorts ascending. The second click reverses that, so "Émile" comes
// first. The third click, on column 1, flips the same flag back, so the sites come out ascending.
TEST_F(ListTest, HeaderClicksShareOneDirectionFlag)
{
    Open(kCatalogue);
    ClickHeader(0);
    EXPECT_EQ(Games(), (QStringList{QStringLiteral("Checkers"), QStringLiteral("Chess Classic"),
                                    QStringLiteral("Zoo"), QStringLiteral("apple"),
                                    QStringLiteral("Émile")}));
    ClickHeader(0);
    EXPECT_EQ(Games().first(), QStringLiteral("Émile"));
    ClickHeader(1);
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("Arena"), QStringLiteral("Arena"),
                                      QStringLiteral("Cardhall"), QStringLiteral("Playhub"),
                                      QStringLiteral("Puzzleport")}));
}

// Two entries get statuses before a search refills the list.
TEST_F(ListTest, RefillSortsStatusesFirstAndHeaderClicksStartAscending)
{
    Open(kCatalogue);
    Window().ChangeEntry(QStringLiteral("Zoo"), QStringLiteral("Playhub"),
                         [](CatalogueEntry& e) { e.status = QStringLiteral("Update"); });
    Window().ChangeEntry(QStringLiteral("apple"), QStringLiteral("Cardhall"),
                         [](CatalogueEntry& e) { e.status = QStringLiteral("New"); });
    ClickHeader(0);
    // "p" matches "apple" by name, and Zoo and Émile by their sites Playhub and Puzzleport. The
    // refill puts the rows with a status first, "apple" ("New") then "Zoo" ("Update"), and the row
    // without one last.
    TypeSearch(QStringLiteral("p")); // a refill
    EXPECT_EQ(Games(), (QStringList{QStringLiteral("apple"), QStringLiteral("Zoo"),
                                    QStringLiteral("Émile")}));
    ClickHeader(2);
    // The row with no status stays last in both orders. Only the two status rows swap between
    // clicks.
    EXPECT_EQ(Column(2), (QStringList{QStringLiteral("Update"), QStringLiteral("New"), QString()}));
    ClickHeader(2);
    EXPECT_EQ(Column(2), (QStringList{QStringLiteral("New"), QStringLiteral("Update"), QString()}));
}

} // namespace
