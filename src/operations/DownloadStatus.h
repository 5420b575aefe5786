#pragma once

#include "platform/Download.h"
#include "platform/Tick.h"

#include <QMutex>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

namespace operations {

// What the window thread tells every running download: stop, and the line
// update-all puts above the percentage. Safe to use from any thread.
class TransferControl {
public:
    std::atomic<bool> stopRequested{false};

    QString ProgressPrefix() const;
    void SetProgressPrefix(const QString& prefix);

private:
    mutable QMutex mutex_;
    QString progressPrefix_;
};

// The one the program's downloads read.
TransferControl& SharedTransferControl();

// The progress observer of one download: keeps the last counts and stage,
// shows the percentage in the info box and aborts a transfer that stalled or
// that the user stopped.
class DownloadStatus final : public platform::DownloadProgress {
public:
    // Writes the info box text; called on the downloading thread, only with a changed text.
    using TextSink = std::function<void(const QString&)>;

    explicit DownloadStatus(TextSink infoBox = {},
                            const platform::Clock& clock = platform::DefaultClock(),
                            const TransferControl& control = SharedTransferControl());
    // With an explicit no-data limit instead of the "stall" period.
    DownloadStatus(TextSink infoBox, const platform::Clock& clock, const TransferControl& control,
                   std::uint32_t stallLimitMs);

    platform::ProgressReply OnProgress(std::uint32_t progress, std::uint32_t progressMax,
                                       int stage) override;

    // The download that returned `result` delivered the whole file.
    bool IsComplete(platform::DownloadResult result) const;

    // The stall limit a default-constructed status uses.
    static std::uint32_t DefaultStallLimitMs();

    QString progressText;
    std::uint32_t progress = 0;
    std::uint32_t progressMax = 1;
    std::uint32_t lastProgress = 0;
    std::uint32_t lastDataTick = 0;
    QString statusWord = QStringLiteral("default");

private:
    TextSink infoBox_;
    const platform::Clock& clock_;
    const TransferControl& control_;
    const std::uint32_t stallLimitMs_;
};

// The word a stage code stands for, as statusWord shows it.
QString StatusWordOf(int stage);

} // namespace operations
