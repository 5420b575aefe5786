// Many refreshes against a web server that fails in a different way each
// time, while the selection handler and installs run: the list file is
// always one complete version and the favourites file stays as it was.
#include "DemoServerWindowTest.h"

#include <QDir>
#include <QRandomGenerator>

using namespace windowtest;

namespace {

// Serves a site of its own whose download folder is a link to the demo site's, so only the list
// file differs between cycles.
class SoakTest : public InstallTest {
protected:
    // The demo site's installers under a list this test rewrites.
    void MakeSite()
    {
        ASSERT_TRUE(QDir().mkpath(site_.File(QStringLiteral("appdata"))));
        ASSERT_TRUE(QFile::link(kSite + QStringLiteral("/download"),
                                site_.File(QStringLiteral("download"))));
        full_ = testsupport::ReadFile(kSite + kListPath);
        QList<QByteArray> lines = full_.split('\n');
        // Trailing empty lines go first, then one more: "A\nB\nC\n" splits to A, B, C and "", and
        // shorter_ becomes "A\nB\n", the full list without its last entry.
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        lines.removeLast();
        shorter_ = lines.join('\n') + '\n';
        // The full list is served first, so the window's opening refresh loads it.
        ServeList(full_);
    }
    // The leading slash is dropped so the path lies inside the site folder.
    void ServeList(const QByteArray& bytes) { site_.Write(kListPath.mid(1), bytes); }

    testsupport::TempFolder site_;
    QByteArray full_;
    QByteArray shorter_;
};

TEST_F(SoakTest, TwoHundredRefreshesThroughRandomFaults)
{
    MakeSite();
    testsupport::ServerProcess server(site_.Path());
    ASSERT_TRUE(server.IsRunning());
    UseServer(server.BaseUrl());
    // Replaces the stall value from SetUp before the window opens.
    qputenv("ZENDREL_PERIODS", "stall=150");
    CZendrelDlg& window = OpenRefreshed();
    for (const char* game : {"Chess", "Sudoku"}) {
        ASSERT_TRUE(SelectRow(QString::fromLatin1(game)));
        Click(ControlId::kFavButton); // fav +
    }
    // Read after both favourites are added; every cycle compares the file byte for byte with this
    // copy.
    const QString favoritesFile = ProgramFile(QStringLiteral("gnamesfav.txt"));
    const QByteArray favorites = testsupport::ReadFile(favoritesFile);
    ASSERT_FALSE(favorites.isEmpty());
    const QStringList games = Games();

    // The seed appears in every failure message, and the same seed repeats the same faults and row
    // choices.
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE("seed " + std::to_string(seed));
    QRandomGenerator random(seed);
    // The empty string stands for a cycle served without a fault.
    const QStringList faults{QString(),
                             QStringLiteral("refuse"),
                             QStringLiteral("status:404"),
                             QStringLiteral("status:500"),
                             QStringLiteral("stall:100"),
                             QStringLiteral("short:300"),
                             QStringLiteral("drip:40000"),
                             QStringLiteral("garbage")};
    for (int cycle = 0; cycle < 200; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const QString fault = faults[random.bounded(faults.size())];
        server.Clear();
        if (fault == u"garbage") {
            // Bytes without a field separator: no quibbit list at all.
            QByteArray garbage(static_cast<int>(random.bounded(1, 5000)), '\0');
            for (char& c : garbage)
                c = static_cast<char>(random.bounded(256));
            garbage.replace('#', 'x');
            ServeList(garbage);
        } else {
            // Odd cycles serve the shorter list and even ones the full list, so a complete
            // download changes the local file every time, while a failed one leaves the previous
            // version.
            ServeList(cycle % 2 ? shorter_ : full_);
            if (!fault.isEmpty()) {
                ASSERT_TRUE(server.SetFault(kListPath, fault));
            }
        }
        window.StartListDownload();
        ASSERT_TRUE(WaitFor([&] { return !window.ListLoading(); }, 30000)) << fault.toStdString();
        const QByteArray list = testsupport::ReadFile(ProgramFile(QStringLiteral("gnames.txt")));
        // Either version is accepted, because a faulty cycle may keep what the previous cycle
        // wrote.
        EXPECT_TRUE(list == full_ || list == shorter_) << fault.toStdString();
        EXPECT_EQ(testsupport::ReadFile(favoritesFile), favorites) << fault.toStdString();
        // The selection handler, and now and then an install, meanwhile.
        SelectRow(games[random.bounded(games.size())]);
        // Cycles 25, 75, 125 and 175 only: at most four installs, and only when the button can be
        // clicked.
        if (cycle % 50 == 25 && Button(ControlId::kInstallButton)->isVisible() &&
            Button(ControlId::kInstallButton)->isEnabled())
            Click(ControlId::kInstallButton);
    }
    // After a short pause all list and install controls must come back enabled, so no refresh or
    // install left the window stuck.
    QTest::qWait(500);
    EXPECT_TRUE(WaitFor([&] { return ControlsEnabled(); }, 30000));
}

} // namespace
