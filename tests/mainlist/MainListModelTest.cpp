/*
 * Tests MainListModel, the three-column table model of the main list, through its public calls
 * while a QAbstractItemModelTester watches every change. Rows come in by Fill, either as ready
 * texts or as positions into an entry sequence. Fill resets the model once and orders the rows by
 * status with the direction flag set to descending. OnHeaderClick flips that single flag and
 * stably sorts by the clicked column, and SortAfterRefill sorts by status again. FindRow and
 * SetStatus look rows up by exact game and site. Texts longer than kCellTextLimit are cut only
 * where data() shows them.
 */
#include "mainlist/MainListModel.h"

#include "MainListTestRows.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <gtest/gtest.h>

namespace {

// Reads the game column as the view shows it, top row first, so sort results compare as lists of
// names.
std::vector<QString> Games(const MainListModel& model)
{
    std::vector<QString> games;
    for (int row = 0; row < model.rowCount(); ++row)
        games.push_back(model.data(model.index(row, kGameColumn)).toString());
    return games;
}

// Builds the expected name list to compare with Games.
std::vector<QString> G(std::initializer_list<const char*> names)
{
    std::vector<QString> games;
    for (const char* n : names)
        games.push_back(U(n));
    return games;
}

// A refill as it arrives: sequence order, mixed statuses.
const ListRows kRefill = {
    Row("Chess", "Hub"),   Row("Bingo", "Arena", "Update"), Row("Zoo", "Play", "New"),
    Row("apple", "Arena"), Row("Dice", "Zed", "Update"),
};

// The tester is built after the model, in member order, and in Fatal mode it aborts at the first
// change that breaks the item-model rules.
class MainListModelTest : public ::testing::Test {
protected:
    MainListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(MainListModelTest, HasThreeHeadedColumns)
{
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), U("GAME NAME"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), U("SITE"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), U("STATUS"));
    // Column 3 lies past the last header, and the tooltip role has no header text, so both give an
    // invalid QVariant.
    EXPECT_FALSE(model.headerData(3, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

TEST_F(MainListModelTest, CellsShowTheRowTexts)
{
    model.Fill({Row("Chess Classic", "Arena", "Running")});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), U("Chess Classic"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), U("Arena"));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), U("Running"));
    // Only the text role answers. The decoration role, an invalid index and the children of a row
    // are all empty, so the model is a flat table.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex()).isValid());
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
}

TEST(ShownTextTest, LongTextsAreCutToTheLimitWithAnEllipsis)
{
    const QString ellipsis(QChar(0x2026));
    const QString atLimit(kCellTextLimit, u'a');
    const QString longer = atLimit + u'b';
    // A character outside the basic plane straddling the cut is dropped whole.
    const QString straddling =
        QString(kCellTextLimit - 2, u'a') + QString::fromUtf8("\xF0\x9F\x8E\xB2") + u'z';
    // With L as the limit, L+1 letters show as L-1 letters plus the ellipsis, L units in all. In
    // the straddling case, L-2 letters, a two-unit pair and 'z' make L+1 units. Keeping L-1 units
    // would split the pair, so the whole pair goes and L-2 letters plus the ellipsis remain.
    struct Case {
        const char* name;
        QString text;
        QString shown;
    } cases[] = {
        {"short", U("Chess"), U("Chess")},
        {"empty", QString(), QString()},
        {"exactly the limit", atLimit, atLimit},
        {"one over", longer, QString(kCellTextLimit - 1, u'a') + ellipsis},
        {"surrogate pair at the cut", straddling, QString(kCellTextLimit - 2, u'a') + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownText(c.text, kCellTextLimit), c.shown);
    }
}

TEST_F(MainListModelTest, ACellShowsAtMostTheLimitOfAHugeText)
{
    // A text of eight mebi-characters shows that the cut happens in data() while Row still returns
    // the full text.
    const QString huge(8 * 1024 * 1024, u'x');
    model.Fill({ListRow{huge, U("Arena"), U("")}});
    const QString shown = model.data(model.index(0, kGameColumn)).toString();
    EXPECT_EQ(shown.size(), kCellTextLimit);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(model.Row(0).game.size(), huge.size()) << "the row keeps the whole text";
}

