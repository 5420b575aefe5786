/*
 * Keeps the server's version of the downloaded list in a one-line file beside it and turns it back
 * into conditional request fields. MatchingListValidator reads and parses that file, then checks
 * that it still names the list on disk by size and SHA-256, and deletes it when it does not.
 * AskIfChanged copies the kept value into the If-None-Match or If-Modified-Since option. After a
 * download, KeepListValidator builds a new validator from the server's ETag or Last-Modified and
 * the new list's bytes and writes it atomically, or removes the old file when none can be built. A
 * line written by FormatListValidator from such a validator parses back to the same fields.
 */
#include "refresh/ListValidator.h"

#include "platform/AtomicFile.h"
#include "platform/BoundedRead.h"
#include "platform/FileDigest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace refresh {

namespace {

constexpr QByteArrayView kETagWord = "etag";
constexpr QByteArrayView kLastModifiedWord = "last-modified";

// Bytes below 0x20 and DEL count: a newline inside a value would split the one-line file, so any
// such byte makes a value or a line unusable.
bool HasControlCharacter(QByteArrayView text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// Only 0-9 and a-f, the form QByteArray::toHex writes; the caller checks the length of 64 first.
bool IsLowerHex(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A strong or weak entity tag: a quoted string, nothing around it.
bool IsEntityTag(QByteArrayView value)
{
    // W/"x" is checked as "x"; it then needs both quotes and no quote between them, so "" passes
    // and "a"b" does not.
    const QByteArrayView tag = value.startsWith("W/") ? value.sliced(2) : value;
    return tag.size() >= 2 && tag.startsWith('"') && tag.endsWith('"') &&
           !tag.sliced(1, tag.size() - 2).contains('"');
}

std::optional<qint64> ParseSize(QByteArrayView digits)
{
    // One to 18 digits only: 18 nines still fit in qint64, so toLongLong cannot overflow, and a
    // sign, a space or an empty field gives none.
    if (digits.isEmpty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return digits.toLongLong();
}

// At most kMaxValidatorFileBytes of a plain file; none for more, or for a
// folder, device or pipe that could block or never end.
std::optional<QByteArray> ReadSmallFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte past the limit is asked for, so a file of exactly 1024 bytes passes while one of
    // 1025 or more is refused without reading all of it.
    QByteArray bytes = platform::ReadAtMost(file, kMaxValidatorFileBytes + 1);
    if (bytes.size() > kMaxValidatorFileBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<ListValidator> ValidatorOf(const platform::ContentVersion& version)
{
    ListValidator validator;
    // A well-formed ETag wins, else a non-empty Last-Modified; with neither there is no validator,
    // and KeepListValidator then removes the old file.
    if (IsEntityTag(version.etag) && !HasControlCharacter(version.etag)) {
        validator.value = version.etag;
    } else if (!version.lastModified.isEmpty() && !HasControlCharacter(version.lastModified)) {
        validator.kind = ListValidator::Kind::kLastModified;
        validator.value = version.lastModified;
    } else {
        return std::nullopt;
    }
    return validator;
}

} // namespace

QString ListValidatorPath(const QString& listFile)
{
    return listFile + QStringLiteral(".validator");
}

QByteArray FormatListValidator(const ListValidator& validator)
{
    const QByteArrayView kind =
        validator.kind == ListValidator::Kind::kETag ? kETagWord : kLastModifiedWord;
    // Example: an ETag kept for a 12-byte list gives "etag 12 <64 hex digits> \"abc\"" and a
    // newline; the value comes last because a date holds spaces.
    return kind.toByteArray() + ' ' + QByteArray::number(validator.listSize) + ' ' +
           validator.listSha256 + ' ' + validator.value + '\n';
}

std::optional<ListValidator> ParseListValidator(QByteArrayView text)
{
    if (text.size() > kMaxValidatorFileBytes)
        return std::nullopt;
    // Only one trailing newline is dropped; a second one, or a CR, is a control character and
    // rejects the line.
    if (text.endsWith('\n'))
        text.chop(1);
    if (HasControlCharacter(text))
        return std::nullopt;
    // Split on single spaces: two spaces in a row within the first three fields leave an empty
    // field, which then fails the kind, size or digest check.
    const QList<QByteArray> fields = text.toByteArray().split(' ');
    // Fewer than four fields means no value; more are allowed because the value may hold spaces.
    if (fields.size() < 4)
        return std::nullopt;
    ListValidator validator;
    if (fields[0] == kLastModifiedWord)
        validator.kind = ListValidator::Kind::kLastModified;
    else if (fields[0] != kETagWord)
        return std::nullopt;
    const std::optional<qint64> size = ParseSize(fields[1]);
    if (!size || fields[2].size() != 64 || !IsLowerHex(fields[2]))
        return std::nullopt;
    validator.listSize = *size;
    validator.listSha256 = fields[2];
    // The value is the rest of the line: a date holds spaces.
    validator.value =
        text.sliced(fields[0].size() + fields[1].size() + fields[2].size() + 3).toByteArray();
    // An ETag read back must still be a quoted tag; a Last-Modified need only be non-empty, since
    // its date form is not checked here.
    const bool usable = validator.kind == ListValidator::Kind::kETag ? IsEntityTag(validator.value)
                                                                     : !validator.value.isEmpty();
    return usable ? std::optional(validator) : std::nullopt;
}

std::optional<ListValidator> MatchingListValidator(const QString& listFile)
{
    const QString path = ListValidatorPath(listFile);
    // No file: no conditional request and nothing to remove.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const std::optional<QByteArray> text = ReadSmallFile(path);
    // An unreadable, oversized or malformed file counts as not matching and is removed below.
    std::optional<ListValidator> validator = text ? ParseListValidator(*text) : std::nullopt;
    const QFileInfo list(listFile);
    // The size first: a changed list is seldom read for its hash.
    if (!validator || !list.isFile() || list.size() != validator->listSize ||
        platform::FileSha256Hex(listFile) != validator->listSha256) {
        // Removed so that a version kept for other bytes is never sent for the list now on disk.
        platform::RemoveFileIfExists(path);
        return std::nullopt;
    }
    return validator;
}

void AskIfChanged(const std::optional<ListValidator>& validator, platform::DownloadOptions& options)
{
    if (!validator)
        return;
    if (validator->kind == ListValidator::Kind::kETag)
        options.ifNoneMatch = validator->value;
    else
        options.ifModifiedSince = validator->value;
}

void KeepListValidator(const QString& listFile, const platform::ContentVersion& version,
                       const std::optional<QByteArray>& list)
{
    const QString path = ListValidatorPath(listFile);
    // A list that cannot be read gets no validator, because without its bytes the size and digest
    // cannot name it.
    std::optional<ListValidator> validator = list ? ValidatorOf(version) : std::nullopt;
    if (validator) {
        validator->listSize = list->size();
        validator->listSha256 = QCryptographicHash::hash(*list, QCryptographicHash::Sha256).toHex();
        const QByteArray text = FormatListValidator(*validator);
        // A value that pushes the line past 1024 bytes would never be read back, so it is not
        // written; a failed atomic write also falls through to removal.
        if (text.size() <= kMaxValidatorFileBytes && platform::WriteFileAtomically(path, text))
            return;
    }
    // No version for this list: the old one must not stand for it.
    platform::RemoveFileIfExists(path);
}

} // namespace refresh
