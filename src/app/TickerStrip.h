#pragma once

#include "ticker/TickerRun.h"

#include <QElapsedTimer>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <vector>

// The news strip over the ticker area: white text on red, moving one
// character per scroll step while it is longer than the strip. A step moves
// the pixels already drawn and paints only what comes in at the right. While
// nobody can see the strip (its window hidden in the tray or minimised)
// nothing paints and the scroll timer rests; the steps it left out are taken
// at once when the strip is seen again, so the text comes back where it
// would be. It deletes itself once no entry is due any more.
class TickerStrip : public QWidget {
    Q_OBJECT

public:
    TickerStrip(QWidget* host, const QRect& area, std::unique_ptr<ticker::TickerRun> run,
                QColor text, QColor back);

    // The two timers' steps, public so tests can drive them.
    void OnScrollTimer();
    void OnSecondTimer();
    // What the strip shows now: the characters that start inside it.
    const QString& Shown() const { return shown_; }
    const ticker::TickerRun& Run() const { return *run_; }
    bool ScrollTimerRuns() const { return scrollTimer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One character as drawn: a surrogate pair or a letter with its marks
    // is one cell. Cells sit side by side at whole pixels, so the same text
    // draws the same pixels wherever it starts.
    struct Cell {
        qsizetype from = 0; // in shown_
        qsizetype size = 0;
        int x = 0;
        int advance = 0;
    };
    // How far a cell's ink reaches past its own room on either side.
    struct Ink {
        int advance = 0;
        int left = 0;  // pixels drawn left of the cell's start
        int right = 0; // pixels drawn right of the next cell's start
        QList<QGlyphRun> glyphs;
        qreal top = 0; // where the glyphs are drawn from
    };

    // Leading characters of `text` that fit into `width`.
    qsizetype FitCount(QStringView text, int width) const;
    // The last step showed the whole current text in the strip as it is:
    // the next one would be the same.
    bool StandsStill() const;
    // How many leading characters of the current text fit, measured once
    // per change of the text or the strip's width.
    qsizetype MeasuredFit();
    // Seen on the screen: shown, in a window that is neither hidden nor
    // minimised.
    bool Seen() const;
    // Starts or stops the scroll timer as the strip comes into sight or goes.
    void UpdatePace();
    // The scroll steps the resting timer left out, up to now.
    void CatchUp();
    // Shows `frame`: moves what is drawn when the new frame is the old one
    // moved to the left, else paints it all.
    void ShowFrame(QString frame);
    // Cuts frame_ into the cells that start inside the strip.
    void LayOut();
    const Ink& InkOf(QStringView cell);
    Ink ShapeCell(const QString& text) const;
    void MeasureInk(Ink& ink) const;
    // Draws one cell at `x`, as painting and measuring both do.
    void DrawCell(QPainter& painter, int x, const Ink& ink) const;
    // Cells of `before` that left at the left edge when the current cells
    // are the rest of them followed by new ones; 0 when they are not.
    qsizetype CellsGone(const QString& before, const std::vector<Cell>& cellsBefore) const;

    std::unique_ptr<ticker::TickerRun> run_;
    QColor text_;
    QColor back_;
    QTimer scrollTimer_;
    QTimer secondTimer_;
    int scrollMs_ = 0;
    // When the last scroll step was taken, on steadyClock_.
    QElapsedTimer steadyClock_;
    qint64 lastStepMs_ = 0;
    // The text of the last step and the part of it the strip shows.
    QString frame_;
    QString shown_;
    std::vector<Cell> cells_;
    // Steps were taken while the strip was not seen: what is drawn is old.
    bool stale_ = false;
    QHash<char16_t, Ink> charInks_;
    QHash<QString, Ink> inks_;
    // The fit of the current text, measured once per change of the text.
    QString measured_;
    qsizetype fit_ = 0;
    int measuredWidth_ = -1;
};
