#pragma once

#include "platform/WindowChannel.h"
#include "ticker/StatusBarTicker.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TickerStrip;

// The news ticker of one window: its settings, its thread that fetches the
// schedule, and the strip it shows over the window's ticker area.
class NewsTicker : public QObject {
    Q_OBJECT

public:
    // `closing` tells whether the host window is going, when no strip can
    // be made for it any more.
    NewsTicker(QWidget* host, std::function<bool()> closing);
    // Abandons a download in progress and waits for the thread.
    ~NewsTicker() override;

    // Init the settings first (Ticker().Init), then start the thread.
    void Start();
    // Puts the strip over the host's ticker area. Runs on the window thread.
    void ShowStrip(QList<ticker::TickerItem> items);

    // True once the thread has ended; lastError is then final unless a strip
    // is still being made.
    bool ThreadDone() const { return threadDone_.load(); }
    // Why the ticker stopped early; empty while the thread runs. Window
    // thread only.
    QByteArray LastError() const;
    TickerStrip* Strip() const;
    ticker::StatusBarTicker& Ticker() { return ticker_; }

private:
    QWidget* host_;
    std::function<bool()> closing_;
    std::shared_ptr<platform::WindowChannel> channel_;
    ticker::StatusBarTicker ticker_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> threadDone_{false};
    QPointer<TickerStrip> strip_;
};

// The keys of the tickers of this process; the main window adds its own.
QByteArrayList& TickerKeys();
