#include "platform/WindowChannel.h"

#include <QObject>
#include <QThread>
#include <future>

namespace platform {

WindowChannel::WindowChannel(QObject* context)
    : thread_(context ? context->thread() : nullptr)
    , context_(context)
{
}

std::shared_ptr<WindowChannel> WindowChannel::Create(QObject* context)
{
    auto channel = std::shared_ptr<WindowChannel>(new WindowChannel(context));
    if (context) {
        std::weak_ptr<WindowChannel> weak = channel;
        channel->contextGone_ = QObject::connect(context, &QObject::destroyed, context, [weak] {
            if (const auto alive = weak.lock())
                alive->Detach();
        });
    }
    return channel;
}

WindowChannel::~WindowChannel()
{
    // A channel that goes first leaves nothing behind on its context.
    QObject::disconnect(contextGone_);
}

bool WindowChannel::Run(const std::function<void()>& request)
{
    if (QThread::currentThread() == thread_)
        return RunIfAttached(request);
    // The promise lives only in the queued call: when the call is dropped
    // unrun (its context destroyed), the promise goes with it and the wait
    // ends. A copy kept here would keep it, and the worker, waiting forever.
    auto ran = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = ran->get_future();
    const bool queued = Queue([self = shared_from_this(), &request, ran = std::move(ran)] {
        ran->set_value(self->RunIfAttached(request));
    });
    if (!queued)
        return false;
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return false;
    }
}

void WindowChannel::Post(std::function<void()> request)
{
    Queue([self = shared_from_this(), request = std::move(request)] {
        self->RunIfAttached(request);
    });
}

void WindowChannel::Detach()
{
    std::lock_guard lock(mutex_);
    context_ = nullptr;
}

bool WindowChannel::Queue(std::function<void()> call)
{
    // Queued under the lock: the context cannot be destroyed meanwhile, as
    // its destruction detaches first.
    std::lock_guard lock(mutex_);
    return context_ && QMetaObject::invokeMethod(context_, std::move(call), Qt::QueuedConnection);
}

bool WindowChannel::RunIfAttached(const std::function<void()>& request)
{
    {
        std::lock_guard lock(mutex_);
        if (!context_)
            return false;
    }
    // Not under the lock: the request may post, run or detach in turn. Only
    // the window thread detaches, so nothing can detach it meanwhile.
    request();
    return true;
}

} // namespace platform
