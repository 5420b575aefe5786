// A Windows program started through the real Wine on $DISPLAY: its window
// carries its Windows title, so the running watch finds it, while the
// windows Wine makes for itself match nothing.
#include "SharedWinePrefix.h"
#include "TestSupport.h"
#include "operations/RunningDetection.h"
#include "platform/FileStart.h"
#include "platform/Wine.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

constexpr int kWindowTimeoutMs = 60000;

TEST(WineWindowTest, TheWatchFindsTheProgramsWindowAndNoneOfWines)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X server: run under xvfb-run";
    testsupport::TempFolder home;
    if (const QString why = UseSharedWinePrefix(home); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (QString::fromUtf8(ZENDREL_TITLED32).isEmpty())
        GTEST_SKIP() << "no mingw-w64 compiler: install mingw-w64 (scripts/test does)";

    const QString exe = home.File(QStringLiteral("Chess.exe"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZENDREL_TITLED32), exe));
    const platform::StartResult started =
        platform::StartDetached({exe, {QStringLiteral("Chess Quibbit - Arena Ωμέγα")}, {}, false});
    ASSERT_TRUE(started.ok()) << started.error;

    QDeadlineTimer deadline(kWindowTimeoutMs);
    bool running = false;
    std::vector<platform::TopWindow> windows;
    while (!running && !deadline.hasExpired()) {
        QThread::msleep(100);
        const operations::RunningWindows look = operations::RunningWindows::Snapshot();
        running = look.IsQuibbitRunning("Chess Quibbit", "Arena");
        windows = look.Windows();
    }
    ::kill(started.pid, SIGTERM);
    ASSERT_TRUE(running);
    // With nothing to hold, the first window that counts is the program's.
    const std::optional<std::size_t> first = operations::FindMatchingWindow(windows, {});
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(windows[*first].title, QByteArray("Chess Quibbit - Arena Ωμέγα"));
    bool sawWinesOwn = false;
    for (const platform::TopWindow& window : windows)
        sawWinesOwn = sawWinesOwn || window.className.startsWith("explorer.exe ") ||
                      window.title == "Default IME";
    EXPECT_TRUE(sawWinesOwn) << "Wine made no window of its own: the filter went untested";
}

} // namespace
