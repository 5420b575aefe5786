#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// The SHA-256 of a whole file as 64 lower-case hex digits; none when the
// file cannot be read.
std::optional<QByteArray> FileSha256Hex(const QString& path);

// "sha256=" and 64 hex digits: the digits in lower case, else none.
std::optional<QByteArray> ParseSha256Field(QByteArrayView field);

} // namespace platform
