#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

// The report notification codes: a status text, a progress position
// (0 to 8192; 0 hides the bar), and the end of a sending run.
enum BrNotifyCode { BR_STATUS = 1, BR_PROGRESS = 2, BR_DONE = 3, BR_FAILED = 4 };

// Posts notifications from any thread to the report window's thread. The
// window detaches it when it goes; later posts are dropped, so an upload
// that outlives its window never reaches it.
class ReportNotifier {
public:
    using Handler = std::function<void(int code, int value, const QString& text)>;

    // `context` is the report window; `handler` runs on its thread.
    static std::shared_ptr<ReportNotifier> Create(QObject* context, Handler handler);

    void Post(int code, int value, const QString& text = {});
    // Window thread: nothing posted after this returns is delivered.
    void Detach();

private:
    ReportNotifier(QObject* context, Handler handler)
        : context_(context)
        , handler_(std::move(handler))
    {
    }

    std::mutex mutex_;
    QObject* context_; // null once detached
    Handler handler_;
};
