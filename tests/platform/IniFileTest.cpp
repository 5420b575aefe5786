/*
 * Tests for reading and writing the settings file. Reads look values up by section and key with
 * case-insensitive, trimmed names, strip matching quotes and keep the first match. Integers are
 * parsed from leading digits and wrap modulo 2^32. Writes change a single line and keep every
 * other byte and the file's line endings. The tests also cover creating files and sections,
 * refusing values with line breaks or NUL, and failures under an injected full disk, an oversized
 * file, a missing folder and a user without write access. Writes go through the atomic writer, so
 * the fixture clears injected faults in TearDown and many cases check that no temporary file is
 * left.
 */
#include "platform/IniFile.h"

#include "TestSupport.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using testsupport::TempFolder;

// Passed as the default on reads: getting it back means the key was not found. No value used in
// these tests equals it.
const QString kMissing = QStringLiteral("<missing>");

QByteArray WithCrLf(QByteArray lf)
{
    // Changes every LF to CRLF in the by-value copy, leaving the caller's bytes unchanged.
    return lf.replace("\n", "\r\n");
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

class IniFileTest : public ::testing::Test {
protected:
    TempFolder dir;
    QString path = dir.File(QStringLiteral("Zendrel.ini"));
    void TearDown() override { platform::SetWriteFaultForTesting(0); }
};

// A settings file with most of what a hand-edited file can hold.
const QByteArray kReadFile = "; leading comment\n"
                             "stray=before any section\n"
                             "[GENERAL]\n"
                             "MinimizeToTray:=1\n"
                             "  AlwaysOnTop2:  =   0   \n"
                             "\tInstallDir:=  \"/home/u/Games/Zendrel Quibbits\"  \n"
                             "Quoted:='single'\n"
                             "Mismatched:=\"open\n"
                             "Mixed:=\"a'\n"
                             "Inner:=a \"b\" c\n"
                             "OnlyQuote:=\"\n"
                             "EmptyQuotes:=\"\"\n"
                             "Empty:=\n"
                             "NoEquals:\n"
                             "Semi:=a ; not a comment\n"
                             ";Commented:=1\n"
                             " ; Indented:=1\n"
                             "Dup:=first\n"
                             "Dup:=second\n"
                             "Bare\n"
                             "Bare=after a bare line\n"
                             "Equals:=a=b\n"
                             "Umlaut:=J\xc3\xb6rg\n"
                             "\x01\xff garbage ]]][[ ==\n"
                             "After:=garbage\n"
                             "[ Sound ]\n"
                             "PlaySoundOnStart:=0\n"
                             "[general]\n"
                             "MinimizeToTray:=0\n"
                             "Later:=in a second section of the name\n"
                             "[Last]\n"
                             "NoBreak:=end";

TEST_F(IniFileTest, ReadsValuesByTheClassicRules)
{
    struct Case {
        const char* section;
        const char* key;
        QString expected;
    };
    // Section and key names compare case-insensitively and trimmed. Matching quotes of either kind
    // are stripped, while unmatched or mixed quotes stay. A ';' after '=' belongs to the value,
    // but a line starting with ';', even indented, is a comment. Only the first '=' separates key
    // from value. Among duplicate keys the first wins, and a line of garbage does not end its
    // section.
    const Case cases[] = {
        {"GENERAL", "MinimizeToTray:", QStringLiteral("1")},
        {"general", "minimizetotray:", QStringLiteral("1")},
        {"  GENERAL ", "MinimizeToTray:", QStringLiteral("1")},
        {"GENERAL", "MinimizeToTray", kMissing}, // the colon is part of the name
        {"GENERAL", "AlwaysOnTop2:", QStringLiteral("0")},
        {"GENERAL", "InstallDir:", QStringLiteral("/home/u/Games/Zendrel Quibbits")},
        {"GENERAL", "Quoted:", QStringLiteral("single")},
        {"GENERAL", "Mismatched:", QStringLiteral("\"open")},
        {"GENERAL", "Mixed:", QStringLiteral("\"a'")},
        {"GENERAL", "Inner:", QStringLiteral("a \"b\" c")},
        {"GENERAL", "OnlyQuote:", QStringLiteral("\"")},
        {"GENERAL", "EmptyQuotes:", QString()},
        {"GENERAL", "Empty:", QString()},
        {"GENERAL", "NoEquals:", kMissing},
        {"GENERAL", "Semi:", QStringLiteral("a ; not a comment")},
        {"GENERAL", "Commented:", kMissing},
        {"GENERAL", ";Commented:", kMissing},
        {"GENERAL", "Indented:", kMissing},
        {"GENERAL", "Dup:", QStringLiteral("first")},
        {"GENERAL", "Bare", kMissing}, // the first line of the name has no '='
        {"GENERAL", "Equals:", QStringLiteral("a=b")},
        {"GENERAL", "Umlaut:", QStringLiteral("J\u00f6rg")},
        {"GENERAL", "After:", QStringLiteral("garbage")},
        {"GENERAL", "Later:", kMissing}, // only the first section of a name counts
        {"GENERAL", "stray", kMissing},
        {"GENERAL", "PlaySoundOnStart:", kMissing},
        {"SOUND", "PlaySoundOnStart:", QStringLiteral("0")},
        {"sound", "MinimizeToTray:", kMissing},
        {"Last", "NoBreak:", QStringLiteral("end")},
        {"MISSING", "MinimizeToTray:", kMissing},
    };
    // Both LF and CRLF files must give identical results, so a trailing '\r' never becomes part of
    // a value.
    for (const QByteArray& bytes : {kReadFile, WithCrLf(kReadFile)}) {
        SCOPED_TRACE(bytes.contains('\r') ? "CRLF" : "LF");
        dir.Write(QStringLiteral("Zendrel.ini"), bytes);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.section) + " / " + c.key);
            EXPECT_EQ(platform::GetProfileString(path, QString::fromUtf8(c.section),
                                                 QString::fromUtf8(c.key), kMissing),
                      c.expected);
            // IniText parses bytes in memory. Only whether the key is found is compared, and it
            // must agree with what GetProfileString reported.
            const auto value = platform::IniText(bytes).Value(QString::fromUtf8(c.section),
                                                              QString::fromUtf8(c.key));
            EXPECT_EQ(value.has_value(), c.expected != kMissing);
        }
    }
}

