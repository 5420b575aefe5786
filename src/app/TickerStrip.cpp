#include "app/TickerStrip.h"

#include "platform/Periods.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace {
constexpr int kScrollMs = 150;
constexpr int kSecondMs = 1000;
constexpr qreal kInchesPerMeter = 0.0254;
constexpr qreal kLongLine = 1e6;
} // namespace

TickerStrip::TickerStrip(QWidget* host, const QRect& area, std::unique_ptr<ticker::TickerRun> run,
                         QColor text, QColor back)
    : QWidget(host)
    , run_(std::move(run))
    , text_(text)
    , back_(back)
    , scrollMs_(std::max(1, platform::PeriodMs(u"tickerscroll", kScrollMs)))
{
    setObjectName(QStringLiteral("MyStatusBarClass"));
    setGeometry(area);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    connect(&scrollTimer_, &QTimer::timeout, this, &TickerStrip::OnScrollTimer);
    connect(&secondTimer_, &QTimer::timeout, this, &TickerStrip::OnSecondTimer);
    steadyClock_.start();
    window()->installEventFilter(this);
    const bool due = run_->Start();
    // The first frame, as the first step shows it.
    frame_ = run_->NextFrame(MeasuredFit());
    LayOut();
    if (due) {
        show();
        raise();
    }
    secondTimer_.start(platform::PeriodMs(u"tickersecond", kSecondMs));
    UpdatePace();
}

void TickerStrip::OnSecondTimer()
{
    // The steps of the second that ended go with the text it showed.
    if (!scrollTimer_.isActive())
        CatchUp();
    if (run_->OnSecond()) {
        UpdatePace();
        return;
    }
    // Nothing is due any more: the strip goes for the rest of the run.
    scrollTimer_.stop();
    secondTimer_.stop();
    hide();
    deleteLater();
}

void TickerStrip::OnScrollTimer()
{
    // A step of a text that fits counts too: it stands still.
    lastStepMs_ = steadyClock_.elapsed();
    if (StandsStill())
        return;
    QString frame = run_->NextFrame(MeasuredFit());
    // Unseen, nothing paints, yet the text moves on, so it comes back where
    // it would be.
    if (!Seen()) {
        frame_ = std::move(frame);
        stale_ = true;
        return;
    }
    ShowFrame(std::move(frame));
}

bool TickerStrip::Seen() const
{
    return isVisible() && !window()->isMinimized();
}

void TickerStrip::UpdatePace()
{
    const bool seen = Seen();
    if (seen == scrollTimer_.isActive())
        return;
    if (!seen) {
        scrollTimer_.stop();
        return;
    }
    CatchUp();
    scrollTimer_.start(scrollMs_);
    if (stale_) {
        stale_ = false;
        LayOut();
        update();
    }
}

void TickerStrip::CatchUp()
{
    const qint64 now = steadyClock_.elapsed();
    const qint64 steps = (now - lastStepMs_) / scrollMs_;
    if (steps <= 0)
        return;
    lastStepMs_ += steps * scrollMs_;
    if (StandsStill())
        return;
    const qsizetype fit = MeasuredFit();
    run_->Skip(fit, steps - 1);
    frame_ = run_->NextFrame(fit);
    stale_ = true;
}

