#pragma once

#include "ticker/StatusBarTicker.h"

#include <QString>

namespace ticker {

// The running strip between its two timers: the text of the due entries,
// rebuilt every second, and the scroll position of the next paint.
class TickerRun {
public:
    TickerRun(const StatusBarTicker& ticker, QList<TickerItem> items);

    // The text at the start; false when nothing is due (the strip stays hidden).
    bool Start();
    // One second passed: rebuilds the text. False when nothing is due any
    // more, and the strip goes for the rest of the run.
    bool OnSecond();
    // The text one scroll step shows when `fit` leading characters of
    // Current() fit into the strip; moves on by one character when it does
    // not fit.
    QString NextFrame(qsizetype fit);
    // The last step's text again, for a strip where `fit` characters fit
    // now: the same place, laid out for the new width.
    QString Frame(qsizetype fit) const;
    // Takes `steps` scroll steps as that many NextFrame calls would, without
    // building their texts: the steps a strip nobody sees leaves out.
    void Skip(qsizetype fit, qsizetype steps);

    const QString& Current() const { return current_; }
    qsizetype Offset() const { return offset_; }
    int Seconds() const { return seconds_; }

private:
    void Rebuild(int seconds);

    const StatusBarTicker& ticker_;
    QList<TickerItem> items_;
    QByteArray currentBytes_;
    QString current_;
    int seconds_ = 0;
    qsizetype offset_ = 0;
    // Where the last step's text started.
    qsizetype shownOffset_ = 0;
};

} // namespace ticker