TEST_F(IniFileTest, MissingOrUnreadableFileGivesDefaults)
{
    // A folder used as the file path reads as no file, so the defaults come back.
    const QString folderAsFile = dir.Path();
    for (const QString& file :
         {path, folderAsFile, dir.File(QStringLiteral("no/such/Zendrel.ini"))}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(
            platform::GetProfileString(file, u"GENERAL", u"InstallDir:", QStringLiteral("def")),
            QStringLiteral("def"));
        EXPECT_EQ(platform::GetProfileInt(file, u"SOUND", u"PlaySoundOnStart:", 1), 1);
        // The default is returned unchanged, negative values included.
        EXPECT_EQ(platform::GetProfileInt(file, u"NEWRELEASE", u"NewYear:", -115), -115);
    }
}

TEST(ParseProfileIntTest, LeadingDigitsWithSignWrappingModulo2To32)
{
    struct Case {
        const char* value;
        int expected;
    };
    // "4294967296" is 2^32 and gives 0. "99999999999" minus 23×2^32 leaves 1215752191.
    // "-4294967295" is -(2^32-1), which wraps to 1. Leading blanks are skipped, a sign must be
    // followed directly by a digit ("- 5" gives 0), and parsing stops at the first non-digit
    // ("0x1F" gives 0). Only the empty string gives the default.
    const Case cases[] = {
        {"1", 1},
        {"0", 0},
        {"-115", -115},
        {"+5", 5},
        {"-0", 0},
        {"12abc", 12},
        {"1 2", 1},
        {"0x1F", 0},
        {"1e3", 1},
        {"abc", 0},
        {"-", 0},
        {"- 5", 0},
        {" \t42", 42},
        {"2147483647", 2147483647},
        {"2147483648", -2147483647 - 1},
        {"4294967295", -1},
        {"4294967296", 0},
        {"4294967297", 1},
        {"-4294967295", 1},
        {"99999999999", 1215752191},
        {"", 7}, // empty: the default
        // Read through a 30-character buffer: only the first 29 characters count.
        {"00000000000000000000000000042", 42},
        {"000000000000000000000000000007", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(platform::ParseProfileInt(QString::fromUtf8(c.value), 7), c.expected);
    }
}

TEST_F(IniFileTest, IntegersFromTheFile)
{
    struct Case {
        const char* stored; // nullptr: no such key
        int expected;
    };
    // Quotes are stripped before parsing, so "\"42\"" gives 42 and an empty quoted pair acts like
    // an empty value and gives the default 7. Surrounding blanks are trimmed.
    const Case cases[] = {
        {"1", 1},       {"2", 2},          {"-115", -115},     {"12abc", 12},
        {"abc", 0},     {"", 7},           {"\"\"", 7},        {"\"42\"", 42},
        {"  -3  ", -3}, {"4294967297", 1}, {"4294967295", -1}, {nullptr, 7},
    };
    QByteArray bytes = "[NEWRELEASE]\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Keys are named K<index>, and the nullptr case writes no line, so index 11 has no key at
        // all.
        if (cases[i].stored)
            bytes += "K" + QByteArray::number(i) + ":=" + cases[i].stored + '\n';
    }
    dir.Write(QStringLiteral("Zendrel.ini"), bytes);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].stored ? cases[i].stored : "(no key)");
        // Reading with a lower-case section and key also checks that lookup ignores case.
        EXPECT_EQ(platform::GetProfileInt(path, u"newrelease", QStringLiteral("k%1:").arg(i), 7),
                  cases[i].expected);
    }
}

