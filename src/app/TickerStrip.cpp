#include "app/TickerStrip.h"

#include "platform/Periods.h"

#include <QPainter>

namespace {
constexpr int kScrollMs = 150;
constexpr int kSecondMs = 1000;
} // namespace

TickerStrip::TickerStrip(QWidget* host, const QRect& area, std::unique_ptr<ticker::TickerRun> run,
                         QColor text, QColor back)
    : QWidget(host)
    , run_(std::move(run))
    , text_(text)
    , back_(back)
{
    setObjectName(QStringLiteral("MyStatusBarClass"));
    setGeometry(area);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    connect(&scrollTimer_, &QTimer::timeout, this, &TickerStrip::OnScrollTimer);
    connect(&secondTimer_, &QTimer::timeout, this, &TickerStrip::OnSecondTimer);
    if (run_->Start()) {
        show();
        raise();
    }
    scrollTimer_.start(platform::PeriodMs(u"tickerscroll", kScrollMs));
    secondTimer_.start(platform::PeriodMs(u"tickersecond", kSecondMs));
}

void TickerStrip::OnSecondTimer()
{
    if (run_->OnSecond())
        return;
    // Nothing is due any more: the strip goes for the rest of the run.
    scrollTimer_.stop();
    secondTimer_.stop();
    hide();
    deleteLater();
}

void TickerStrip::OnScrollTimer()
{
    // A text that fits stands still: painting it again changes nothing.
    if (StandsStill())
        return;
    // Unseen (the window hidden in the tray or minimised), nothing paints,
    // yet the text moves on, so it comes back where it would be.
    if (!isVisible() || window()->isMinimized()) {
        run_->NextFrame(MeasuredFit());
        return;
    }
    update();
}

qsizetype TickerStrip::MeasuredFit()
{
    const QString& current = run_->Current();
    if (measuredWidth_ != width() || measured_.constData() != current.constData() ||
        measured_.size() != current.size()) {
        measured_ = current;
        measuredWidth_ = width();
        fit_ = FitCount(current, width(), false);
    }
    return fit_;
}

bool TickerStrip::StandsStill() const
{
    const QString& current = run_->Current();
    return measuredWidth_ == width() && measured_.constData() == current.constData() &&
           measured_.size() == current.size() && fit_ >= current.size();
}

qsizetype TickerStrip::FitCount(QStringView text, int width, bool partial) const
{
    // Summed per character so a long text costs only what fits.
    const QFontMetrics metrics = fontMetrics();
    int used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        used += metrics.horizontalAdvance(text[i]);
        if (used > width)
            return partial ? i + 1 : i;
    }
    return text.size();
}

void TickerStrip::paintEvent(QPaintEvent*)
{
    const QString frame = run_->NextFrame(MeasuredFit());
    shown_ = frame.left(FitCount(frame, width(), true));
    QPainter painter(this);
    painter.fillRect(rect(), back_);
    painter.setPen(text_);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown_);
}
