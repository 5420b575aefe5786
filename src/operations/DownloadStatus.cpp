/*
 * Tracks one download's progress for the info box and decides when to abort it. TransferControl is
 * the state shared with the window thread: an atomic stop flag and a prefix line guarded by a
 * mutex, with SharedTransferControl handing out one static instance. Each OnProgress call records
 * the counts and the stage word, restarts the no-data clock when the byte count moves, and aborts
 * on a stall or a stop request. Otherwise it formats the percentage and passes the text to the
 * sink only when it changed. IsComplete is read after the transfer has returned.
 */
#include "operations/DownloadStatus.h"

#include "platform/Periods.h"

#include <QMutexLocker>
#include <cstdio>

namespace operations {

QString TransferControl::ProgressPrefix() const
{
    // The prefix is written on the window thread and read on the downloading thread, so both sides
    // take the mutex; a copy is returned, so no lock is held while the caller uses it.
    QMutexLocker lock(&mutex_);
    return progressPrefix_;
}

void TransferControl::SetProgressPrefix(const QString& prefix)
{
    QMutexLocker lock(&mutex_);
    progressPrefix_ = prefix;
}

TransferControl& SharedTransferControl()
{
    // A function-local static is built on the first call, with thread-safe initialisation, and
    // every later caller gets the same object.
    static TransferControl control;
    return control;
}

QString StatusWordOf(int stage)
{
    switch (stage) {
    case platform::kStageFindingResource:
        return QStringLiteral("preconnect");
    case platform::kStageConnecting:
        return QStringLiteral("connecting");
    case platform::kStageBeginDownloadData:
        return QStringLiteral("begin");
    case platform::kStageDownloadingData:
        return QStringLiteral("downloading");
    case platform::kStageEndDownloadData:
        return QStringLiteral("finished");
    default:
        // An unknown stage keeps its number, so stage 7 gives "statuscode 7".
        return QStringLiteral("statuscode %1").arg(stage);
    }
}

std::uint32_t DownloadStatus::DefaultStallLimitMs()
{
    // 30000 ms is the fallback handed to PeriodMs for the "stall" period.
    return static_cast<std::uint32_t>(platform::PeriodMs(u"stall", 30000));
}

DownloadStatus::DownloadStatus(TextSink infoBox, const platform::Clock& clock,
                               const TransferControl& control)
    : DownloadStatus(std::move(infoBox), clock, control, DefaultStallLimitMs())
{
}

// lastDataTick starts at construction, so a download that never delivers a byte still stalls out
// once the limit has passed from here.
DownloadStatus::DownloadStatus(TextSink infoBox, const platform::Clock& clock,
                               const TransferControl& control, std::uint32_t stallLimitMs)
    : lastDataTick(clock.Tick())
    , infoBox_(std::move(infoBox))
    , clock_(clock)
    , control_(control)
    , stallLimitMs_(stallLimitMs)
{
}

platform::ProgressReply DownloadStatus::OnProgress(std::uint32_t newProgress,
                                                   std::uint32_t newProgressMax, int stage)
{
    progress = newProgress;
    progressMax = newProgressMax;
    const std::uint32_t now = clock_.Tick();
    // Only a change in the byte count counts as new data. Repeated reports at the same count leave
    // lastDataTick alone, so the stall clock keeps running.
    if (progress != lastProgress) {
        lastProgress = progress;
        lastDataTick = now;
    }
    statusWord = StatusWordOf(stage);

    // The check comes before any formatting, so an aborting call shows no new text; a stop request
    // aborts at the next report whatever the progress.
    if (platform::TicksBetween(lastDataTick, now) > stallLimitMs_ || control_.stopRequested.load())
        return platform::ProgressReply::kAbort;

    // A progressMax of 0 gives 0 % instead of a division by zero; 512 of 2048 gives 25.
    const double percent =
        progressMax == 0 ? 0.0
                         : static_cast<double>(progress) / static_cast<double>(progressMax) * 100.0;
    // The C format rounds as the text has always been shown.
    char number[32];
    std::snprintf(number, sizeof number, "%.0f", percent);
    const QString shown = QString::fromLatin1(number);
    const QString prefix = control_.ProgressPrefix();
    QString text;
    if (!prefix.isEmpty()) {
        text = prefix + QStringLiteral("\r\nDownload progress: ") + shown + QStringLiteral(" %");
    } else {
        text = QStringLiteral("Download progress: ") + shown + QStringLiteral(" %");
        // The firewall hint appears only when there is no prefix and nothing has arrived yet.
        if (progress == 0)
            text += QStringLiteral("\r\n( Blocked by: firewall or Antivirus )");
    }
    // Reports come far more often than the percentage moves.
    if (text != progressText) {
        progressText = text;
        if (infoBox_)
            infoBox_(progressText);
    }
    return platform::ProgressReply::kContinue;
}

bool DownloadStatus::IsComplete(platform::DownloadResult result) const
{
    const auto got = static_cast<std::int32_t>(progress);
    const auto expected = static_cast<std::int32_t>(progressMax);
    // Completion needs an OK result, a count equal to the expected size and a positive count, so a
    // report of 0 of 0 is not complete.
    return result == platform::DownloadResult::kOk && got == expected && got > 0;
}

} // namespace operations