TEST_F(IniFileTest, WriteChangesOneLineAndKeepsEveryOtherByte)
{
    struct Case {
        const char* name;
        QByteArray before;
        const char* section;
        const char* key;
        const char* value;
        QByteArray after;
    };
    // A replaced line is rewritten as key=value in the file's own spelling of the key, losing any
    // indentation. A new key goes after its section's last line, before blank lines that precede
    // the next section. A missing final newline is added before appending. A new section goes at
    // the end. CRLF is used when the file uses it, and a value with outer blanks is quoted.
    const Case cases[] = {
        {"replace in place",
         "; Zendrel settings\n[GENERAL]\nMinimizeToTray:=0\n  InstallDir:  = /x/y   "
         "\n\n[SOUND]\nPlaySoundOnStart:=1\n",
         "GENERAL", "MinimizeToTray:", "1",
         "; Zendrel settings\n[GENERAL]\nMinimizeToTray:=1\n  InstallDir:  = /x/y   "
         "\n\n[SOUND]\nPlaySoundOnStart:=1\n"},
        {"replace an indented key", "[GENERAL]\nA:=0\n  InstallDir:  = /x/y   \nB:=1\n", "GENERAL",
         "InstallDir:", "/new", "[GENERAL]\nA:=0\nInstallDir:=/new\nB:=1\n"},
        {"replace in a CRLF file", "[GENERAL]\r\nA:=1\r\nB:=2\r\n", "GENERAL", "A:", "9",
         "[GENERAL]\r\nA:=9\r\nB:=2\r\n"},
        {"add a key to a section followed by another", "[GENERAL]\nA:=1\n\n[SOUND]\nS:=1\n",
         "GENERAL", "B:", "2", "[GENERAL]\nA:=1\nB:=2\n\n[SOUND]\nS:=1\n"},
        {"add a key to the last section, no final newline", "[G]\nA=1", "G", "B", "2",
         "[G]\nA=1\nB=2\n"},
        {"add a key below a header that ends the file", "[G]", "G", "K", "v", "[G]\nK=v\n"},
        {"add a section, no final newline", "[G]\nA=1", "S", "K", "v", "[G]\nA=1\n[S]\nK=v\n"},
        {"add a section", "[G]\nA=1\n", "S", "K", "v", "[G]\nA=1\n[S]\nK=v\n"},
        {"add a key in a CRLF file", "[G]\r\nA=1\r\n\r\n[S]\r\n", "G", "B", "2",
         "[G]\r\nA=1\r\nB=2\r\n\r\n[S]\r\n"},
        {"add a section in a CRLF file", "[G]\r\nA=1\r\n", "S", "K", "v",
         "[G]\r\nA=1\r\n[S]\r\nK=v\r\n"},
        {"empty file", "", "S", "K", "v", "[S]\nK=v\n"},
        {"keep the file's spelling of names", "[general]\nminimizetotray:=0\n", "GENERAL",
         "MinimizeToTray:", "1", "[general]\nminimizetotray:=1\n"},
        {"key line without '='", "[G]\nK\nX=1\n", "G", "K", "v", "[G]\nK=v\nX=1\n"},
        {"first of two sections of a name", "[G]\nA=1\n[S]\n[G]\nB=2\n", "G", "B", "3",
         "[G]\nA=1\nB=3\n[S]\n[G]\nB=2\n"},
        {"first of two keys of a name", "[G]\nA=1\nA=2\n", "G", "A", "3", "[G]\nA=3\nA=2\n"},
        {"garbage lines kept", "\x01\xff junk ]][[ ==\n[G]\n\xfe\xfd=\x80\nA=1\n[[broken\n", "G",
         "A", "2", "\x01\xff junk ]][[ ==\n[G]\n\xfe\xfd=\x80\nA=2\n[[broken\n"},
        {"value with outer blanks is quoted", "[G]\n", "G", "K", " padded ",
         "[G]\nK=\" padded \"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write(QStringLiteral("Zendrel.ini"), c.before);
        // Starts at -1 so the check below proves the call wrote 0.
        int err = -1;
        ASSERT_TRUE(platform::WriteProfileString(path, QString::fromUtf8(c.section),
                                                 QString::fromUtf8(c.key),
                                                 QString::fromUtf8(c.value), &err));
        EXPECT_EQ(err, 0);
        EXPECT_EQ(dir.Read(QStringLiteral("Zendrel.ini")), c.after);
        // Reading back must return exactly the value written.
        EXPECT_EQ(platform::GetProfileString(path, QString::fromUtf8(c.section),
                                             QString::fromUtf8(c.key), kMissing),
                  QString::fromUtf8(c.value));
        // Only the settings file remains, so the atomic write left no temporary.
        EXPECT_EQ(FolderEntries(dir.Path()), QStringList{QStringLiteral("Zendrel.ini")});
    }
}

TEST_F(IniFileTest, ByteOrderMarkIsNotPartOfTheFirstSection)
{
    // The UTF-8 byte order mark must not become part of the first section's name, and it is kept
    // when the file is rewritten.
    testsupport::WriteFile(path, "\xEF\xBB\xBF[GENERAL]\r\nStarttab:=2\r\n");
    EXPECT_EQ(platform::GetProfileInt(path, u"GENERAL", u"Starttab:", 0), 2);
    ASSERT_TRUE(platform::WriteProfileString(path, u"GENERAL", u"Starttab:", u"1"));
    EXPECT_EQ(testsupport::ReadFile(path), QByteArray("\xEF\xBB\xBF[GENERAL]\r\nStarttab:=1\r\n"));
}

TEST_F(IniFileTest, FirstWriteCreatesTheFile)
{
    ASSERT_FALSE(QFile::exists(path));
    ASSERT_TRUE(platform::WriteProfileString(path, u"GENERAL", u"InstallDir:", u"/home/u/Games"));
    ASSERT_TRUE(platform::WriteProfileString(path, u"SOUND", u"PlaySoundOnStart:", u"0"));
    ASSERT_TRUE(platform::WriteProfileString(path, u"GENERAL", u"MinimizeToTray:", u"1"));
    // A new file uses LF endings, and the later GENERAL key is inserted into its section ahead of
    // [SOUND].
    EXPECT_EQ(dir.Read(QStringLiteral("Zendrel.ini")),
              QByteArray("[GENERAL]\nInstallDir:=/home/u/Games\nMinimizeToTray:=1\n"
                         "[SOUND]\nPlaySoundOnStart:=0\n"));
}

TEST_F(IniFileTest, WritesFromSeveralThreadsLoseNoKey)
{
    constexpr int kThreads = 4;
    constexpr int kWrites = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes its own key. Every key must end at its thread's last value, 24, which
        // would fail if overlapping read-modify-write cycles dropped another thread's key.
        threads.emplace_back([this, t] {
            for (int i = 0; i < kWrites; ++i)
                platform::WriteProfileString(path, u"GENERAL", QStringLiteral("T%1:").arg(t),
                                             QString::number(i));
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(platform::GetProfileInt(path, u"GENERAL", QStringLiteral("T%1:").arg(t), -1),
                  kWrites - 1);
    }
    EXPECT_EQ(FolderEntries(dir.Path()), QStringList{QStringLiteral("Zendrel.ini")});
}

TEST_F(IniFileTest, WriteIntoAMissingFolderFails)
{
    int err = 0;
    EXPECT_FALSE(platform::WriteProfileString(dir.File(QStringLiteral("gone/Zendrel.ini")), u"G",
                                              u"K", u"v", &err));
    // ENOENT comes from the missing folder, and nothing is created in its parent.
    EXPECT_EQ(err, ENOENT);
    EXPECT_TRUE(FolderEntries(dir.Path()).isEmpty());
}

TEST_F(IniFileTest, ValuesRoundTrip)
{
    const QString values[] = {
        QStringLiteral(" lead"),
        QStringLiteral("trail "),
        QStringLiteral("  both  "),
        QStringLiteral("\t tab"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("'single'"),
        QStringLiteral("\"open"),
        QStringLiteral("close\""),
        QStringLiteral("\""),
        QStringLiteral("'"),
        QStringLiteral("\"\""),
        QStringLiteral("a \"b\" c"),
        QString(),
        QStringLiteral("a;b"),
        QStringLiteral(";starts like a comment"),
        QStringLiteral("[not a section]"),
        QStringLiteral("="),
        QStringLiteral("a=b"),
        QStringLiteral("J\u00f6rg's Spiele \u20ac"),
        QStringLiteral("C:\\Program Files (x86)\\Zendrel Quibbits"),
        QStringLiteral("/home/u/") + QString(1000, u'x'), // longer than any 260-character buffer
    };
    // The file starts with CRLF endings, so the added lines must use CRLF too; the final check
    // rules out a doubled '\r'.
    dir.Write(QStringLiteral("Zendrel.ini"), "[GENERAL]\r\nMinimizeToTray:=1\r\n");
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(values[i].toStdString());
        // Values starting or ending with blanks or quotes must survive the quote stripping done on
        // read. For example, "\"quoted\"" must come back with its quotes, and an empty value must
        // read back as empty rather than missing.
        ASSERT_TRUE(platform::WriteProfileString(path, u"GENERAL", QStringLiteral("V%1:").arg(i),
                                                 values[i]));
    }
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(values[i].toStdString());
        EXPECT_EQ(
            platform::GetProfileString(path, u"GENERAL", QStringLiteral("V%1:").arg(i), kMissing),
            values[i]);
    }
    // The existing key must still read correctly after twenty-one insertions.
    EXPECT_EQ(platform::GetProfileInt(path, u"GENERAL", u"MinimizeToTray:", 0), 1);
    EXPECT_FALSE(dir.Read(QStringLiteral("Zendrel.ini")).contains("\r\r"));
}

TEST_F(IniFileTest, ValueWithALineBreakIsRefused)
{
    const QByteArray before = "[GENERAL]\nInstallDir:=/old\n";
    // LF, CR, CRLF, a lone LF and an embedded NUL are all refused with EINVAL, before any file is
    // touched.
    const QString values[] = {QStringLiteral("a\nb"), QStringLiteral("a\rb"),
                              QStringLiteral("a\r\nb"), QStringLiteral("\n"),
                              QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")};
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        dir.Write(QStringLiteral("Zendrel.ini"), before);
        int err = 0;
        EXPECT_FALSE(platform::WriteProfileString(path, u"GENERAL", u"InstallDir:", value, &err));
        EXPECT_EQ(err, EINVAL);
        EXPECT_EQ(dir.Read(QStringLiteral("Zendrel.ini")), before);
        EXPECT_FALSE(
            platform::WriteProfileString(dir.File(QStringLiteral("new.ini")), u"G", u"K", value));
        // A refused value must not create a new file either.
        EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("new.ini"))));
    }
}

