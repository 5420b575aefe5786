/*
 * Checks the list file reader. ParseListText turns bytes into entries, splitting lines on CR, LF
 * or NUL and skipping blank lines and lines of only '#'. Each run of '#' counts as one separator,
 * and only the first eight fields are kept, plus an optional ninth 'sha256=' field. '|' in notes
 * becomes CR LF, and a field that is not valid UTF-8 reads as empty. LoadListFile refuses files
 * over kMaxListFileSize and replaces its target only on success; ReadListFile returns the raw
 * bytes. NamesAQuibbit must agree with whether any parsed entry has both game and site.
 */
#include "catalogue/ListFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

// Prints the nine text fields the list format fills, in list order, for gtest failure messages.
void PrintTo(const CatalogueEntry& e, std::ostream* os)
{
    *os << '{';
    for (const QString* f : {&e.gameName, &e.site, &e.title, &e.exeName, &e.setupName, &e.checksum,
                             &e.releaseDate, &e.notes, &e.installerSha256})
        *os << '"' << f->toStdString() << "\" ";
    *os << '}';
}

namespace {

using testsupport::TempFolder;

// Empty defaults let a case name only its leading fields, in list order.
struct Fields {
    const char* gameName = "";
    const char* site = "";
    const char* title = "";
    const char* exeName = "";
    const char* setupName = "";
    const char* checksum = "";
    const char* releaseDate = "";
    const char* notes = "";
};

CatalogueEntry Entry(const Fields& f)
{
    CatalogueEntry e;
    e.gameName = QString::fromUtf8(f.gameName);
    e.site = QString::fromUtf8(f.site);
    e.title = QString::fromUtf8(f.title);
    e.exeName = QString::fromUtf8(f.exeName);
    e.setupName = QString::fromUtf8(f.setupName);
    e.checksum = QString::fromUtf8(f.checksum);
    e.releaseDate = QString::fromUtf8(f.releaseDate);
    e.notes = QString::fromUtf8(f.notes);
    return e;
}

struct ParseCase {
    const char* name;
    QByteArray text;
    EntrySequence expected;
};

// The fixture shares the function's name, so the test body calls ::ParseListText to reach the free
// function.
class ParseListText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseListText, GivesTheEntriesOfTheLines)
{
    EXPECT_EQ(::ParseListText(GetParam().text), GetParam().expected);
}

const CatalogueEntry kChess = Entry({"Chess", "Arena"});
const CatalogueEntry kAB = Entry({"a", "b"});
// kFull has all eight fields set; kFullLine is its text, reused with ninth fields appended.
const CatalogueEntry kFull = Entry({"Go", "Hub", "Go Quibbit - Hub", "Go.exe", "gosetup",
                                    "0x0000abcd", "5/20/2022", "GEN:Play go:"});
const QByteArray kFullLine =
    "Go#Hub#Go Quibbit - Hub#Go.exe#gosetup#0x0000abcd#5/20/2022#GEN:Play go:";
// 64 lowercase hex digits, the length of a SHA-256 hex digest.
const QByteArray kDigits = QByteArray("0123456789abcdef").repeated(4);

CatalogueEntry WithSha(CatalogueEntry e, const QByteArray& sha)
{
    e.installerSha256 = QString::fromLatin1(sha);
    return e;
}

