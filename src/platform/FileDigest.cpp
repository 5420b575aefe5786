/*
 * Produces a file's SHA-256 as lower-case hex and parses a "sha256=" field into the same form, so
 * the two compare byte for byte.
 */
#include "platform/FileDigest.h"

#include <QCryptographicHash>
#include <QFile>
#include <cctype>

namespace platform {

std::optional<QByteArray> FileSha256Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read error part way through gives none, not a digest of only the bytes read.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return hash.result().toHex();
}

std::optional<QByteArray> ParseSha256Field(QByteArrayView field)
{
    constexpr QByteArrayView kPrefix = "sha256=";
    // Exactly 7 + 64 = 71 bytes are accepted.
    if (field.size() != kPrefix.size() + 64 || !field.startsWith(kPrefix))
        return std::nullopt;
    const QByteArrayView digits = field.sliced(kPrefix.size());
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    // Lowered to match the lower-case output of toHex.
    return digits.toByteArray().toLower();
}

} // namespace platform