TEST_F(IniFileTest, FullDiskLeavesTheOldFileAndNoTemporaryFile)
{
    const QByteArray before = "[GENERAL]\r\nMinimizeToTray:=0\r\n";
    dir.Write(QStringLiteral("Zendrel.ini"), before);
    // Every write fails with ENOSPC until the fault is cleared.
    platform::SetWriteFaultForTesting(ENOSPC);
    int err = 0;
    EXPECT_FALSE(platform::WriteProfileString(path, u"GENERAL", u"MinimizeToTray:", u"1", &err));
    EXPECT_EQ(err, ENOSPC);
    EXPECT_FALSE(
        platform::WriteProfileString(dir.File(QStringLiteral("new.ini")), u"G", u"K", u"v"));
    EXPECT_EQ(dir.Read(QStringLiteral("Zendrel.ini")), before);
    EXPECT_EQ(FolderEntries(dir.Path()), QStringList{QStringLiteral("Zendrel.ini")});

    // Once the fault is cleared, the same write succeeds, and the file's CRLF endings are kept.
    platform::SetWriteFaultForTesting(0);
    EXPECT_TRUE(platform::WriteProfileString(path, u"GENERAL", u"MinimizeToTray:", u"1"));
    EXPECT_EQ(dir.Read(QStringLiteral("Zendrel.ini")),
              QByteArray("[GENERAL]\r\nMinimizeToTray:=1\r\n"));
}