// The ninth field counts only as 'sha256=' plus exactly 64 hex digits: upper case is stored lower,
// and one digit short or a non-hex digit gives no checksum. In the eighth place the same text is
// just notes.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseListText,
    ::testing::Values(
        ParseCase{"TwoFields", "Chess#Arena", {kChess}},
        ParseCase{"RunOfHashesIsOneSeparator", "a##b", {kAB}},
        ParseCase{"LeadingAndTrailingHashes", "#a#b#", {kAB}},
        ParseCase{"AllEightFields",
                  "Go#Hub#Go Quibbit - Hub#Go.exe#gosetup#0x0000abcd#5/20/2022#GEN:Play go:",
                  {kFull}},
        ParseCase{"FieldsPastTheEighthIgnored",
                  "Go#Hub#Go Quibbit - Hub#Go.exe#gosetup#0x0000abcd#5/20/2022#GEN:Play go:#x#y#z",
                  {kFull}},
        ParseCase{"NinthFieldGivesTheInstallerChecksum",
                  kFullLine + "#sha256=" + kDigits,
                  {WithSha(kFull, kDigits)}},
        ParseCase{"ChecksumDigitsInLowerCase",
                  kFullLine + "#sha256=" + kDigits.toUpper(),
                  {WithSha(kFull, kDigits)}},
        ParseCase{"ChecksumWithFieldsAfterIt",
                  kFullLine + "#sha256=" + kDigits + "#later",
                  {WithSha(kFull, kDigits)}},
        ParseCase{"ChecksumOneDigitShort", kFullLine + "#sha256=" + kDigits.chopped(1), {kFull}},
        ParseCase{
            "ChecksumWithANonHexDigit", kFullLine + "#sha256=" + kDigits.chopped(1) + "g", {kFull}},
        ParseCase{"ChecksumWithoutNotesIsTheNotes",
                  "g#s#t#e#u#c#d#sha256=" + kDigits,
                  {Entry({"g", "s", "t", "e", "u", "c", "d",
                          "sha256=0123456789abcdef0123456789abcdef"
                          "0123456789abcdef0123456789abcdef"})}},
        ParseCase{"BarInNotesBecomesCrLf",
                  "g#s#t#e#u#c#d#line one|line two",
                  {Entry({"g", "s", "t", "e", "u", "c", "d", "line one\r\nline two"})}},
        ParseCase{"BarElsewhereKept", "g|x#s|y", {Entry({"g|x", "s|y"})}},
        ParseCase{"CrLfLfAndBlankLinesAlike", "Chess#Arena\r\n\r\n\n\ra##b\r\n", {kChess, kAB}},
        ParseCase{"LineOfOnlyHashes", "####\nChess#Arena\n#\n", {kChess}},
        ParseCase{"NoFinalLineEnd", "a#b\nChess#Arena", {kAB, kChess}},
        ParseCase{"EqualLinesGiveEqualEntries", "a#b\na#b\n", {kAB, kAB}},
        ParseCase{"NulEndsALine", QByteArray("a#b\0Chess#Arena", 15), {kAB, kChess}},
        ParseCase{"EmptyFile", "", {}},
        ParseCase{
            "InvalidUtf8FieldIsEmptyRestRead", "a#\xff\xfe#title\n", {Entry({"a", "", "title"})}},
        ParseCase{"Utf8Passes",
                  "Sch\xc3\xa4"
                  "ch#Ar\xc3\xa8ne",
                  {Entry({"Schäch", "Arène"})}}),
    [](const auto& info) { return std::string(info.param.name); });

// The fields are g, s, f0, f1 and so on, so notes take the eighth, f5, and f6 onwards are dropped,
// while SplitListLine still returns all 10002.
TEST(ParseListTextBadInput, TenThousandFieldsOnALine)
{
    QByteArray line = "g#s";
    for (int i = 0; i < 10000; ++i)
        line += "#f" + QByteArray::number(i);
    const EntrySequence entries = ::ParseListText(line);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].notes, QStringLiteral("f5"));
    EXPECT_EQ(SplitListLine(line).size(), 10002);
}

TEST(ParseListTextBadInput, InvalidUtf8InOneFieldKeepsTheOthers)
{
    // Field 2 ("title") here is the malformed one; the fields around it stay.
    const EntrySequence entries = ::ParseListText("g#s#\xc3(#exe");
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].title.isEmpty());
    EXPECT_EQ(entries[0].exeName, QStringLiteral("exe"));
}

// target starts with one entry, and before keeps a copy, so failures can be shown to leave it
// untouched.
class LoadListFileTest : public ::testing::Test {
protected:
    TempFolder dir;
    EntrySequence target{Entry({"old", "entry"})};
    const EntrySequence before = target;
};

