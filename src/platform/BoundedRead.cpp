/*
 * Reads up to a limit from the current position, never asking for more than remains.
 */
#include "platform/BoundedRead.h"

#include <algorithm>

namespace platform {

QByteArray ReadAtMost(QFileDevice& file, qint64 limit)
{
    const qint64 left = file.size() - file.pos();
    return file.read(std::clamp<qint64>(left, 0, std::max<qint64>(limit, 0)));
}

} // namespace platform
