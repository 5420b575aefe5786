// The window's timer table: periods, overrides, arming from other threads.
#include "platform/TimerTable.h"

#include "Periods.h"
#include "ids/TimerIds.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using testsupport::Periods;

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "platform_timer_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
}

class TimerTableTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
    // Clears the period override so the next test sees the default periods again.
    void TearDown() override { qunsetenv("ZENDREL_PERIODS"); }

    std::vector<int> fired_;
    std::vector<QThread*> firedOn_;
    // Declared after fired_ and firedOn_, so both vectors exist before any tick can reach the
    // callback, which records each tick's id and the thread it ran on.
    platform::TimerTable table_{[this](int id) {
        fired_.push_back(id);
        firedOn_.push_back(QThread::currentThread());
    }};
};

TEST_F(TimerTableTest, TimersTickUntilKilledAndKeepTheirIdsApart)
{
    table_.Set(TimerId::kDownloadAnimTimer, 20);
    table_.Set(TimerId::kInstallAnimTimer, 1000);
    EXPECT_TRUE(table_.IsArmed(TimerId::kDownloadAnimTimer));
    // At a 20 ms period three ticks take about 60 ms, far short of the 1000 ms timer's first tick,
    // so every recorded id should be the download timer's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired_.size() >= 3; }, 3000));
    table_.Kill(TimerId::kDownloadAnimTimer);
    EXPECT_FALSE(table_.IsArmed(TimerId::kDownloadAnimTimer));
    EXPECT_TRUE(table_.IsArmed(TimerId::kInstallAnimTimer));
    const auto count = fired_.size();
    QTest::qWait(100);
    EXPECT_EQ(fired_.size(), count) << "a killed timer stays quiet";
    for (int id : fired_)
        EXPECT_EQ(id, TimerId::kDownloadAnimTimer);
}

TEST_F(TimerTableTest, PeriodsComeFromTheOverrideByTimerId)
{
    // The override also holds a "stall" entry that is not this timer's, so the lookups below show
    // that each id finds only its own period.
    qputenv("ZENDREL_PERIODS", Periods({{TimerId::kTopmostOffTimer, 30}, {"stall", 5}}));
    EXPECT_EQ(platform::TimerTable::PeriodFor(TimerId::kTopmostOffTimer, 1000), 30);
    // With no entry for this id, the caller's default of 30000 comes back unchanged.
    EXPECT_EQ(platform::TimerTable::PeriodFor(TimerId::kInstallTimeoutTimer, 30000), 30000);
    // The 60000 ms asked for is replaced by the override's 30 ms, so a tick lands well inside the
    // 3 s wait.
    table_.Set(TimerId::kTopmostOffTimer, 60000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fired_.empty(); }, 3000));
}

TEST_F(TimerTableTest, ArmingFromAnotherThreadTicksOnTheTablesThread)
{
    std::thread worker([&] { table_.Set(TimerId::kInstallFailTimer, 10); });
    worker.join();
    EXPECT_TRUE(table_.IsArmed(TimerId::kInstallFailTimer)) << "visible to every thread at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fired_.empty(); }, 3000));
    // The worker armed the timer, but its ticks arrive on the thread running the event loop, which
    // is the test's own.
    EXPECT_EQ(firedOn_.front(), QThread::currentThread());
    std::thread killer([&] { table_.Kill(TimerId::kInstallFailTimer); });
    killer.join();
    // Delivers anything still queued before the count, so a late tick cannot be mistaken for one
    // after the Kill.
    QCoreApplication::processEvents();
    const auto count = fired_.size();
    QTest::qWait(80);
    EXPECT_EQ(fired_.size(), count);
}

TEST_F(TimerTableTest, ManyThreadsArmingAndKillingLeaveTheLastWordInForce)
{
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Each thread uses its own id, 200 to 203, so the threads share the table but
                // never the same timer.
                table_.Set(200 + t, 5);
                table_.Kill(200 + t);
            }
        });
    for (auto& worker : workers)
        worker.join();
    QTest::qWait(60);
    EXPECT_TRUE(fired_.empty()) << "every Set was followed by a Kill";
    table_.Set(201, 5);
    std::thread late([&] { table_.Kill(201); });
    late.join();
    QTest::qWait(60);
    EXPECT_TRUE(fired_.empty()) << "a Kill from another thread silences the timer at once";
}

} // namespace
