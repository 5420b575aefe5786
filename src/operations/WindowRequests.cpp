/*
 * Runs requests on the thread of a Qt context object and starts detached worker threads. Run calls
 * the request directly on that thread and otherwise blocks while that thread runs it; after
 * Detach, no request runs and Run returns false. StartWorker keeps a process-wide count that
 * RunningWorkers reads, and a test switch makes every start fail.
 */
#include "operations/WindowRequests.h"

#include <QThread>
#include <system_error>
#include <thread>

namespace operations {

namespace {
std::atomic<int> runningWorkers{0};
std::atomic<bool> failWorkerStarts{false};
} // namespace

std::shared_ptr<WindowRequests> WindowRequests::Create(QObject* context)
{
    return std::shared_ptr<WindowRequests>(new WindowRequests(context));
}

bool WindowRequests::Run(const std::function<void()>& request)
{
    if (!attached_.load())
        return false;
    if (QThread::currentThread() == context_->thread()) {
        request();
        return true;
    }
    bool ran = false;
    // The blocking connection holds this call until the lambda ends, so the captured references
    // stay valid, and self keeps the object alive meanwhile.
    auto self = shared_from_this();
    QMetaObject::invokeMethod(
        context_,
        [self, &request, &ran] {
            if (self->attached_.load()) {
                request();
                ran = true;
            }
        },
        Qt::BlockingQueuedConnection);
    return ran;
}

void WindowRequests::Detach()
{
    attached_.store(false);
}

bool StartWorker(std::function<void()> work)
{
    if (failWorkerStarts.load())
        return false;
    // The count rises before the thread exists and falls back if the thread cannot start, so it
    // never drops below the workers that are running.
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

} // namespace operations
