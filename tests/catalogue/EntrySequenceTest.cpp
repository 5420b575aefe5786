/*
 * Checks EntrySequence, the sequence ParseListText builds from list bytes. After SetLearned or
 * Set, an entry reads back whole through at(), and the single-field readers Status, Installed,
 * UpdateAvailable and GameName agree with it. IndexOf finds entries by a QuibbitKey of game name
 * and site, and append, removeAt and erase carry each entry's learned state along with it. A
 * parameterised suite applies each LearnCase's change to the middle entry of a three-line list.
 * PrintTo lets gtest show entries in failure messages.
 */
#include "catalogue/EntrySequence.h"

#include "catalogue/ListFile.h"

#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>

// gtest uses a PrintTo overload for CatalogueEntry when an expectation fails; this one prints the
// nine text fields quoted, then each flag's word only when the flag is set.
void PrintTo(const CatalogueEntry& e, std::ostream* os)
{
    *os << '{';
    for (const QString* f : {&e.gameName, &e.site, &e.title, &e.notes, &e.status, &e.baseStatus,
                             &e.updateNotes, &e.installedPath, &e.uninstallerPath})
        *os << '"' << f->toStdString() << "\" ";
    *os << (e.installed ? "installed " : "") << (e.updateAvailable ? "update" : "") << '}';
}

namespace {

// Two full eight-field lines and one with only game, site and title, so the parsed entries differ
// in how much the list itself fills in; the Go line's notes start with GEN:, the Chess line's are
// plain.
const QByteArray kList = "Chess#Arena#Chess Pro#chess.exe#SetupChess#0x1#1/2/2020#Plain notes\r\n"
                         "Go#Hub#Go Pro#go.exe#SetupGo#0x2#3/4/2021#GEN:hello:\r\n"
                         "Dice#Arena#Dice Pro\r\n";

// name becomes the test's suffix through the lambda at the end of INSTANTIATE_TEST_SUITE_P; learn
// edits a copy of the parsed entry.
struct LearnCase {
    const char* name;
    std::function<void(CatalogueEntry&)> learn;
};

class EntrySequenceLearnTest : public ::testing::TestWithParam<LearnCase> {};

// Whatever the program learns of an entry reads back exactly, through the
// whole entry and the single-field readers, and leaves the others alone.
TEST_P(EntrySequenceLearnTest, ReadsBackWhatWasLearned)
{
    EntrySequence entries = ParseListText(kList);
    ASSERT_EQ(entries.size(), 3);
    // Copies taken before learning, so the checks below can show entries 0 and 2 untouched and
    // entry 1 restored.
    const CatalogueEntry before[] = {entries.at(0), entries.at(1), entries.at(2)};
    CatalogueEntry learned = entries.at(1);
    GetParam().learn(learned);
    entries.SetLearned(1, learned);
    EXPECT_EQ(entries.at(1), learned);
    // Each single-field reader is compared with the learned entry, not the parsed one, so none of
    // them may answer from the list's own state.
    EXPECT_EQ(entries.Status(1), learned.status);
    EXPECT_EQ(entries.Installed(1), learned.installed);
    EXPECT_EQ(entries.UpdateAvailable(1), learned.updateAvailable);
    EXPECT_EQ(entries.at(0), before[0]);
    EXPECT_EQ(entries.at(2), before[2]);
    // Learning the list's own state again forgets it all.
    entries.SetLearned(1, before[1]);
    EXPECT_EQ(entries.at(1), before[1]);
}

// The cases mix learned fields: none, both flags with paths, status equal or unequal to
// baseStatus, a status that differs from another only by case, notes cleared or rewritten, and an
// uninstaller path; each name must be unique and a valid test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntrySequenceLearnTest,
    ::testing::Values(
        LearnCase{"Nothing", [](CatalogueEntry&) {}},
        LearnCase{"InstalledWithUpdate",
                  [](CatalogueEntry& e) {
                      e.installed = e.updateAvailable = true;
                      e.status = QStringLiteral("Update");
                      e.installedPath = QStringLiteral("/q/Go Pro/go.exe");
                      e.updateNotes = QStringLiteral("faster");
                  }},
        LearnCase{"NewWithItsBase",
                  [](CatalogueEntry& e) { e.status = e.baseStatus = QStringLiteral("New"); }},
        LearnCase{"RunningOverABadge",
                  [](CatalogueEntry& e) {
                      e.status = QStringLiteral("Running");
                      e.baseStatus = QStringLiteral("Badge");
                  }},
        LearnCase{"StatusOfItsOwn",
                  [](CatalogueEntry& e) { e.status = e.baseStatus = QStringLiteral("Sold out"); }},
        LearnCase{"StatusOfItsOwnThatDiffersByCase",
                  [](CatalogueEntry& e) { e.status = QStringLiteral("new"); }},
        LearnCase{"NotesCleared", [](CatalogueEntry& e) { e.notes.clear(); }},
        LearnCase{"NotesRewritten", [](CatalogueEntry& e) { e.notes = QStringLiteral("hello"); }},
        LearnCase{"UninstallerFound",
                  [](CatalogueEntry& e) {
                      e.uninstallerPath = QStringLiteral("/q/Go Pro/unins000.exe");
                  }}),
    [](const ::testing::TestParamInfo<LearnCase>& info) { return std::string(info.param.name); });

