#pragma once

#include <QBasicTimer>
#include <QMutex>
#include <QObject>
#include <functional>
#include <map>
#include <set>

namespace platform {

// The window's timers, keyed by their numeric ids. Arming and killing are
// safe from any thread; the timers themselves run on the thread the table
// lives on, where every tick is handed to `onTimer(id)`. Periods can be
// shortened through ZENDREL_PERIODS under the timer's id.
class TimerTable : public QObject {
public:
    using Handler = std::function<void(int id)>;

    explicit TimerTable(Handler onTimer, QObject* parent = nullptr);
    ~TimerTable() override;

    // (Re)arms timer `id` with `defaultMs` or its ZENDREL_PERIODS override.
    void Set(int id, int defaultMs);
    void Kill(int id);
    bool IsArmed(int id) const;
    // The period a Set(id, defaultMs) arms with.
    static int PeriodFor(int id, int defaultMs);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void SetHere(int id, int ms);
    void KillHere(int id);
    bool OnOwnThread() const;

    Handler onTimer_;
    std::map<int, QBasicTimer> timers_; // the table's thread only
    mutable QMutex mutex_;
    std::set<int> armed_; // what callers on any thread see
};

} // namespace platform
