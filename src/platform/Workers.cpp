/*
 * Starts detached worker threads and keeps a count of those still running. The count rises before
 * the thread is created, so RunningWorkers never misses a worker that is starting. It falls only
 * when the work returns, or when creating the thread throws.
 */
#include "platform/Workers.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace platform {

namespace {
std::atomic<int> runningWorkers{0};
std::atomic<bool> failWorkerStarts{false};
} // namespace

bool StartWorker(std::function<void()> work)
{
    // The testing flag is checked before anything is counted, so a refused start leaves the count
    // as it was.
    if (failWorkerStarts.load())
        return false;
    runningWorkers.fetch_add(1);
    try {
        std::thread([work = std::move(work)] {
            work();
            runningWorkers.fetch_sub(1);
        }).detach();
    } catch (const std::system_error&) {
        runningWorkers.fetch_sub(1);
        return false;
    }
    return true;
}

void SetWorkerStartFailureForTesting(bool fail)
{
    failWorkerStarts.store(fail);
}

int RunningWorkers()
{
    return runningWorkers.load();
}

} // namespace platform
