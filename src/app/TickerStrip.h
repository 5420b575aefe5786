#pragma once

#include "ticker/TickerRun.h"

#include <QTimer>
#include <QWidget>

// The news strip over the ticker area: white text on red, moving one
// character per scroll step while it is longer than the strip. It deletes
// itself once no entry is due any more.
class TickerStrip : public QWidget {
    Q_OBJECT

public:
    TickerStrip(QWidget* host, const QRect& area, std::unique_ptr<ticker::TickerRun> run,
                QColor text, QColor back);

    // The two timers' steps, public so tests can drive them.
    void OnScrollTimer();
    void OnSecondTimer();
    // What the last paint showed, cut to what fits.
    const QString& Shown() const { return shown_; }
    const ticker::TickerRun& Run() const { return *run_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Leading characters of `text` that fit into `width`; one more when
    // `partial` is set, for the character cut at the right edge.
    qsizetype FitCount(QStringView text, int width, bool partial) const;
    // The last paint showed the whole current text in the strip as it is:
    // the next frame would be the same.
    bool StandsStill() const;
    // How many leading characters of the current text fit, measured once
    // per change of the text or the strip's width.
    qsizetype MeasuredFit();

    std::unique_ptr<ticker::TickerRun> run_;
    QColor text_;
    QColor back_;
    QTimer scrollTimer_;
    QTimer secondTimer_;
    QString shown_;
    // The fit of the current text, measured once per change of the text.
    QString measured_;
    qsizetype fit_ = 0;
    int measuredWidth_ = -1;
};
