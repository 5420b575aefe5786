/*
 * Keeps the ticker text and scroll position of one run. Start and OnSecond rebuild the text from
 * the due items, NextFrame and Skip advance the offset, and Frame repeats the last shown step.
 */
#include "ticker/TickerRun.h"

#include "ticker/TickerScroll.h"

namespace ticker {

TickerRun::TickerRun(const StatusBarTicker& ticker, QList<TickerItem> items)
    : ticker_(ticker)
    , items_(std::move(items))
{
}

bool TickerRun::Start()
{
    Rebuild(0);
    return !current_.isEmpty();
}

bool TickerRun::OnSecond()
{
    // Builds for the current count before incrementing, so the first OnSecond after Start also
    // uses second 0 and the next uses second 1.
    Rebuild(seconds_);
    ++seconds_;
    return !current_.isEmpty();
}

void TickerRun::Rebuild(int seconds)
{
    QByteArray text;
    ticker_.BuildTickerText(items_, seconds, text);
    // Decoded only when it changed: most seconds it does not.
    if (text != currentBytes_) {
        currentBytes_ = std::move(text);
        // Decoded with the local 8-bit encoding.
        current_ = QString::fromLocal8Bit(currentBytes_);
    }
}

QString TickerRun::NextFrame(qsizetype fit)
{
    // Remembers where this step started, so Frame can redraw it at a new width.
    shownOffset_ = offset_;
    ScrollFrame frame = ScrollStep(current_, fit, offset_);
    offset_ = frame.nextOffset;
    return std::move(frame.shown);
}

QString TickerRun::Frame(qsizetype fit) const
{
    return ScrollStep(current_, fit, shownOffset_).shown;
}

void TickerRun::Skip(qsizetype fit, qsizetype steps)
{
    // A text that fits stands still.
    if (fit >= current_.size())
        return;
    const qsizetype size = current_.size();
    for (qsizetype step = 0; step < steps; ++step) {
        // An offset past the end, as after the text shrank, restarts at 0. An offset equal to size
        // wraps on the increment below.
        if (offset_ > size)
            offset_ = 0;
        shownOffset_ = offset_;
        if (++offset_ >= size)
            offset_ = 0;
    }
}

} // namespace ticker
