#include "bugreport/ui/ReportNotifier.h"

#include <QMetaObject>

std::shared_ptr<ReportNotifier> ReportNotifier::Create(QObject* context, Handler handler)
{
    return std::shared_ptr<ReportNotifier>(new ReportNotifier(context, std::move(handler)));
}

void ReportNotifier::Post(int code, int value, const QString& text)
{
    std::lock_guard lock(mutex_);
    if (!context_)
        return;
    // The event is queued while the window cannot go away (Detach waits for
    // the lock); Qt drops queued calls of a context destroyed before they run.
    QMetaObject::invokeMethod(
        context_, [handler = handler_, code, value, text] { handler(code, value, text); },
        Qt::QueuedConnection);
}

void ReportNotifier::Detach()
{
    std::lock_guard lock(mutex_);
    context_ = nullptr;
}