TEST_F(MainListModelTest, FillResetsOnceAndSortsStatusesFirst)
{
    int resets = 0;
    int inserts = 0;
    // Counting signals shows that Fill announces its rows with one reset and no row insertions.
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [&] { ++inserts; });

    model.Fill(kRefill);

    EXPECT_EQ(resets, 1);
    EXPECT_EQ(inserts, 0);
    // A refill leaves the flag at descending, which for status puts non-empty statuses first in
    // ascending text and empty ones last.
    EXPECT_FALSE(model.SortAscending());
    // "New" before "Update", ties in sequence order, empty statuses last.
    EXPECT_EQ(model.Rows(),
              (ListRows{Row("Zoo", "Play", "New"), Row("Bingo", "Arena", "Update"),
                        Row("Dice", "Zed", "Update"), Row("Chess", "Hub"), Row("apple", "Arena")}));
}

TEST_F(MainListModelTest, HeaderClicksShareOneDirectionFlag)
{
    model.Fill(kRefill);

    // Each click toggles the flag before sorting, so the first click sorts ascending. Texts
    // compare by code unit, so capital "Zoo" comes before lowercase "apple".
    model.OnHeaderClick(kGameColumn);
    EXPECT_TRUE(model.SortAscending());
    EXPECT_EQ(Games(model), G({"Bingo", "Chess", "Dice", "Zoo", "apple"}));

    model.OnHeaderClick(kGameColumn);
    EXPECT_FALSE(model.SortAscending());
    EXPECT_EQ(Games(model), G({"apple", "Zoo", "Dice", "Chess", "Bingo"}));

    // The flag was toggled back to ascending: SITE goes A to Z, ties keep their order.
    model.OnHeaderClick(kSiteColumn);
    EXPECT_TRUE(model.SortAscending());
    // apple and Bingo share Arena and keep the order the previous sort left them in, apple first.
    EXPECT_EQ(Games(model), G({"apple", "Bingo", "Chess", "Zoo", "Dice"}));
}

TEST_F(MainListModelTest, StatusTwiceAfterARefillReturnsToTheRefillOrder)
{
    model.Fill(kRefill);
    const ListRows refillOrder = model.Rows();

    // The click makes the flag ascending, which for status means descending text with empties
    // last. Both Update rows come first in their refill order, then New.
    model.OnHeaderClick(kStatusColumn);
    EXPECT_EQ(model.Rows(),
              (ListRows{Row("Bingo", "Arena", "Update"), Row("Dice", "Zed", "Update"),
                        Row("Zoo", "Play", "New"), Row("Chess", "Hub"), Row("apple", "Arena")}));

    // The second click flips back to descending: New, then Update, then empties, which is exactly
    // the order Fill produced.
    model.OnHeaderClick(kStatusColumn);
    EXPECT_EQ(model.Rows(), refillOrder);
}

TEST_F(MainListModelTest, RefillSetsTheFlagBackToDescending)
{
    model.Fill(kRefill);
    model.OnHeaderClick(kGameColumn);
    ASSERT_TRUE(model.SortAscending());

    // The second Fill clears the ascending flag left by the click, so the next game click sorts
    // ascending again rather than descending.
    model.Fill(kRefill);
    EXPECT_FALSE(model.SortAscending());
    model.OnHeaderClick(kGameColumn);
    EXPECT_EQ(Games(model), G({"Bingo", "Chess", "Dice", "Zoo", "apple"}));
}

TEST_F(MainListModelTest, SortAfterRefillKeepsTheRows)
{
    model.Fill(kRefill);
    model.OnHeaderClick(kGameColumn);
    // After the ascending game sort, SortAfterRefill sets the flag back to descending and sorts by
    // status from the current order. Zoo (New) comes first, then Bingo and Dice (Update) in name
    // order, then Chess before apple as the name sort left them.
    model.SortAfterRefill();
    EXPECT_FALSE(model.SortAscending());
    EXPECT_EQ(Games(model), G({"Zoo", "Bingo", "Dice", "Chess", "apple"}));
}

