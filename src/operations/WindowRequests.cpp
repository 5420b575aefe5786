#include "operations/WindowRequests.h"

#include <QThread>
#include <thread>

namespace operations {

namespace {
std::atomic<int> runningWorkers{0};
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

void StartWorker(std::function<void()> work)
{
    runningWorkers.fetch_add(1);
    std::thread([work = std::move(work)] {
        work();
        runningWorkers.fetch_sub(1);
    }).detach();
}

int RunningWorkers()
{
    return runningWorkers.load();
}

} // namespace operations