void TickerStrip::ShowFrame(QString frame)
{
    const QString before = shown_;
    const std::vector<Cell> cellsBefore = cells_;
    frame_ = std::move(frame);
    LayOut();
    if (stale_) {
        stale_ = false;
        update();
        return;
    }
    if (shown_ == before)
        return;
    const qsizetype gone = CellsGone(before, cellsBefore);
    const int shift = gone > 0 ? cellsBefore[static_cast<std::size_t>(gone)].x : width();
    if (shift >= width()) {
        update();
        return;
    }
    // What stays is moved; what comes in at the right is painted, reaching
    // as far left as the ink of the new characters does. Ink of the ones that
    // left may still show at the left edge: that is painted over.
    int newLeft = width() - shift;
    for (std::size_t i = cellsBefore.size() - static_cast<std::size_t>(gone); i < cells_.size();
         ++i) {
        const Cell& cell = cells_[i];
        newLeft = std::min(newLeft,
                           cell.x - InkOf(QStringView(shown_).sliced(cell.from, cell.size)).left);
    }
    int goneRight = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(gone); ++i) {
        const Cell& cell = cellsBefore[i];
        const Ink& ink = InkOf(QStringView(before).sliced(cell.from, cell.size));
        goneRight = std::max(goneRight, cell.x + cell.advance + ink.right - shift);
    }
    scroll(-shift, 0);
    newLeft = std::max(0, newLeft);
    update(newLeft, 0, width() - newLeft, height());
    if (goneRight > 0)
        update(0, 0, goneRight, height());
}

qsizetype TickerStrip::CellsGone(const QString& before, const std::vector<Cell>& cellsBefore) const
{
    for (std::size_t gone = 1; gone < cellsBefore.size(); ++gone) {
        const qsizetype from = cellsBefore[gone].from;
        const qsizetype kept = cellsBefore.size() - gone;
        if (static_cast<qsizetype>(cells_.size()) < kept ||
            !shown_.startsWith(QStringView(before).sliced(from)))
            continue;
        // The kept characters must also make the same cells: a mark that
        // came in after the last one joins its cell.
        const Cell& last = cells_[static_cast<std::size_t>(kept) - 1];
        if (last.from + last.size == before.size() - from)
            return static_cast<qsizetype>(gone);
    }
    return 0;
}

void TickerStrip::LayOut()
{
    shown_.clear();
    cells_.clear();
    const QStringView frame(frame_);
    int x = 0;
    for (qsizetype i = 0; i < frame.size() && x < width();) {
        qsizetype size = 1;
        if (frame[i].isHighSurrogate() && i + 1 < frame.size() && frame[i + 1].isLowSurrogate())
            size = 2;
        while (i + size < frame.size() && frame[i + size].isMark())
            ++size;
        const QStringView cell = frame.sliced(i, size);
        const int advance = InkOf(cell).advance;
        cells_.push_back({shown_.size(), size, x, advance});
        shown_ += cell;
        x += advance;
        i += size;
    }
}

const TickerStrip::Ink& TickerStrip::InkOf(QStringView cell)
{
    // Most cells are one character: those are looked up without a copy.
    if (cell.size() == 1) {
        const auto known = charInks_.constFind(cell[0].unicode());
        if (known != charInks_.constEnd())
            return *known;
    } else {
        const auto known = inks_.constFind(cell.toString());
        if (known != inks_.constEnd())
            return *known;
    }
    const QString text = cell.toString();
    const QFontMetrics metrics = fontMetrics();
    Ink ink = ShapeCell(text);
    ink.advance =
        cell.size() == 1 ? metrics.horizontalAdvance(cell[0]) : metrics.horizontalAdvance(text);
    MeasureInk(ink);
    if (cell.size() == 1)
        return *charInks_.insert(cell[0].unicode(), ink);
    return *inks_.insert(text, ink);
}

TickerStrip::Ink TickerStrip::ShapeCell(const QString& text) const
{
    // Shaped once, drawn from its glyphs ever after. The strip's font sets
    // the baseline, vertically centred as one line of text is; a character
    // from another font sits on it.
    auto lineOf = [this](QTextLayout& layout) {
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(kLongLine);
        layout.endLayout();
        return line;
    };
    QTextLayout strut(QStringLiteral(" "), font(), this);
    const QTextLine strutLine = lineOf(strut);
    const qreal baseline = (height() - strutLine.height()) / 2 + strutLine.ascent();
    QTextLayout layout(text, font(), this);
    const QTextLine line = lineOf(layout);
    Ink ink;
    ink.glyphs = layout.glyphRuns();
    ink.top = baseline - line.ascent();
    return ink;
}

