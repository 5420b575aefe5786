/*
 * Keeps two views of the timers: `armed_`, under `mutex_`, is what callers on any thread see, and
 * `timers_` is touched only on the table's own thread. Set and Kill first update `armed_`, then
 * start or stop the timer directly or through a queued call. SetHere and KillHere check `armed_`
 * again, so a queued request that a later opposite call has overtaken does nothing, and timerEvent
 * drops ticks of timers no longer armed.
 */
#include "platform/TimerTable.h"

#include "platform/Periods.h"

#include <QThread>
#include <QTimerEvent>

namespace platform {

TimerTable::TimerTable(Handler onTimer, QObject* parent)
    : QObject(parent)
    , onTimer_(std::move(onTimer))
{
}

TimerTable::~TimerTable() = default;

int TimerTable::PeriodFor(int id, int defaultMs)
{
    // The override is looked up under the id as decimal text, e.g. "7" for timer 7.
    return PeriodMs(QString::number(id), defaultMs);
}

bool TimerTable::OnOwnThread() const
{
    return QThread::currentThread() == thread();
}

void TimerTable::Set(int id, int defaultMs)
{
    const int ms = PeriodFor(id, defaultMs);
    {
        QMutexLocker lock(&mutex_);
        // Marked before the timer starts, so IsArmed is true at once and the queued SetHere finds
        // the id.
        armed_.insert(id);
    }
    if (OnOwnThread())
        SetHere(id, ms);
    else
        QMetaObject::invokeMethod(
            this, [this, id, ms] { SetHere(id, ms); }, Qt::QueuedConnection);
}

void TimerTable::Kill(int id)
{
    {
        QMutexLocker lock(&mutex_);
        armed_.erase(id);
    }
    if (OnOwnThread())
        KillHere(id);
    else
        QMetaObject::invokeMethod(
            this, [this, id] { KillHere(id); }, Qt::QueuedConnection);
}

bool TimerTable::IsArmed(int id) const
{
    QMutexLocker lock(&mutex_);
    return armed_.count(id) != 0;
}

void TimerTable::SetHere(int id, int ms)
{
    {
        // A Kill from another thread may have overtaken this request.
        QMutexLocker lock(&mutex_);
        if (armed_.count(id) == 0)
            return;
    }
    // The entry is created on the first Set; starting a running timer restarts it with the new
    // period.
    timers_[id].start(ms, this);
}

void TimerTable::KillHere(int id)
{
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    {
        QMutexLocker lock(&mutex_);
        // A Set after this Kill has already re-armed the id; stopping would undo it.
        if (armed_.count(id) != 0)
            return; // re-armed since
    }
    it->second.stop();
}

void TimerTable::timerEvent(QTimerEvent* event)
{
    for (auto& [id, timer] : timers_) {
        if (timer.timerId() != event->timerId())
            continue;
        if (!IsArmed(id)) {
            timer.stop(); // killed from another thread; its stop is on the way
            return;
        }
        onTimer_(id);
        return;
    }
    QObject::timerEvent(event);
}

} // namespace platform
