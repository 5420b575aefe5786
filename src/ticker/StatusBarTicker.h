#pragma once

#include "ids/ControlIds.h"
#include "platform/Download.h"
#include "platform/Tick.h"
#include "ticker/TickerFile.h"

#include <QByteArrayList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

namespace ticker {

// Why the ticker stopped early, as lastError keeps it.
namespace tickererror {
inline constexpr char kDownload[] = "Failed to download ticker file";
inline constexpr char kOpen[] = "Failed to open ticker file";
inline constexpr char kEmpty[] = "Ticker file is empty";
inline constexpr char kTooLarge[] =
    "Ticker file is larger than a schedule can be (over 16 MiB); its download was stopped";
// Set by the window side.
inline constexpr char kNoControl[] = "Wrong resource ID or window handle";
inline constexpr char kNoSize[] = "Failed to get size of the status bar";
inline constexpr char kNoWindow[] = "Failed to create ticker window";
} // namespace tickererror

inline constexpr int kTickerControlId = ControlId::kTickerArea;
// Colour values with red in the lowest byte.
inline constexpr std::uint32_t kTickerTextColour = 0xFFFFFF;
inline constexpr std::uint32_t kTickerBackColour = 0x0000FF;

// The schedule's address on the maker's web server.
QString TickerUrl();

// The most of a schedule file that is read, and the most its download takes.
inline constexpr qint64 kMaxScheduleBytes = 16 * 1024 * 1024;

// Reads the downloaded schedule at `path` and deletes it. Empty on failure,
// with the reason in `lastError`.
QList<TickerItem> ReadTickerFile(const QString& path, QByteArray& lastError);

// Downloads the schedule into a private folder of this process (a longer
// one than kMaxScheduleBytes is stopped and fails) and reads it.
// Blocks: the ticker's own thread calls it. Setting `*stop` abandons the
// download (the program is closing).
QList<TickerItem> FetchTickerItems(const QString& url, QByteArray& lastError,
                                   const platform::DownloadOptions& options = {},
                                   const std::atomic<bool>* stop = nullptr);

// The ticker's settings and the work of its thread that needs no window.
class StatusBarTicker {
public:
    virtual ~StatusBarTicker() = default;

    void Init(const QString& tickerUrl, const QByteArrayList& tickerKeys);

    // Fills `lastError` when nothing is to be shown from the schedule.
    QList<TickerItem> LoadItems(const platform::DownloadOptions& options = {},
                                const std::atomic<bool>* stop = nullptr);
    // Appends the due texts for `seconds` ticks after the start.
    void BuildTickerText(const QList<TickerItem>& items, int seconds, QByteArray& text) const;

    int controlId = kTickerControlId;
    QString url;
    QByteArrayList keys;
    std::uint32_t textColour = kTickerTextColour;
    std::uint32_t backColour = kTickerBackColour;
    QByteArray lastError;
    const platform::Clock* clock = &platform::DefaultClock();
};

// The ticker's own thread: fetches and reads the schedule and hands the
// entries to `show`, which puts them on the strip on the window's thread.
// Nothing is handed on when the schedule brings no entry (see lastError).
using ShowItems = std::function<void(QList<TickerItem> items)>;
void TickerThread(StatusBarTicker& ticker, const ShowItems& show,
                  const std::atomic<bool>* stop = nullptr);

} // namespace ticker