TEST_F(MainListModelTest, ClicksOutsideTheColumnsChangeNothing)
{
    model.Fill(kRefill);
    const ListRows before = model.Rows();
    // -1 and 3 lie outside the three columns, so the flag is not toggled and no row moves.
    for (int column : {-1, 3}) {
        model.OnHeaderClick(column);
        EXPECT_FALSE(model.SortAscending()) << column;
        EXPECT_EQ(model.Rows(), before) << column;
    }
}

TEST_F(MainListModelTest, SelectionFollowsItsRowThroughASort)
{
    model.Fill(kRefill);
    // A persistent index on the site cell follows Chess/Hub as the sorts move it. It is row 1 of
    // Bingo, Chess, Dice, Zoo, apple, then row 3 after the descending click.
    const QPersistentModelIndex chess(
        model.index(model.FindRow(U("Chess"), U("Hub")), kSiteColumn));
    ASSERT_TRUE(chess.isValid());

    model.OnHeaderClick(kGameColumn);
    EXPECT_EQ(chess.row(), 1);
    EXPECT_EQ(chess.column(), kSiteColumn);
    EXPECT_EQ(chess.data().toString(), U("Hub"));

    model.OnHeaderClick(kGameColumn);
    EXPECT_EQ(chess.row(), 3);
    EXPECT_EQ(model.index(chess.row(), kGameColumn).data().toString(), U("Chess"));
}

TEST_F(MainListModelTest, FindRowMatchesGameAndSiteExactly)
{
    // Fill sorts Chess/Arena/New to the top, so FindRow returns the first match in shown order,
    // row 0, ahead of the other Chess/Arena row at row 2.
    model.Fill({Row("Chess", "Hub"), Row("Chess", "Arena", "New"), Row("Chess", "Arena")});
    EXPECT_EQ(model.FindRow(U("Chess"), U("Arena")), 0);
    EXPECT_EQ(model.Row(0), Row("Chess", "Arena", "New"));
    EXPECT_EQ(model.FindRow(U("Chess"), U("Hub")), 1);
    EXPECT_EQ(model.FindRow(U("chess"), U("Hub")), -1);
    EXPECT_EQ(model.FindRow(U("Chess"), U("Hub ")), -1);
}

TEST_F(MainListModelTest, SetStatusWritesEveryMatchingRowInPlace)
{
    model.Fill(
        {Row("Go", "Hub"), Row("Chess", "Arena"), Row("Chess", "Arena"), Row("Chess", "Hub")});
    const ListRows before = model.Rows();
    std::vector<int> changedRows;
    // The slot checks that each change covers a single status cell and records that cell's row.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                     [&](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         EXPECT_EQ(topLeft, bottomRight);
                         EXPECT_EQ(topLeft.column(), kStatusColumn);
                         changedRows.push_back(topLeft.row());
                     });

    // SetStatus returns the number of matching rows. Rows 1 and 2 change in place without a
    // re-sort, and Go and Chess/Hub keep their texts.
    EXPECT_EQ(model.SetStatus(U("Chess"), U("Arena"), U("Running")), 2);
    EXPECT_EQ(changedRows, (std::vector<int>{1, 2}));
    ListRows expected = before;
    expected[1].status = expected[2].status = U("Running");
    EXPECT_EQ(model.Rows(), expected);

    changedRows.clear();
    // A repeat still counts both matches but emits no dataChanged, since both rows already read
    // Running.
    EXPECT_EQ(model.SetStatus(U("Chess"), U("Arena"), U("Running")), 2);
    EXPECT_TRUE(changedRows.empty());
    EXPECT_EQ(model.SetStatus(U("chess"), U("Arena"), U("New")), 0);
    EXPECT_EQ(model.Rows(), expected);
}

