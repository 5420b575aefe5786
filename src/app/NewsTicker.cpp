#include "app/NewsTicker.h"

#include "app/TickerStrip.h"

#include <QColor>
#include <QWidget>

namespace {

// Colour values keep red in the lowest byte.
QColor FromColourValue(std::uint32_t value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

} // namespace

QByteArrayList& TickerKeys()
{
    static QByteArrayList keys;
    return keys;
}

NewsTicker::NewsTicker(QWidget* host, std::function<bool()> closing)
    : QObject(host)
    , host_(host)
    , closing_(std::move(closing))
    , channel_(platform::WindowChannel::Create(this))
{
}

NewsTicker::~NewsTicker()
{
    channel_->Detach();
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
}

void NewsTicker::Start()
{
    thread_ = std::thread([this] {
        // The strip is made on the window thread; the posted call is
        // dropped when this object goes first.
        ticker::TickerThread(
            ticker_,
            [this](QList<ticker::TickerItem> items) {
                channel_->Post([this, items = std::move(items)] { ShowStrip(items); });
            },
            &stop_);
        threadDone_.store(true);
    });
}

QByteArray NewsTicker::LastError() const
{
    // Written by the thread until it ends, by the window thread afterwards.
    return !thread_.joinable() || threadDone_.load() ? ticker_.lastError : QByteArray();
}

void NewsTicker::ShowStrip(QList<ticker::TickerItem> items)
{
    const QWidget* area = host_->findChild<QWidget*>(QString::number(ticker_.controlId));
    if (!area) {
        ticker_.lastError = ticker::tickererror::kNoControl;
        return;
    }
    const QRect rect(area->mapTo(host_, QPoint(0, 0)), area->size());
    if (rect.isEmpty()) {
        ticker_.lastError = ticker::tickererror::kNoSize;
        return;
    }
    if (closing_ && closing_()) {
        ticker_.lastError = ticker::tickererror::kNoWindow;
        return;
    }
    strip_ =
        new TickerStrip(host_, rect, std::make_unique<ticker::TickerRun>(ticker_, std::move(items)),
                        FromColourValue(ticker_.textColour), FromColourValue(ticker_.backColour));
}

TickerStrip* NewsTicker::Strip() const
{
    return strip_.data();
}
