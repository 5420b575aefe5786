// Line-numbered files: reading a line, replacing one atomically.
#include "updater/LineFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {

using testsupport::TempFolder;

// Longer than the 119-byte pieces the line functions read, so one such line counts as two lines.
const QByteArray kLong130(130, 'L');

// Hidden entries are listed too, so a scratch file with a dotted name left behind would show up.
QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(WriteAtLine, ReplacesOrAddsTheLine)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> before; // nullopt: no file
        int line;
        QByteArray after;
    };
    const Case cases[] = {
        {"missing file, line 3", std::nullopt, 3, "\n\nX\n"},
        {"missing file, line 1", std::nullopt, 1, "X\n"},
        {"missing file, line 0", std::nullopt, 0, "X\n"},
        {"missing file, negative line", std::nullopt, -4, "X\n"},
        {"line 1 of three", "a\nb\nc\n", 1, "X\nb\nc\n"},
        {"line 2 of three", "a\nb\nc\n", 2, "a\nX\nc\n"},
        {"last line without its line feed", "a\nb", 2, "a\nX\n"},
        {"line 0 is line 1", "a\nb\nc\n", 0, "X\nb\nc\n"},
        {"past the end", "a\n", 4, "a\n\n\nX\n"},
        {"empty file", "", 2, "\nX\n"},
        // 130 bytes read as a piece of 119 and one of 11 with the line feed.
        {"long line counts twice", kLong130 + "\nb\n", 2, QByteArray(119, 'L') + "X\nb\n"},
        {"CR LF is one line end", "a\r\nb\r\nc\r\n", 2, "a\nX\nc\n"},
        {"lone CR stays", "a\rb\nc\n", 2, "a\rb\nX\n"},
        {"bytes kept as they are", QByteArray("\x01\xff\0z\n", 5) + "b\n", 2,
         QByteArray("\x01\xff\0z\n", 5) + "X\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so the missing-file cases really start without a file.
        TempFolder dir;
        const QString path = dir.File(QStringLiteral("lines.txt"));
        if (c.before)
            dir.Write(QStringLiteral("lines.txt"), *c.before);
        // The text has no line feed of its own; each expected result shows one added after it.
        EXPECT_EQ(updater::WriteAtLine(path, "X", c.line), 1);
        EXPECT_EQ(testsupport::ReadFile(path), c.after);
        // The scratch copy never stays behind.
        EXPECT_EQ(Names(dir.Path()), QStringList{QStringLiteral("lines.txt")});
    }
}

// A refused write returns 0 and leaves the file byte for byte as it was.
TEST(WriteAtLine, RefusesWithoutLosingTheFile)
{
    TempFolder dir;
    const QString path = dir.File(QStringLiteral("lines.txt"));
    dir.Write(QStringLiteral("lines.txt"), "a\nb\n");

    // A line number that would write megabytes of empty lines.
    EXPECT_EQ(updater::WriteAtLine(path, "X", updater::kMaxWriteLine + 1), 0);
    EXPECT_EQ(updater::WriteAtLine(path, "X", 2147483647), 0);
    EXPECT_EQ(dir.Read(QStringLiteral("lines.txt")), QByteArray("a\nb\n"));
    EXPECT_EQ(updater::WriteAtLine(path, "X", updater::kMaxWriteLine), 1);
    // "a\n", "b\n", the empty lines 3 to max - 1, then "X\n".
    EXPECT_EQ(QFile(path).size(), updater::kMaxWriteLine + 3);

    // A target that cannot be replaced: the rename fails, the folder stays.
    ASSERT_TRUE(QDir(dir.Path()).mkpath(QStringLiteral("folder/inner")));
    // The path names a folder that holds another folder, so it cannot be replaced and WriteAtLine
    // returns 0.
    EXPECT_EQ(updater::WriteAtLine(dir.File(QStringLiteral("folder")), "X", 1), 0);
    EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("folder/inner"))));
}

