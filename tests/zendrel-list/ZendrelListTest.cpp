/*
 * Runs the built zendrel-list program as a child process and checks its exit code, standard output
 * and standard error for each command: parse, crc, scan and the usage messages. The parse test
 * builds its expectation with the in-process ParseListText on the same bytes, so the tool must
 * print each entry exactly as that reader sees it. The scan test writes a program folder with a
 * list file and Zendrel.ini, plus an install folder, and fixes the clock with --now so the date
 * rules give stable results. Output is taken one JSON object per line.
 */
#include "TestSupport.h"
#include "catalogue/FileCrc32.h"
#include "catalogue/ListFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace {

using testsupport::RunResult;
using testsupport::TempFolder;

RunResult ZendrelList(const QStringList& args)
{
    return testsupport::Run(testsupport::BuiltProgram(QStringLiteral("zendrel-list")), args);
}

// split leaves an empty last element when the output ends in a newline; it is dropped, so "a\nb\n"
// gives two lines, not three.
QList<QByteArray> Lines(const QByteArray& out)
{
    QList<QByteArray> lines = out.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TEST(ZendrelListParse, PrintsEachEntryAsTheReaderSeesIt)
{
    TempFolder dir;
    // The bytes cover an uppercase sha256 field, a '|' and a backslash in notes, CR LF endings, a
    // blank line, a line of bare separators, UTF-8 text and invalid UTF-8.
    const QByteArray list =
        "Go#Hub#Go Quibbit#Go.exe#go#0x1#1/1/2022#GEN:go:#sha256=" + QByteArray(64, 'A') +
        "\n"
        "Chess#Arena#Chess Quibbit - "
        "Arena#Chess.exe#chess#0x0000abcd#5/20/2022#GEN:say \"hi\"|\\ok:\r\n"
        "\r\n####\r\nSch\xc3\xa4"
        "ch##Hub\n"
        "bad#\xff#t\0after#nul\n";
    dir.Write(QStringLiteral("gnames.txt"), QByteArray(list.constData(), list.size()));
    const RunResult r =
        ZendrelList({QStringLiteral("parse"), dir.File(QStringLiteral("gnames.txt"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // The expected entries come from the library's own parser, so the tool and the reader must
    // agree on every field and on the entry count.
    const EntrySequence expected = ParseListText(list);
    const QList<QByteArray> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        QJsonParseError error{};
        const QJsonObject o = QJsonDocument::fromJson(lines[i], &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        // Exactly nine keys, so an extra or missing field fails even when the nine compared below
        // match.
        EXPECT_EQ(o.keys().size(), 9);
        const CatalogueEntry& e = expected[i];
        EXPECT_EQ(o[QStringLiteral("gameName")].toString(), e.gameName);
        EXPECT_EQ(o[QStringLiteral("site")].toString(), e.site);
        EXPECT_EQ(o[QStringLiteral("title")].toString(), e.title);
        EXPECT_EQ(o[QStringLiteral("exeName")].toString(), e.exeName);
        EXPECT_EQ(o[QStringLiteral("setupName")].toString(), e.setupName);
        EXPECT_EQ(o[QStringLiteral("checksum")].toString(), e.checksum);
        EXPECT_EQ(o[QStringLiteral("releaseDate")].toString(), e.releaseDate);
        EXPECT_EQ(o[QStringLiteral("notes")].toString(), e.notes);
        EXPECT_EQ(o[QStringLiteral("installerSha256")].toString(), e.installerSha256);
    }
    // The sha256 written in uppercase comes out as 64 lowercase hex digits.
    EXPECT_EQ(QJsonDocument::fromJson(lines.first()).object()[QStringLiteral("installerSha256")],
              QString(64, u'a'));
    // The '|' in the notes comes out as CR LF.
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object()[QStringLiteral("notes")].toString(),
              QStringLiteral("GEN:say \"hi\"\r\n\\ok:"));
    // The key order is the list file's field order.
    EXPECT_TRUE(lines[1].startsWith("{\"gameName\":\"Chess\",\"site\":\"Arena\",\"title\""));
}

TEST(ZendrelListParse, WarnsAboutNamesUnsafeAsFileNames)
{
    TempFolder dir;
    // The second entry has an unsafe title, exeName and setupName: one warning each, in field
    // order, on stderr, with entries numbered from 1, while both entries are still printed and the
    // exit code stays 0.
    dir.Write(QStringLiteral("gnames.txt"), "Fine#Site#Fine Quibbit#Fine.exe#fine\n"
                                            "Evil#Site#..#../../bin/sh#a/b\n");
    const RunResult r =
        ZendrelList({QStringLiteral("parse"), dir.File(QStringLiteral("gnames.txt"))});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Lines(r.out).size(), 2);
    const QList<QByteArray> warnings = Lines(r.err);
    ASSERT_EQ(warnings.size(), 3) << r.err.toStdString();
    EXPECT_TRUE(warnings[0].contains("entry 2") && warnings[0].contains("title \"..\""));
    EXPECT_TRUE(warnings[1].contains("exeName \"../../bin/sh\""));
    EXPECT_TRUE(warnings[2].contains("setupName \"a/b\""));
}

TEST(ZendrelListParse, FilesThatCannotBeReadAreRefusedClearly)
{
    TempFolder dir;
    QDir(dir.Path()).mkdir(QStringLiteral("folder"));
    dir.Write(QStringLiteral("huge"), "");
    // truncate gives a 300 MiB file without writing its bytes; the tool must refuse it like a
    // missing file or a folder.
    ASSERT_EQ(::truncate(QFile::encodeName(dir.File(QStringLiteral("huge"))).constData(),
                         qint64(300) * 1024 * 1024),
              0);
    for (const char* name : {"missing", "folder", "huge"}) {
        SCOPED_TRACE(name);
        const RunResult r =
            ZendrelList({QStringLiteral("parse"), dir.File(QString::fromLatin1(name))});
        // Each refusal exits with 1 and prints nothing on stdout.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("zendrel-list: cannot read ")) << r.err.toStdString();
    }
}

TEST(ZendrelListCrc, PrintsEachFileAndReportsUnreadableOnes)
{
    TempFolder dir;
    // "123456789" is the standard CRC-32 check input, whose CRC is 0xcbf43926; an empty file gives
    // 0x00000000.
    dir.Write(QStringLiteral("digits"), "123456789");
    dir.Write(QStringLiteral("empty"), "");
    const RunResult r =
        ZendrelList({QStringLiteral("crc"), dir.File(QStringLiteral("digits")),
                     dir.File(QStringLiteral("missing")), dir.File(QStringLiteral("empty"))});
    // One unreadable file makes the exit code 1, yet the readable files before and after it are
    // still printed, in argument order, with strerror's text for the failure.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "0xcbf43926  " + dir.File(QStringLiteral("digits")).toUtf8() + "\n" +
                         "0x00000000  " + dir.File(QStringLiteral("empty")).toUtf8() + "\n");
    EXPECT_EQ(r.err, "zendrel-list: cannot read " + dir.File(QStringLiteral("missing")).toUtf8() +
                         ": No such file or directory\n");
}

// The installed scan through `scan --now`: the markers, dates and checksums a
// maker writes, as the program would show them on 15 June 2023 at 09:30.
TEST(ZendrelListScan, ShowsStatusAndNotesAsTheProgramWould)
{
    TempFolder program;
    TempFolder install;
    const QByteArray exe = "quibbit executable";
    // The CRC of the exe is computed in-process; lower is that text and upper keeps the "0x" but
    // upper-cases the digits, so "Upper" and "Match" differ only in letter case.
    std::uint32_t crc = 0;
    install.Write(QStringLiteral("exe"), exe);
    ASSERT_EQ(FileCrc32(install.File(QStringLiteral("exe")), crc), 0);
    const QByteArray lower = Crc32Text(crc).toLatin1();
    const QByteArray upper = "0x" + lower.mid(2).toUpper();
    // With now set to 15 June 2023, the dates fall on both sides of each limit: a badge dated 6/9
    // (6 days earlier) shows, 6/8 (7 days) does not, and 6/16 is in the future; release 5/17 is 29
    // days earlier and counts as New, 5/16 is 30 days and does not; on a New entry, New replaces
    // the STATUS label.
    struct Case {
        const char* game;
        QByteArray checksum; // empty: not installed
        const char* date;    // empty: an old one
        const char* notes;
        const char* status;
        const char* displayNotes;
        const char* updateNotes;
    } cases[] = {
        {"BadgeDay6", "", "", "BADGE:{6/9/2023}Fresh:GEN:Desc:", "Badge",
         "BADGE: Fresh\r\n\r\nNOTE: Desc", ""},
        {"BadgeDay7", "", "", "BADGE:{6/8/2023}Old:GEN:Desc:", "", "Desc", ""},
        {"BadgeFuture", "", "", "BADGE:{6/16/2023}Soon:", "", "", ""},
        {"PlainBadge", "", "", "BADGE:Hot:", "Badge", "BADGE: Hot", ""},
        {"New29", "", "5/17/2023", "GEN:Fresh out:", "New", "Fresh out", ""},
        {"New30", "", "5/16/2023", "GEN:Older:", "", "Older", ""},
        {"Label", "", "", "STATUS:Beta@Try it:", "Beta", "Try it", ""},
        {"LabelOnNew", "", "6/1/2023", "STATUS:Beta@Try it:GEN:New one:", "New", "New one", ""},
        {"Upper", upper, "", "GEN:Desc:UPDATE:v2:", "Update", "Desc", "v2"},
        {"Match", lower, "", "GEN:Desc:UPDATE:v2:", "", "Desc", ""},
        {"NoMarker", "", "", "just words", "", "", ""},
    };
    QByteArray list;
    for (const Case& c : cases) {
        const QByteArray title = QByteArray(c.game) + " Quibbit";
        // Each line is gameName#site#title#exeName#setupName#checksum#date#notes with CR LF; an
        // empty case checksum becomes "0x0" and an empty date becomes 1/1/2020.
        list += QByteArray(c.game) + "#Arena#" + title + "#" + c.game + ".exe#setup#" +
                (c.checksum.isEmpty() ? "0x0" : c.checksum) + "#" +
                (*c.date ? c.date : "1/1/2020") + "#" + c.notes + "\r\n";
        // Only entries with a checksum get an installed copy, in a folder named after the title
        // under the install folder.
        if (!c.checksum.isEmpty()) {
            QDir().mkpath(install.File(QString::fromLatin1(title)));
            install.Write(QString::fromLatin1(title + "/" + c.game + ".exe"), exe);
        }
    }
    program.Write(QStringLiteral("gnames.txt"), list);
    // InstallDir in Zendrel.ini points the scan at the install folder.
    program.Write(QStringLiteral("Zendrel.ini"),
                  "[GENERAL]\r\nInstallDir:=" + install.Path().toUtf8() + "\r\n");

    const RunResult r =
        ZendrelList({QStringLiteral("scan"), program.Path(), QStringLiteral("--now"),
                     QStringLiteral("2023-06-15T09:30:00")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = Lines(r.out);
    // One line per entry, in list order, then one summary line.
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.game);
        const QJsonObject o = QJsonDocument::fromJson(lines[qsizetype(i)]).object();
        EXPECT_EQ(o[QStringLiteral("gameName")].toString(), QString::fromLatin1(c.game));
        EXPECT_EQ(o[QStringLiteral("status")].toString(), QString::fromLatin1(c.status));
        EXPECT_EQ(o[QStringLiteral("notes")].toString(), QString::fromLatin1(c.displayNotes));
        EXPECT_EQ(o[QStringLiteral("updateNotes")].toString(), QString::fromLatin1(c.updateNotes));
        const bool installed = !c.checksum.isEmpty();
        EXPECT_EQ(o[QStringLiteral("installed")].toBool(), installed);
        EXPECT_EQ(o[QStringLiteral("installedPath")].toString().isEmpty(), !installed);
        EXPECT_EQ(o[QStringLiteral("updateAvailable")].toBool(), QByteArray(c.status) == "Update");
    }
    // The newest release of a new quibbit that is not installed: 1 June 2023.
    const QJsonObject newest = QJsonDocument::fromJson(lines.last()).object();
    EXPECT_TRUE(newest[QStringLiteral("hasNewRelease")].toBool());
    // The date is given as in struct tm: years since 1900 and months from zero, so 1 June 2023
    // gives 123, 5 and 1.
    EXPECT_EQ(newest[QStringLiteral("newYear")].toInt(), 123);
    EXPECT_EQ(newest[QStringLiteral("newMonth")].toInt(), 5);
    EXPECT_EQ(newest[QStringLiteral("newDay")].toInt(), 1);
}

TEST(ZendrelListScan, RefusesAMissingListOrABadTime)
{
    TempFolder program;
    // A folder without gnames.txt exits with 1 and names the file.
    RunResult r = ZendrelList({QStringLiteral("scan"), program.Path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("gnames.txt")) << r.err.toStdString();
    // A valid list is written first, so the next failure can only come from the bad --now, which
    // exits with 2 and names the expected format.
    program.Write(QStringLiteral("gnames.txt"), "A#B\r\n");
    r = ZendrelList({QStringLiteral("scan"), program.Path(), QStringLiteral("--now"),
                     QStringLiteral("yesterday")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("YYYY-MM-DDTHH:MM:SS"));
}

TEST(ZendrelListUsage, HelpAndWrongUsage)
{
    // --help prints to stdout and exits with 0, while each wrong call below exits with 2 and
    // starts stderr with "Usage:".
    const RunResult help = ZendrelList({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("zendrel-list parse FILE"));
    EXPECT_TRUE(help.out.contains("zendrel-list crc FILE..."));
    for (const QStringList& args :
         {QStringList{}, QStringList{QStringLiteral("crc")}, QStringList{QStringLiteral("parse")},
          QStringList{QStringLiteral("frobnicate"), QStringLiteral("x")}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const RunResult r = ZendrelList(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith("Usage:"));
    }
}

} // namespace
