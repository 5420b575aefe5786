#pragma once

#include <QMetaObject>
#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QThread;

namespace platform {

// How worker threads reach a window: requests run on the thread of a context
// object that lives there, either waited for (Run) or queued (Post). Once the
// window has gone (Detach, or the context destroyed), requests are dropped,
// so a late worker never touches it.
class WindowChannel : public std::enable_shared_from_this<WindowChannel> {
public:
    // `context` stays on the window's thread; the channel detaches itself
    // when it is destroyed. A null context gives a channel detached from the
    // start.
    static std::shared_ptr<WindowChannel> Create(QObject* context);
    ~WindowChannel();
    WindowChannel(const WindowChannel&) = delete;
    WindowChannel& operator=(const WindowChannel&) = delete;

    // Runs `request` on the window thread and waits for it: directly when
    // already there. True when it ran; false, with nothing run, once
    // detached (also when it is detached while the request waits).
    bool Run(const std::function<void()>& request);
    // Queues `request` for the window thread without waiting; requests of
    // one thread run in the order posted. Dropped when detached before it
    // runs.
    void Post(std::function<void()> request);
    // Window thread: no request runs after this returns.
    void Detach();

private:
    explicit WindowChannel(QObject* context);
    // Queues `call` on the context's event queue; false once detached.
    bool Queue(std::function<void()> call);
    // Window thread: runs `request` unless detached meanwhile.
    bool RunIfAttached(const std::function<void()>& request);

    QThread* const thread_;
    std::mutex mutex_;
    QObject* context_; // null once detached
    QMetaObject::Connection contextGone_;
};

} // namespace platform
