/*
 * Checks the generated demo site against the demo tables. Its catalogue entries must match
 * `demo::kDemoQuibbits` row for row, and its notes must exercise every marker and both
 * release-date ranges. Each installer must write a distinct executable whose CRC equals the
 * catalogue's, and the outdated folder must hold exactly one older build. A site written for
 * another day may differ only in dates, and the generator must refuse incomplete arguments. Every
 * fixture test reads the shared site through `Site()`; entries are paired with the table by index,
 * so the catalogue's order carries meaning.
 */
#include "DemoSiteSupport.h"
#include "TestSupport.h"
#include "Trailer.h"
#include "catalogue/ListFile.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>

using namespace demotest;

namespace {

// Month, day and year without leading zeros, e.g. "3/10/2024"; text in another form gives an
// invalid QDate, which never equals a valid day in the comparisons below.
QDate ParseDate(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("M/d/yyyy"));
}

// The text a marker carries: from after the marker to the next ':'.
QString MarkerText(const QString& notes, const QString& marker)
{
    const qsizetype start = notes.indexOf(marker);
    if (start < 0)
        return QString();
    // Only the first occurrence of the marker counts. Example: notes "GEN:abc:x" with marker
    // "GEN:" give start 0, from 4, colon 7, text "abc". A missing marker or a missing closing ':'
    // both give empty, which callers read as "not carried".
    const qsizetype from = start + marker.size();
    const qsizetype colon = notes.indexOf(QLatin1Char(':'), from);
    return colon < 0 ? QString() : notes.mid(from, colon - from);
}

// Relative paths and bytes of every file below `root`.
QMap<QString, QByteArray> FilesBelow(const QString& root)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included so dot files also take part in comparisons; folders themselves are
    // not listed, so an empty folder leaves no key.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to `root`, so maps read from two different roots compare directly with
        // ==.
        files.insert(QDir(root).relativeFilePath(path), testsupport::ReadFile(path));
    }
    return files;
}

// The entry without what depends on the day the site was written.
CatalogueEntry WithoutDates(CatalogueEntry e)
{
    // Static so the pattern compiles once; it keeps the marker and empties only the braces, e.g.
    // "BADGE:{3/4/2024}" becomes "BADGE:{}", so entries written on different days compare equal.
    static const QRegularExpression badgeDate(QStringLiteral("BADGE:\\{[0-9/]*\\}"));
    e.releaseDate.clear();
    e.notes.replace(badgeDate, QStringLiteral("BADGE:{}"));
    return e;
}

QString InfoOf(const QString& quibbit)
{
    // Only standard output is kept, decoded as UTF-8; the program's exit code and error text are
    // not checked here.
    return QString::fromUtf8(testsupport::Run(quibbit, {QStringLiteral("--info")}).out);
}

} // namespace

TEST_F(DemoSiteTest, CatalogueDescribesEveryDemoQuibbit)
{
    const EntrySequence& entries = Site().entries;
    // Entries are paired with table rows by position, so the counts must agree before indexing
    // into the table.
    ASSERT_EQ(entries.size(), qsizetype(demo::kDemoQuibbits.size()));
    static const QRegularExpression checksumForm(QStringLiteral("^0x[0-9a-f]{8}$"));
    QSet<QString> sites;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const CatalogueEntry& e = entries[i];
        const demo::DemoQuibbit& q = demo::kDemoQuibbits[std::size_t(i)];
        SCOPED_TRACE(e.title.toStdString());
        EXPECT_EQ(e.gameName, Text(q.gameName));
        EXPECT_EQ(e.site, Text(q.site));
        // The title is composed from the other two fields, e.g. game "Chess" on site "S" gives
        // "Chess Quibbit - S".
        EXPECT_EQ(e.title, e.gameName + QStringLiteral(" Quibbit - ") + e.site);
        EXPECT_EQ(e.exeName, Text(q.exeName));
        EXPECT_TRUE(e.exeName.endsWith(QStringLiteral(".exe")));
        EXPECT_EQ(e.setupName, Text(q.setupName));
        EXPECT_TRUE(QFile::exists(Site().InstallerOf(e)));
        // Lowercase hex with the "0x" prefix and exactly eight digits; the checksum is streamed on
        // failure.
        EXPECT_TRUE(checksumForm.match(e.checksum).hasMatch()) << e.checksum.toStdString();
        // Each release date lies exactly `releaseDaysAgo` days before the site's day.
        EXPECT_EQ(ParseDate(e.releaseDate), Site().today.addDays(-q.releaseDaysAgo))
            << e.releaseDate.toStdString();
        EXPECT_FALSE(e.notes.isEmpty());
        sites.insert(e.site);
    }
    // The demo must span at least three distinct sites.
    EXPECT_GE(sites.size(), 3);
}