// Runs the built zendrel-fileop as the nobody user with the arguments "line PATH X 1". The folder
// allows only its owner to write, so no scratch copy can be made there: the program exits with 1,
// the file keeps its bytes, and no extra entry appears.
TEST(WriteAtLine, ReadOnlyFolderLeavesTheFileAsItWas)
{
    if (!testsupport::CanDropPrivileges())
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    TempFolder dir; // writable by its owner only
    dir.Write(QStringLiteral("lines.txt"), "a\nb\n");
    const auto r = testsupport::Run(
        QStringLiteral("setpriv"),
        testsupport::AsNobody() << testsupport::ProgramForNobody(
                                       testsupport::BuiltProgram(QStringLiteral("zendrel-fileop")))
                                << QStringLiteral("line") << dir.File(QStringLiteral("lines.txt"))
                                << QStringLiteral("X") << QStringLiteral("1"));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(dir.Read(QStringLiteral("lines.txt")), QByteArray("a\nb\n"));
    EXPECT_EQ(Names(dir.Path()), QStringList{QStringLiteral("lines.txt")});

    // A file the user cannot read is not replaced by a fresh one.
    TempFolder open;
    // Everyone may create files in this folder, so this time only the file's own mode stands in
    // the way.
    ASSERT_EQ(::chmod(QFile::encodeName(open.Path()).constData(), 0777), 0);
    open.Write(QStringLiteral("secret.txt"), "keep\n");
    // Mode 0600 leaves the file unreadable to nobody, so its old lines cannot be copied. The write
    // must fail rather than put a file holding only "X" in its place.
    ASSERT_EQ(::chmod(QFile::encodeName(open.File(QStringLiteral("secret.txt"))).constData(), 0600),
              0);
    const auto s = testsupport::Run(
        QStringLiteral("setpriv"),
        testsupport::AsNobody() << testsupport::ProgramForNobody(
                                       testsupport::BuiltProgram(QStringLiteral("zendrel-fileop")))
                                << QStringLiteral("line") << open.File(QStringLiteral("secret.txt"))
                                << QStringLiteral("X") << QStringLiteral("1"));
    EXPECT_EQ(s.exitCode, 1) << s.err.toStdString();
    EXPECT_EQ(open.Read(QStringLiteral("secret.txt")), QByteArray("keep\n"));
}

TEST(ReadFromLine, FindsTextInTheNumberedLine)
{
    TempFolder dir;
    const QString path = dir.File(QStringLiteral("lines.txt"));
    dir.Write(QStringLiteral("lines.txt"), "alpha\r\nbeta\n" + kLong130 + "tail\n");
    struct Case {
        const char* name;
        QString path;
        int line;
        QByteArray text;
        bool found;
    };
    const QString missing = dir.File(QStringLiteral("missing.txt"));
    const Case cases[] = {
        {"first line", path, 1, "lph", true},
        {"second line", path, 2, "beta", true},
        {"other line's text", path, 2, "alpha", false},
        {"CR LF read as one line end", path, 1, "alpha\n", true},
        {"long line: its first piece", path, 3, "LLL", true},
        {"long line: its rest is line 4", path, 4, "LLLtail", true},
        {"past the end", path, 6, "", false},
        {"line 0 tests the empty line", path, 0, "", true},
        {"line 0 holds no text", path, 0, "a", false},
        {"missing file", missing, 1, "", false},
        {"missing file, line 0", missing, 0, "", false},
        {"a folder", dir.Path(), 1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(updater::ReadFromLine(c.path, c.line, c.text), c.found);
    }
    TempFolder one;
    one.Write(QStringLiteral("one.txt"), "only\n");
    // A line past the last is not found, even for the empty text.
    EXPECT_FALSE(updater::ReadFromLine(one.File(QStringLiteral("one.txt")), 2, ""));
}

} // namespace
