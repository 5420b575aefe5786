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
#include <unistd.h>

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
    // A name of this run's own: other tests on the display show quibbits too.
    const QByteArray key = "Chess Quibbit " + QByteArray::number(::getpid());
    const QByteArray title = key + " - Arena Ωμέγα";
    const platform::StartResult started =
        platform::StartDetached({exe, {QString::fromUtf8(title)}, {}, false});
    ASSERT_TRUE(started.ok()) << started.error;

    QDeadlineTimer deadline(kWindowTimeoutMs);
    bool running = false;
    std::vector<platform::TopWindow> windows;
    while (!running && !deadline.hasExpired()) {
        QThread::msleep(100);
        const operations::RunningWindows look = operations::RunningWindows::Snapshot();
        running = look.IsQuibbitRunning(key, "Arena");
        windows = look.Windows();
    }
    ::kill(started.pid, SIGTERM);
    ASSERT_TRUE(running);
    const std::optional<std::size_t> found = operations::FindMatchingWindow(windows, {{key}, {}});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(windows[*found].title, title);
    // Wine's own windows never count, whatever a quibbit's name holds.
    bool sawWinesOwn = false;
    for (const platform::TopWindow& window : windows) {
        if (!window.className.startsWith("explorer.exe ") && window.title != "Default IME")
            continue;
        sawWinesOwn = true;
        EXPECT_FALSE(operations::FindMatchingWindow({window}, {}).has_value())
            << window.className.constData() << " / " << window.title.constData();
    }
    EXPECT_TRUE(sawWinesOwn) << "Wine made no window of its own: the filter went untested";
}

} // namespace