// Set, unlike SetLearned, also replaces list fields, and the changed entry must then be found by
// its new key alone.
TEST(EntrySequence, AnEntryWhoseListFieldsChangeIsKeptWhole)
{
    EntrySequence entries = ParseListText(kList);
    CatalogueEntry renamed = entries.at(0);
    renamed.gameName = QStringLiteral("Chess#2"); // no list line could say this
    renamed.status = QStringLiteral("Running");
    entries.Set(0, renamed);
    EXPECT_EQ(entries.at(0), renamed);
    EXPECT_EQ(entries.GameName(0), renamed.gameName);
    // The new game name with the unchanged site finds index 0, so IndexOf follows the replaced
    // entry rather than the parsed line.
    EXPECT_EQ(entries.IndexOf(QuibbitKey(renamed.gameName, QStringLiteral("Arena"))), 0);
    // The old key no longer matches anything.
    EXPECT_EQ(entries.IndexOf(QuibbitKey(QStringLiteral("Chess"), QStringLiteral("Arena"))), -1);
    // Learning more of a whole entry keeps its own fields.
    CatalogueEntry more = renamed;
    more.installed = true;
    entries.SetLearned(0, more);
    EXPECT_EQ(entries.at(0), more);
    EXPECT_TRUE(entries.Installed(0));
}

TEST(EntrySequence, AppendedAndRemovedEntriesKeepWhatEachLearned)
{
    EntrySequence entries = ParseListText(kList);
    CatalogueEntry go = entries.at(1);
    go.status = QStringLiteral("Sold out");
    entries.SetLearned(1, go);
    CatalogueEntry added;
    added.gameName = QStringLiteral("Bingo");
    added.site = QStringLiteral("Hub");
    // Notes with both CR LF and '|', which ParseListText never produces together because it turns
    // '|' in notes into CR LF; the appended entry must still read back unchanged.
    added.notes = QStringLiteral("two\r\nlines|kept");
    entries.append(added);
    const CatalogueEntry dice = entries.at(2);

    // Removing Chess moves the learned Go to 0, Dice to 1 and Bingo to 2, and IndexOf must follow
    // that shift.
    entries.removeAt(0);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.at(0), go);
    EXPECT_EQ(entries.at(1), dice);
    EXPECT_EQ(entries.at(2), added);
    EXPECT_EQ(entries.IndexOf(QuibbitKey(added.gameName, added.site)), 2);

    // Erasing by iterator drops Go, so index 1 is now the appended entry, which was never given a
    // status.
    entries.erase(entries.begin());
    EXPECT_EQ(entries.at(0), dice);
    EXPECT_EQ(entries.Status(1), QString());
    // Equality with a sequence built from the two entries alone shows that no learned state from
    // the removed entries is left over.
    EXPECT_EQ((EntrySequence{dice, added}), entries);
}

TEST(EntrySequence, FindsQuibbitsByTheirTextsWhateverTheirBytes)
{
    // A field that is not valid text reads empty, and is found as empty.
    const QByteArray bytes = "Ch\xff\x65ss#Arena#Broken\r\n"
                             "\xc3\x89\x63hecs#Ar\xc3\xa8ne\r\n"
                             "\xf0\x9f\x98\x80#Smile\r\n";
    const EntrySequence entries = ParseListText(bytes);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.GameName(0), QString());
    EXPECT_EQ(entries.at(0).title, QStringLiteral("Broken"));
    EXPECT_EQ(entries.IndexOf(QuibbitKey(QString(), QStringLiteral("Arena"))), 0);
    // A name spelled with the same code points as the invalid bytes does not match; the invalid
    // field counts only as empty.
    EXPECT_EQ(
        entries.IndexOf(QuibbitKey(QStringLiteral("Ch\u00ff\u0065ss"), QStringLiteral("Arena"))),
        -1);
    EXPECT_EQ(
        entries.IndexOf(QuibbitKey(QStringLiteral("\u00c9checs"), QStringLiteral("Ar\u00e8ne"))),
        1);
    // A four-byte UTF-8 sequence becomes two UTF-16 units in a QString, so left(1) below is an
    // unpaired half.
    const QString smile = QString::fromUtf8("\xf0\x9f\x98\x80");
    EXPECT_EQ(entries.IndexOf(QuibbitKey(smile, QStringLiteral("Smile"))), 2);
    // Half of the pair is no game name of any line.
    EXPECT_EQ(entries.IndexOf(QuibbitKey(smile.left(1), QStringLiteral("Smile"))), -1);
}

// ParseListText must not keep using the caller's buffer: overwriting every byte with '#' after
// parsing leaves the parsed entries as they were.
TEST(EntrySequence, KeepsItsOwnBytesWhenTheCallersChange)
{
    QByteArray bytes = kList;
    const EntrySequence entries = ParseListText(bytes);
    bytes.fill('#');
    EXPECT_EQ(entries.GameName(0), QStringLiteral("Chess"));
    EXPECT_EQ(entries.at(2).title, QStringLiteral("Dice Pro"));
}

} // namespace