TEST_F(IniFileTest, OversizedFileIsNeitherReadNorRewritten)
{
    QByteArray before = "[GENERAL]\nMinimizeToTray:=1\n";
    // The header plus kMaxProfileFileSize semicolons puts the file above the limit.
    before += QByteArray(platform::kMaxProfileFileSize, ';');
    dir.Write(QStringLiteral("Zendrel.ini"), before);
    // An oversized file is not read, so the default 0 comes back instead of the stored 1.
    EXPECT_EQ(platform::GetProfileInt(path, u"GENERAL", u"MinimizeToTray:", 0), 0);
    int err = 0;
    EXPECT_FALSE(platform::WriteProfileString(path, u"GENERAL", u"MinimizeToTray:", u"0", &err));
    // The write is refused with EFBIG and the file is left byte for byte unchanged.
    EXPECT_EQ(err, EFBIG);
    EXPECT_EQ(dir.Read(QStringLiteral("Zendrel.ini")), before);
}

// Root writes through permission bits, so the write runs as nobody.
TEST_F(IniFileTest, WriteAsAUserWhoCannotWriteTheFolderFailsAndKeepsTheFile)
{
    if (!testsupport::CanDropPrivileges())
        GTEST_SKIP() << "needs root and setpriv to act as an unprivileged user";
    // Runs the helper's "ini" command through setpriv as nobody, setting MinimizeToTray: to 1 in
    // GENERAL.
    const auto runAsNobody = [](const QString& file) {
        return testsupport::Run(QStringLiteral("setpriv"),
                                testsupport::AsNobody()
                                    << testsupport::ProgramForNobody(testsupport::BuiltProgram(
                                           QStringLiteral("zendrel-fileop")))
                                    << QStringLiteral("ini") << file << QStringLiteral("GENERAL")
                                    << QStringLiteral("MinimizeToTray:") << QStringLiteral("1"));
    };
    const QByteArray before = "[GENERAL]\nMinimizeToTray:=0\n";
    // With 0644, nobody can read the file but cannot write it or its folder; with 0600, nobody
    // cannot even read it.
    for (mode_t fileMode : {mode_t(0644), mode_t(0600)}) {
        SCOPED_TRACE(fileMode == 0644 ? "readable file" : "unreadable file");
        dir.Write(QStringLiteral("Zendrel.ini"), before);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), fileMode), 0);
        const auto r = runAsNobody(path);
        // The child must run and report failure itself: a nonzero exit code that is also not -1.
        EXPECT_NE(r.exitCode, 0) << r.err.toStdString();
        EXPECT_NE(r.exitCode, -1) << r.err.toStdString();
        EXPECT_EQ(dir.Read(QStringLiteral("Zendrel.ini")), before);
        // The failed write must leave neither a changed file nor a temporary behind.
        EXPECT_EQ(FolderEntries(dir.Path()), QStringList{QStringLiteral("Zendrel.ini")});
    }

    // The same child does write where nobody may.
    const QString open = dir.File(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    // The mode is set explicitly because the umask may strip bits from mkdir and the file write;
    // 0777 and 0666 let nobody write both the folder and the file.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    testsupport::WriteFile(open + QStringLiteral("/Zendrel.ini"), before);
    ::chmod(QFile::encodeName(open + QStringLiteral("/Zendrel.ini")).constData(), 0666);
    const auto r = runAsNobody(open + QStringLiteral("/Zendrel.ini"));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The same child succeeds here, so the failures above come from permissions rather than from
    // the helper itself.
    EXPECT_EQ(testsupport::ReadFile(open + QStringLiteral("/Zendrel.ini")),
              QByteArray("[GENERAL]\nMinimizeToTray:=1\n"));
}

} // namespace