TEST_F(LoadListFileTest, ReplacesTheTarget)
{
    dir.Write(QStringLiteral("gnames.txt"), "Chess#Arena\r\na#b\r\n");
    // error starts non-empty to show that success clears it.
    QString error = QStringLiteral("stale");
    ASSERT_TRUE(LoadListFile(dir.File(QStringLiteral("gnames.txt")), target, &error));
    EXPECT_EQ(target, (EntrySequence{kChess, kAB}));
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(LoadListFileTest, EmptyFileGivesEmptySequence)
{
    dir.Write(QStringLiteral("gnames.txt"), "");
    ASSERT_TRUE(LoadListFile(dir.File(QStringLiteral("gnames.txt")), target));
    EXPECT_TRUE(target.isEmpty());
}

TEST_F(LoadListFileTest, UnreadableFilesLeaveTheTargetAlone)
{
    QDir(dir.Path()).mkdir(QStringLiteral("folder"));
    dir.Write(QStringLiteral("huge"), "");
    // A sparse file past the limit costs no disk.
    ASSERT_EQ(::truncate(QFile::encodeName(dir.File(QStringLiteral("huge"))).constData(),
                         kMaxListFileSize + 1),
              0);
    // A missing file, a folder and a file one byte over kMaxListFileSize each fail with a message.
    for (const char* name : {"missing.txt", "folder", "huge"}) {
        SCOPED_TRACE(name);
        QString error;
        EXPECT_FALSE(LoadListFile(dir.File(QString::fromLatin1(name)), target, &error));
        EXPECT_EQ(target, before);
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(LoadListFileTest, FileAtTheSizeLimitIsRead)
{
    dir.Write(QStringLiteral("big"), "Chess#Arena\n");
    // Exactly kMaxListFileSize bytes is still read, so the limit is inclusive.
    ASSERT_EQ(::truncate(QFile::encodeName(dir.File(QStringLiteral("big"))).constData(),
                         kMaxListFileSize),
              0);
    ASSERT_TRUE(LoadListFile(dir.File(QStringLiteral("big")), target));
    EXPECT_EQ(target, EntrySequence{kChess}); // the zero bytes after it are line ends
}

TEST_F(LoadListFileTest, ReadListFileGivesTheBytesAsTheyAre)
{
    // Larger than any first read, with bytes a text decoder would change.
    QByteArray bytes("Chess#Arena\r\n\0\xff#", 16);
    // 16 bytes repeated 20000 times is 320000 bytes, including NUL, 0xff and CR LF, and all must
    // come back unchanged.
    bytes = bytes.repeated(20000);
    dir.Write(QStringLiteral("gnames.txt"), bytes);
    QString error = QStringLiteral("stale");
    const std::optional<QByteArray> read =
        ReadListFile(dir.File(QStringLiteral("gnames.txt")), &error);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, bytes);
    EXPECT_TRUE(error.isEmpty());
    // On failure the optional is empty and the error is set.
    EXPECT_FALSE(ReadListFile(dir.File(QStringLiteral("missing.txt")), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

struct NamesCase {
    const char* name;
    QByteArray text;
    bool names;
};

TEST(NamesAQuibbit, NeedsALineWithGameAndSite)
{
    // Leading separators still name a quibbit, since a run of '#' is one separator. A game or site
    // that is not valid UTF-8 does not, because that field reads as empty.
    const NamesCase cases[] = {
        {"empty", "", false},
        {"game and site", "Chess#Arena\r\n", true},
        {"game only", "Chess\r\nGo#\r\n", false},
        {"separators only", "###\r\n\r\n", false},
        {"a later line", "Chess\nGo#Hub", true},
        {"site not text", "Chess#\xc3(\r\n", false},
        {"game not text", "\xc3(#Arena\r\n", false},
        {"leading separators", "##Chess##Arena", true},
    };
    for (const NamesCase& c : cases) {
        EXPECT_EQ(NamesAQuibbit(c.text), c.names) << c.name;
        // The same answer as the entries the text gives.
        const EntrySequence entries = ::ParseListText(c.text);
        EXPECT_EQ(std::any_of(entries.begin(), entries.end(),
                              [](const CatalogueEntry& e) {
                                  return !e.gameName.isEmpty() && !e.site.isEmpty();
                              }),
                  c.names)
            << c.name;
    }
}

} // namespace