TEST_F(MainListModelTest, FillWithNoRowsEmptiesTheList)
{
    model.Fill(kRefill);
    // An empty Fill leaves no rows. A later status click then sorts nothing, and FindRow of a
    // former row gives -1.
    model.Fill({});
    EXPECT_EQ(model.rowCount(), 0);
    model.OnHeaderClick(kStatusColumn);
    EXPECT_EQ(model.FindRow(U("Zoo"), U("Play")), -1);
}

// The same rows as kRefill, as entries of a sequence with others between them.
EntrySequence RefillSource()
{
    // Each shown entry follows a filler entry, so kRefill's rows land at odd positions.
    EntrySequence source;
    for (const ListRow& row : kRefill) {
        CatalogueEntry skipped;
        skipped.gameName = U("not shown");
        source.append(skipped);
        CatalogueEntry entry;
        entry.gameName = row.game;
        entry.site = row.site;
        entry.status = row.status;
        source.append(entry);
    }
    return source;
}

// The positions of the kRefill entries inside RefillSource. The filler entries at even positions
// are never filled in.
const std::vector<int> kRefillPositions = {1, 3, 5, 7, 9};

TEST_F(MainListModelTest, RowsFilledFromEntriesSortAsTheirTexts)
{
    // Filling from positions must give the same rows and the same sort results as filling from
    // texts, so the two models are driven in step.
    const EntrySequence source = RefillSource();
    MainListModel texts;
    texts.Fill(kRefill);
    model.Fill(source, kRefillPositions);
    EXPECT_EQ(model.Rows(), texts.Rows());
    // Every column both ways, twice, so each direction follows each other one.
    for (int column : {kGameColumn, kSiteColumn, kStatusColumn, kGameColumn, kSiteColumn,
                       kStatusColumn, kGameColumn}) {
        model.OnHeaderClick(column);
        texts.OnHeaderClick(column);
        EXPECT_EQ(model.Rows(), texts.Rows()) << column;
    }
    EXPECT_EQ(model.FindRow(U("Dice"), U("Zed")), texts.FindRow(U("Dice"), U("Zed")));
    // A filler entry is not among the filled positions, so FindRow cannot reach it.
    EXPECT_EQ(model.FindRow(U("not shown"), QString()), -1);
}

TEST_F(MainListModelTest, AFilledRowKeepsItsStatusUntilSetStatus)
{
    EntrySequence source = RefillSource();
    model.Fill(source, kRefillPositions);
    const ListRows filled = model.Rows();

    // Changing the status in the sequence after Fill leaves the row's status as it was filled;
    // only SetStatus changes what the model shows.
    source[3].status = U("Running"); // Bingo, Arena
    EXPECT_EQ(model.Rows(), filled);

    EXPECT_EQ(model.SetStatus(U("Bingo"), U("Arena"), U("Running")), 1);
    const int bingo = model.FindRow(U("Bingo"), U("Arena"));
    EXPECT_EQ(model.data(model.index(bingo, kStatusColumn)).toString(), U("Running"));
    EXPECT_EQ(model.Row(bingo), Row("Bingo", "Arena", "Running"));
}

TEST_F(MainListModelTest, RowsOfASequenceThatShrankShowNothing)
{
    EntrySequence source = RefillSource();
    model.Fill(source, kRefillPositions);
    // Keeping four entries leaves positions 1 and 3 (Chess and Bingo) in range. Rows for positions
    // 5, 7 and 9 now read as empty game texts, both through data() and through Row.
    source.resize(4);
    for (int row = 0; row < model.rowCount(); ++row) {
        const ListRow shown = model.Row(row);
        EXPECT_TRUE(shown.game == U("Chess") || shown.game == U("Bingo") || shown.game.isEmpty())
            << row;
        EXPECT_EQ(model.data(model.index(row, kGameColumn)).toString(), shown.game) << row;
    }
    // Dice was at position 9, now past the end, so it is no longer found, while the row count
    // stays at 5.
    EXPECT_EQ(model.FindRow(U("Dice"), U("Zed")), -1);
    model.OnHeaderClick(kGameColumn); // sorts the empty texts without reading past the end
    EXPECT_EQ(model.rowCount(), 5);
}

} // namespace