TEST_F(DemoSiteTest, NotesCarryEveryMarkerAndBothKindsOfReleaseDate)
{
    // Each flag records that at least one entry shows the feature; no single entry needs to carry
    // them all.
    bool gen = false, update = false, plainBadge = false, badgeInForce = false,
         badgeExpired = false, status = false, lineBreak = false, recent = false, old = false;
    for (const CatalogueEntry& e : Site().entries) {
        SCOPED_TRACE(e.title.toStdString());
        const QString& n = e.notes;
        gen = gen || !MarkerText(n, QStringLiteral("GEN:")).isEmpty();
        update = update || !MarkerText(n, QStringLiteral("UPDATE:")).isEmpty();
        const QString statusText = MarkerText(n, QStringLiteral("STATUS:"));
        if (!statusText.isEmpty()) {
            EXPECT_GT(statusText.indexOf(QLatin1Char('@')), 0) << "a status needs a label";
            status = true;
        }
        if (n.contains(QStringLiteral("BADGE:{"))) {
            // Adding 7 skips the seven characters of "BADGE:{", so `open` points at the first
            // character of the date.
            const qsizetype open = n.indexOf(QStringLiteral("BADGE:{")) + 7;
            const qsizetype close = n.indexOf(QLatin1Char('}'), open);
            ASSERT_GT(close, open);
            const QDate date = ParseDate(n.mid(open, close - open));
            ASSERT_TRUE(date.isValid());
            const qint64 age = date.daysTo(Site().today);
            // A badge dated today through six days back counts as in force, an older one as
            // expired; a date after today counts as neither.
            badgeInForce = badgeInForce || (age >= 0 && age <= 6);
            badgeExpired = badgeExpired || age > 6;
            // The badge text runs from '}' to the next ':', so that colon must lie at least two
            // past the brace, leaving at least one character of text.
            EXPECT_GT(n.indexOf(QLatin1Char(':'), close), close + 1) << "a badge needs a text";
        } else if (n.contains(QStringLiteral("BADGE:"))) {
            plainBadge = plainBadge || !MarkerText(n, QStringLiteral("BADGE:")).isEmpty();
        }
        lineBreak = lineBreak || n.contains(QStringLiteral("\r\n"));
        const qint64 age = ParseDate(e.releaseDate).daysTo(Site().today);
        // A release date under 30 days old is recent and 30 days or more is old; both kinds must
        // occur among the entries.
        recent = recent || (age >= 0 && age < 30);
        old = old || age >= 30;
    }
    EXPECT_TRUE(gen);
    EXPECT_TRUE(update);
    EXPECT_TRUE(plainBadge);
    EXPECT_TRUE(badgeInForce);
    EXPECT_TRUE(badgeExpired);
    EXPECT_TRUE(status);
    EXPECT_TRUE(lineBreak);
    EXPECT_TRUE(recent);
    EXPECT_TRUE(old);
}

TEST_F(DemoSiteTest, EachInstallerInstallsADistinctExecutableWithTheCatalogueChecksum)
{
    testsupport::TempFolder target;
    QSet<QString> checksums;
    for (const CatalogueEntry& e : Site().entries) {
        SCOPED_TRACE(e.title.toStdString());
        // Each entry installs into its own subfolder named by its title, all within one temporary
        // folder.
        const QString folder = target.File(e.title);
        const testsupport::RunResult r =
            testsupport::Run(Site().InstallerOf(e), InstallArguments(folder));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString exe = folder + QLatin1Char('/') + e.exeName;
        EXPECT_EQ(CrcText(exe), e.checksum);
        const demo::DemoQuibbit* q = DemoOf(e);
        ASSERT_NE(q, nullptr);
        // The first line of the `--info` output must name the window title from the demo table.
        EXPECT_TRUE(InfoOf(exe).startsWith(QStringLiteral("title=") + Text(q->windowTitle) +
                                           QLatin1Char('\n')));
        checksums.insert(e.checksum);
    }
    // The set matches the entry count only when no two executables share a checksum.
    EXPECT_EQ(checksums.size(), Site().entries.size());
}

