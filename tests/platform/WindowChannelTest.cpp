// The channel from worker threads to a window's thread: waited-for and queued
// requests, their order, and what happens once the window has gone.
#include "platform/WindowChannel.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

using platform::WindowChannel;
using namespace std::chrono_literals;

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "platform_window_channel_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
}

// Starts `work` on a thread of its own; the future is ready when it ended.
template <typename Work> auto OnWorker(Work work)
{
    return std::async(std::launch::async, std::move(work));
}

bool Ended(const std::future<bool>& worker, std::chrono::milliseconds within = 5s)
{
    return worker.wait_for(within) == std::future_status::ready;
}

class WindowChannelTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
    // Delivers what is queued for this thread, so dropped requests show.
    static void DeliverQueued() { QCoreApplication::sendPostedEvents(); }

    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
    std::shared_ptr<WindowChannel> channel_ = WindowChannel::Create(context_.get());
};

TEST_F(WindowChannelTest, RunOnTheWindowThreadRunsAtOnceAndPostWaitsForTheEventLoop)
{
    std::vector<int> order;
    EXPECT_TRUE(channel_->Run([&] {
        order.push_back(1);
        // A request may use the channel in turn.
        channel_->Post([&] { order.push_back(3); });
        EXPECT_TRUE(channel_->Run([&] { order.push_back(2); }));
    }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    DeliverQueued();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(WindowChannelTest, WorkersRunRequestsOnTheWindowThreadAndSeeWhatTheyDid)
{
    QThread* const windowThread = QThread::currentThread();
    int ranHere = 0; // window thread only
    std::vector<std::future<bool>> workers;
    for (int w = 0; w < 4; ++w)
        workers.push_back(OnWorker([&] {
            bool allSeen = true;
            for (int k = 0; k < 50; ++k) {
                QThread* ranOn = nullptr;
                const bool ran = channel_->Run([&] {
                    ranOn = QThread::currentThread();
                    ++ranHere;
                });
                // Written on the window thread, read here once Run returned.
                allSeen = allSeen && ran && ranOn == windowThread;
            }
            return allSeen;
        }));
    for (auto& worker : workers) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(worker, 0ms); }, 10000));
        EXPECT_TRUE(worker.get());
    }
    EXPECT_EQ(ranHere, 200);
}

TEST_F(WindowChannelTest, PostsOfOneThreadRunInOrderAndBeforeItsNextRun)
{
    std::vector<int> seen; // window thread only
    auto worker = OnWorker([&] {
        for (int i = 0; i < 100; ++i)
            channel_->Post([&seen, i] { seen.push_back(i); });
        std::size_t seenAtRun = 0;
        channel_->Run([&] { seenAtRun = seen.size(); });
        return seenAtRun == 100;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(worker, 0ms); }, 10000));
    EXPECT_TRUE(worker.get()) << "a Run comes after the posts before it";
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[i] = i;
    EXPECT_EQ(seen, expected);
}

// However the channel lost its window, nothing reaches it any more: not what
// was posted before, nor anything later, and a waiting Run returns at once.
TEST_F(WindowChannelTest, ADetachedChannelDropsPendingAndLaterRequests)
{
    const struct {
        const char* how;
        bool postsBefore;
        std::function<void()> detach;
    } cases[] = {
        {"Detach", true, [this] { channel_->Detach(); }},
        {"context destroyed", true, [this] { context_.reset(); }},
        {"null context", false, [this] { channel_ = WindowChannel::Create(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        context_ = std::make_unique<QObject>();
        channel_ = WindowChannel::Create(context_.get());
        int ran = 0;
        const auto request = [&ran] { ++ran; };
        if (c.postsBefore)
            OnWorker([&] { channel_->Post(request); }).wait();
        c.detach();
        // This thread serves no events now: a Run that queued would wait.
        auto late = OnWorker([&] {
            channel_->Post(request);
            return channel_->Run(request);
        });
        EXPECT_TRUE(Ended(late)) << "a Run after Detach must not wait";
        DeliverQueued();
        EXPECT_FALSE(late.get());
        EXPECT_FALSE(channel_->Run(request));
        channel_->Post(request);
        DeliverQueued();
        EXPECT_EQ(ran, 0);
    }
}

TEST_F(WindowChannelTest, DetachReleasesAWorkerWaitingInRun)
{
    std::atomic<bool> calling{false};
    bool ran = false;
    auto worker = OnWorker([&] {
        calling.store(true);
        return channel_->Run([&] { ran = true; });
    });
    while (!calling.load())
        std::this_thread::yield();
    // No events are served here, so the worker cannot have been answered.
    EXPECT_FALSE(Ended(worker, 200ms));
    channel_->Detach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(worker, 0ms); }, 5000));
    EXPECT_FALSE(worker.get());
    EXPECT_FALSE(ran);
}

TEST_F(WindowChannelTest, ARequestThatDetachesStopsThoseQueuedBehindIt)
{
    std::vector<int> ran;
    OnWorker([&] {
        channel_->Post([&] { ran.push_back(1); });
        channel_->Post([&] {
            ran.push_back(2);
            channel_->Detach();
        });
        channel_->Post([&] { ran.push_back(3); });
    }).wait();
    DeliverQueued();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(WindowChannelTest, DestroyingTheContextWhileAWorkerPostsAndRunsEndsIt)
{
    bool contextGone = false; // window thread only, like the requests
    int ran = 0;
    int ranAfterwards = 0;
    auto worker = OnWorker([&] {
        const auto request = [&] {
            ++ran;
            ranAfterwards += contextGone ? 1 : 0;
        };
        int answered = 0;
        for (;; ++answered) {
            channel_->Post(request);
            if (!channel_->Run(request))
                return answered > 0;
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran >= 50; }, 10000));
    // Whether the worker waits in Run or is about to post, it must end.
    context_.reset();
    contextGone = true;
    ASSERT_TRUE(Ended(worker));
    EXPECT_TRUE(worker.get());
    DeliverQueued();
    EXPECT_EQ(ranAfterwards, 0);
}

} // namespace
