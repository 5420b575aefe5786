/*
 * Fetches the ticker schedule and turns its entries into strip text without touching a window.
 * FetchTickerItems downloads into a fresh temporary folder, capped at kMaxScheduleBytes and
 * abortable through the stop flag; ReadTickerFile then reads, deletes and parses the file. Each
 * failure leaves its reason in lastError. StatusBarTicker holds the url, keys, colours and clock
 * that LoadItems and BuildTickerText use, and TickerThread runs the fetch and hands any entries to
 * the show callback.
 */
#include "ticker/StatusBarTicker.h"

#include "platform/BoundedRead.h"
#include "platform/ServerAddresses.h"
#include "ticker/TickerSchedule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace ticker {

QString TickerUrl()
{
    return platform::ServerBase() + QStringLiteral("/tickertext/ticker.txt");
}

QList<TickerItem> ReadTickerFile(const QString& path, QByteArray& lastError)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // On success lastError is left as it was; only Init clears it.
        lastError = tickererror::kOpen;
        return {};
    }
    // A schedule is a few lines; a huge file is read only this far.
    const QByteArray bytes = platform::ReadAtMost(file, kMaxScheduleBytes);
    // The file is closed before remove() and deleted right after reading.
    file.close();
    file.remove();
    QList<TickerItem> items = ParseTickerFile(bytes);
    // A file with content but no complete group also counts as empty.
    if (items.isEmpty())
        lastError = tickererror::kEmpty;
    return items;
}

namespace {

// Ends the download once the program asks the ticker to stop.
class StopWatch final : public platform::DownloadProgress {
public:
    explicit StopWatch(const std::atomic<bool>* stop)
        : stop_(stop)
    {
    }
    // Called during the download. The progress figures are ignored and only the stop flag decides;
    // a null flag never aborts.
    platform::ProgressReply OnProgress(std::uint32_t, std::uint32_t, int) override
    {
        return stop_ && stop_->load() ? platform::ProgressReply::kAbort
                                      : platform::ProgressReply::kContinue;
    }

private:
    const std::atomic<bool>* stop_;
};

} // namespace

QList<TickerItem> FetchTickerItems(const QString& url, QByteArray& lastError,
                                   const platform::DownloadOptions& options,
                                   const std::atomic<bool>* stop)
{
    StopWatch watch(stop);
    // Never the current folder: a private one that goes with the reading.
    const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zendrel-ticker-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("ticker.txt"));
    platform::DownloadOptions limited = options;
    // This cap overrides any maxBytes the caller passed in options.
    limited.maxBytes = kMaxScheduleBytes;
    const platform::DownloadResult result =
        folder.isValid() ? platform::DownloadToFile(url, path, &watch, limited)
                         : platform::DownloadResult::kFailed;
    if (result != platform::DownloadResult::kOk) {
        // Only an oversized body gets its own reason. Any other result, including an abort through
        // stop, reads as a download failure.
        lastError = result == platform::DownloadResult::kBodyTooLarge ? tickererror::kTooLarge
                                                                      : tickererror::kDownload;
        return {};
    }
    // The file is read while folder still exists.
    return ReadTickerFile(path, lastError);
}

void StatusBarTicker::Init(const QString& tickerUrl, const QByteArrayList& tickerKeys)
{
    // Resets the id and colours to their defaults and clears lastError, leaving clock as it was.
    controlId = kTickerControlId;
    url = tickerUrl;
    keys = tickerKeys;
    lastError.clear();
    textColour = kTickerTextColour;
    backColour = kTickerBackColour;
}

QList<TickerItem> StatusBarTicker::LoadItems(const platform::DownloadOptions& options,
                                             const std::atomic<bool>* stop)
{
    return FetchTickerItems(url, lastError, options, stop);
}

void StatusBarTicker::BuildTickerText(const QList<TickerItem>& items, int seconds,
                                      QByteArray& text) const
{
    // The due texts come joined with " ... ", and one more separator links them to earlier text:
    // "A" plus due "B ... C" gives "A ... B ... C". An empty due part leaves text unchanged.
    const QByteArray due = ticker::BuildTickerText(items, seconds, keys, *clock);
    if (!due.isEmpty() && !text.isEmpty())
        text += " ... ";
    text += due;
}

void TickerThread(StatusBarTicker& ticker, const ShowItems& show, const std::atomic<bool>* stop)
{
    // Uses default download options. The stop flag is checked again after the blocking fetch, so
    // entries that arrive while the program closes are not shown.
    QList<TickerItem> items = ticker.LoadItems({}, stop);
    if (!items.isEmpty() && !(stop && stop->load()))
        show(std::move(items));
}

} // namespace ticker
