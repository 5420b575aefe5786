#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

namespace operations {

// How worker threads reach the window: each request runs on the window's
// thread and the worker waits until it has run. Once the window has gone
// (Detach), requests are dropped instead, so a late worker never touches it.
class WindowRequests : public std::enable_shared_from_this<WindowRequests> {
public:
    // `context` lives on the window's thread for as long as any worker runs
    // (the application object).
    static std::shared_ptr<WindowRequests> Create(QObject* context);

    // True when the request ran; false when the window is gone.
    bool Run(const std::function<void()>& request);
    // Window thread: no request runs after this returns.
    void Detach();

private:
    explicit WindowRequests(QObject* context)
        : context_(context)
    {
    }
    QObject* context_;
    std::atomic<bool> attached_{true};
};

// Starts `work` on a thread of its own that nobody joins. The process keeps
// count, so it can end without waiting for workers still running. False
// when no thread could be had (the work then never runs).
bool StartWorker(std::function<void()> work);
// Tests: while set, every StartWorker fails as if the system had no thread.
void SetWorkerStartFailureForTesting(bool fail);
int RunningWorkers();

} // namespace operations
