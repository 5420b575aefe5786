#include "refresh/ListDownload.h"

#include "TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using testsupport::TempFolder;

struct KeptCase {
    const char* name;
    std::optional<QByteArray> file; // nullopt: no list file; empty name: a folder there
    QByteArray kept;                // the list the window held
    QStringList games;
    QByteArray keptAfter;
};

// No server answers on port 9 of loopback, so every refresh here falls back
// to the list file, or to the list kept from before when the file cannot be read.
TEST(ListDownloadThread, ReadsTheListFileOrKeepsTheLastList)
{
    const QByteArray fresh = "Chess#Arena#Chess#chess.exe\r\nGo#Hub\r\n";
    const QByteArray last = "Poker#Hub\r\n";
    const KeptCase cases[] = {
        {"file read", fresh, last, {QStringLiteral("Chess"), QStringLiteral("Go")}, fresh},
        {"first read", fresh, {}, {QStringLiteral("Chess"), QStringLiteral("Go")}, fresh},
        {"no file", std::nullopt, last, {QStringLiteral("Poker")}, last},
        {"a folder", QByteArray(), last, {QStringLiteral("Poker")}, last},
        {"nothing ever read", std::nullopt, {}, {}, {}},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        refresh::ListJob job;
        job.listUrl = QStringLiteral("http://127.0.0.1:9/appdata/zendrel.gnames.txt");
        job.listFile = dir.File(QStringLiteral("gnames.txt"));
        job.favoritesFile = dir.File(QStringLiteral("gnamesfav.txt"));
        if (c.file && c.file->isNull())
            ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("gnames.txt")));
        else if (c.file)
            dir.Write(QStringLiteral("gnames.txt"), *c.file);
        job.rawList = c.kept;

        const refresh::ListResult result = refresh::ListDownloadThread(job, [](const QString&) {});

        EXPECT_FALSE(result.message.isEmpty()); // the download itself failed
        QStringList games;
        for (const CatalogueEntry& e : result.catalogue)
            games.append(e.gameName);
        EXPECT_EQ(games, c.games);
        EXPECT_EQ(result.rawList, c.keptAfter);
        EXPECT_TRUE(result.favoritesRead);
    }
}

} // namespace