TEST_F(DemoSiteTest, OneOutdatedBuildWhoseChecksumDiffersFromTheCatalogue)
{
    const QString outdated = Site().root + QStringLiteral("/outdated");
    const QMap<QString, QByteArray> files = FilesBelow(outdated);
    int quibbits = 0;
    for (const CatalogueEntry& e : Site().entries) {
        // Outdated builds sit at `<title>/<exeName>` below the outdated folder; entries without
        // such a file are skipped.
        const QString relative = e.title + QLatin1Char('/') + e.exeName;
        if (!files.contains(relative))
            continue;
        ++quibbits;
        SCOPED_TRACE(relative.toStdString());
        const QString exe = outdated + QLatin1Char('/') + relative;
        const QString crc = CrcText(exe);
        ASSERT_FALSE(crc.isEmpty());
        EXPECT_NE(crc, e.checksum);
        const demo::DemoQuibbit* q = DemoOf(e);
        ASSERT_NE(q, nullptr);
        // Example: exe "Chess.exe" gives class "chess." followed by `kWindowClass`, and the
        // version line names `kOutdatedVersion` instead of the current one.
        EXPECT_EQ(InfoOf(exe), QStringLiteral("title=%1\nclass=%2.%3\nversion=%4\n")
                                   .arg(Text(q->windowTitle), e.exeName.chopped(4).toLower(),
                                        Text(demo::kWindowClass), Text(demo::kOutdatedVersion)));
        EXPECT_TRUE(files.contains(e.title + QStringLiteral("/unins000.exe")));
    }
    EXPECT_EQ(quibbits, 1);
    // The executable and its uninstaller must be the only files; on failure the message lists the
    // keys found.
    EXPECT_EQ(files.size(), 2) << QStringList(files.keys()).join(QLatin1Char(' ')).toStdString();
}

// Everything but the dates follows from the built programs alone; the build
// has written the same site.
TEST_F(DemoSiteTest, OnlyTheDatesDependOnTheDay)
{
    testsupport::TempFolder sameDay;
    testsupport::TempFolder otherDay;
    // One fresh site for the fixture's own day and one 45 days later; an empty result means the
    // generator succeeded.
    ASSERT_EQ(GenerateSite(sameDay.Path(), Site().today), QString());
    ASSERT_EQ(GenerateSite(otherDay.Path(), Site().today.addDays(45)), QString());

    const QMap<QString, QByteArray> reference = FilesBelow(Site().root);
    const struct {
        const char* name;
        QString root;
        bool sameDates;
    } cases[] = {
        {"same day", sameDay.Path(), true},
        {"other day", otherDay.Path(), false},
        {"the build's site", QStringLiteral(ZENDREL_DEMO_SITE_DIR), false},
    };
    const QString catalogue = QStringLiteral("appdata/zendrel.gnames.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QByteArray> files = FilesBelow(c.root);
        ASSERT_TRUE(files.contains(catalogue));
        // A site written on the same day must equal the fixture's site byte for byte, dates
        // included.
        if (c.sameDates) {
            EXPECT_EQ(files, reference);
            continue;
        }
        // `take` removes the catalogue from `files`; its parsed entries must then equal the
        // fixture's by index once dates are stripped.
        const EntrySequence entries = ParseListText(files.take(catalogue));
        ASSERT_EQ(entries.size(), Site().entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i)
            EXPECT_EQ(WithoutDates(entries[i]), WithoutDates(Site().entries[i]));
        // Starts from the fixture's files minus the dated ones. Every remaining file must appear
        // with identical bytes, while extra files in the compared site are allowed.
        QMap<QString, QByteArray> programs = reference;
        programs.remove(catalogue);
        // The news are dated like the catalogue.
        EXPECT_TRUE(files.contains(QStringLiteral("tickertext/ticker.txt")));
        programs.remove(QStringLiteral("tickertext/ticker.txt"));
        // Other tools may add their own files to the build's site.
        for (auto it = programs.cbegin(); it != programs.cend(); ++it)
            EXPECT_TRUE(files.value(it.key()) == it.value()) << it.key().toStdString();
    }
}

TEST(DemoSiteGenerator, RefusesWithoutItsInputs)
{
    testsupport::TempFolder out;
    testsupport::TempFolder emptyBin;
    // The generator is run directly. Each bad invocation must exit nonzero, with its message
    // prefixed by the program name.
    const QString generator = testsupport::BuiltProgram(QStringLiteral("demo-site"));
    const struct {
        const char* name;
        QStringList args;
    } cases[] = {
        {"no output folder", {}},
        {"no programs",
         {QStringLiteral("--out"), out.Path(), QStringLiteral("--bin"), emptyBin.Path()}},
        {"bad day",
         {QStringLiteral("--out"), out.Path(), QStringLiteral("--today"), QStringLiteral("soon")}},
        {"unknown option",
         {QStringLiteral("--out"), out.Path(), QStringLiteral("--colour"), QStringLiteral("red")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::RunResult r = testsupport::Run(generator, c.args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.startsWith("demo-site: ")) << r.err.toStdString();
    }
    // No refusal may leave anything in the output folder.
    EXPECT_TRUE(QDir(out.Path()).isEmpty());
}
