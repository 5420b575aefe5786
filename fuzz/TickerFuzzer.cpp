// The news schedule over any bytes, and the text due from what it read.
#include "ticker/TickerSchedule.h"

#include <QDateTime>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const platform::ManualClock clock(QDateTime(QDate(2022, 1, 20), QTime(12, 0)));
    const QList<ticker::TickerItem> items = ticker::ParseTickerFile(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (int seconds : {0, 1, 120})
        ticker::BuildTickerText(items, seconds, {"ZENDRELMAIN"}, clock);
    return 0;
}