void TickerStrip::MeasureInk(Ink& ink) const
{
    // Drawn once on the strip's colours with room on both sides, the pixels
    // it changed are its ink, whatever the font, its slant or its fallbacks
    // make of the character.
    const int room = 2 * fontMetrics().height();
    const qreal ratio = devicePixelRatioF();
    QImage image(QSize(2 * room + std::max(ink.advance, 0), height()) * ratio,
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.setDotsPerMeterX(qRound(logicalDpiX() / kInchesPerMeter));
    image.setDotsPerMeterY(qRound(logicalDpiY() / kInchesPerMeter));
    image.fill(back_);
    {
        QPainter painter(&image);
        painter.setPen(text_);
        DrawCell(painter, room, ink);
    }
    const QRgb blank = image.pixel(0, 0);
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != blank) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    ink.left = 0;
    ink.right = 0;
    if (last >= 0) {
        ink.left = std::max(0, qCeil((room * ratio - first) / ratio));
        ink.right = std::max(0, qCeil((last + 1 - (room + ink.advance) * ratio) / ratio));
    }
}

void TickerStrip::DrawCell(QPainter& painter, int x, const Ink& ink) const
{
    for (const QGlyphRun& run : ink.glyphs)
        painter.drawGlyphRun(QPointF(x, ink.top), run);
}

qsizetype TickerStrip::MeasuredFit()
{
    const QString& current = run_->Current();
    if (measuredWidth_ != width() || measured_.constData() != current.constData() ||
        measured_.size() != current.size()) {
        measured_ = current;
        measuredWidth_ = width();
        fit_ = FitCount(current, width());
    }
    return fit_;
}

bool TickerStrip::StandsStill() const
{
    const QString& current = run_->Current();
    return measuredWidth_ == width() && measured_.constData() == current.constData() &&
           measured_.size() == current.size() && fit_ >= current.size();
}

qsizetype TickerStrip::FitCount(QStringView text, int width) const
{
    // Summed per character so a long text costs only what fits.
    const QFontMetrics metrics = fontMetrics();
    int used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        used += metrics.horizontalAdvance(text[i]);
        if (used > width)
            return i;
    }
    return text.size();
}

void TickerStrip::paintEvent(QPaintEvent* event)
{
    // Any part may be asked for (moved in, uncovered, resized): each is
    // painted as the whole strip would paint it.
    const QRegion& dirty = event->region();
    QPainter painter(this);
    for (const QRect& rect : dirty)
        painter.fillRect(rect, back_);
    painter.setPen(text_);
    for (const Cell& cell : cells_) {
        const Ink& ink = InkOf(QStringView(shown_).sliced(cell.from, cell.size));
        const int from = cell.x - ink.left;
        const int to = cell.x + cell.advance + ink.right - 1;
        if (std::none_of(dirty.begin(), dirty.end(), [&](const QRect& rect) {
                return rect.left() <= to && rect.right() >= from;
            }))
            continue;
        DrawCell(painter, cell.x, ink);
    }
}

void TickerStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The text is centred in the strip's height.
    if (event->oldSize().height() != height()) {
        charInks_.clear();
        inks_.clear();
    }
    // The same place of the text, laid out for the new width.
    frame_ = run_->Frame(MeasuredFit());
    LayOut();
    update();
}

void TickerStrip::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        charInks_.clear();
        inks_.clear();
        measuredWidth_ = -1;
        frame_ = run_->Frame(MeasuredFit());
        LayOut();
        update();
    }
}

void TickerStrip::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdatePace();
}

void TickerStrip::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    UpdatePace();
}

bool TickerStrip::eventFilter(QObject* watched, QEvent* event)
{
    // Minimised and restored, the window stays shown to Qt: its state says it.
    if (watched == window() && event->type() == QEvent::WindowStateChange)
        UpdatePace();
    return QWidget::eventFilter(watched, event);
}
