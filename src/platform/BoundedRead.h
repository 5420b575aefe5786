#pragma once

#include <QByteArray>
#include <QFileDevice>

namespace platform {

// Up to `limit` bytes of an open file from its position. Asking
// QIODevice::read for the limit itself sets that much memory aside on every
// read, however short the file; this sets aside only what the file holds.
QByteArray ReadAtMost(QFileDevice& file, qint64 limit);

} // namespace platform
