#pragma once

#include "platform/Download.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace refresh {

// The version the server gave for the list file on disk (its ETag, else its
// Last-Modified), kept beside that file so a refresh can ask for the list
// only when it changed. It names the file it came with by size and SHA-256:
// a list edited by hand no longer matches, and then nothing is asked
// conditionally.
struct ListValidator {
    enum class Kind { kETag, kLastModified };
    Kind kind = Kind::kETag;
    QByteArray value; // as the server sent it
    qint64 listSize = 0;
    QByteArray listSha256; // 64 lower-case hex digits
};

// The most a validator file may hold; a longer one is not read.
inline constexpr qsizetype kMaxValidatorFileBytes = 1024;

// Where the validator of `listFile` is kept: beside it.
QString ListValidatorPath(const QString& listFile);

// One line: "<kind> <list size> <list sha256> <value>", kind "etag" or
// "last-modified". Anything else (another shape, a control character, an ETag
// without its quotes, more than kMaxValidatorFileBytes) gives none.
QByteArray FormatListValidator(const ListValidator& validator);
std::optional<ListValidator> ParseListValidator(QByteArrayView text);

// The validator kept for `listFile`, only while the file is still the one it
// came with; a validator that no longer matches is removed.
std::optional<ListValidator> MatchingListValidator(const QString& listFile);

// The request fields that ask for the list only when it changed.
void AskIfChanged(const std::optional<ListValidator>& validator,
                  platform::DownloadOptions& options);

// After a list was downloaded over `listFile` (whose bytes are now `list`):
// keeps the version the server gave for it, or removes the old one when the
// server gave none or the list cannot be read.
void KeepListValidator(const QString& listFile, const platform::ContentVersion& version,
                       const std::optional<QByteArray>& list);

} // namespace refresh
