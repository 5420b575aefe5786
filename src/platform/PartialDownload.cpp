/*
 * Names, reads and writes the side files that let a download resume. PartialDownloadFor derives
 * both hidden sibling paths from the target path. The note holds four newline-ended lines: a
 * header, the URL, a validator and the count of bytes held. It is written whole through
 * WriteFileAtomically and accepted on reading only when every part passes its check, the validator
 * through UsableValidator.
 */
#include "platform/PartialDownload.h"

#include "platform/AtomicFile.h"
#include "platform/BoundedRead.h"

#include <QFile>
#include <QList>

namespace platform {

namespace {

constexpr char kNoteHeader[] = "zendrel partial download 1";
constexpr qsizetype kMaxNoteBytes = 64 * 1024;

} // namespace

PartialDownload PartialDownloadFor(const QByteArray& target)
{
    // With no slash the folder is empty: "a.zip" gives ".a.zip.partial", and "/d/a.zip" gives
    // "/d/.a.zip.partial".
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray hidden = folder + '.' + target.mid(slash + 1) + ".partial";
    return {hidden, hidden + "-note"};
}

std::optional<ResumeNote> ReadResumeNote(const QByteArray& notePath)
{
    QFile file(QFile::decodeName(notePath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 64 KiB is read, whatever the file's size.
    const QByteArray text = ReadAtMost(file, kMaxNoteBytes);
    const QList<QByteArray> lines = text.split('\n');
    // Header, URL, validator, byte count and the empty rest after the last newline.
    if (lines.size() != 5 || lines[0] != kNoteHeader || !lines[4].isEmpty())
        return std::nullopt;
    bool ok = false;
    // The count must parse whole as an unsigned number.
    const qulonglong bytes = lines[3].toULongLong(&ok);
    if (!ok || lines[1].isEmpty() || !UsableValidator(lines[2]))
        return std::nullopt;
    return ResumeNote{lines[1], lines[2], bytes};
}

bool WriteResumeNote(const QByteArray& notePath, const ResumeNote& note)
{
    // A newline inside either field would shift the lines and make the note unreadable, so nothing
    // is written.
    if (note.url.contains('\n') || note.validator.contains('\n'))
        return false;
    const QByteArray text = QByteArray(kNoteHeader) + '\n' + note.url + '\n' + note.validator +
                            '\n' + QByteArray::number(static_cast<qulonglong>(note.bytes)) + '\n';
    // A link there was planted: it is replaced, never written through.
    return WriteFileAtomically(QFile::decodeName(notePath), text);
}

bool UsableValidator(const QByteArray& validator)
{
    // A weak ETag starts with "W/", and HTTP range continuation accepts only strong validators.
    return !validator.isEmpty() && !validator.startsWith("W/") && !validator.contains('\n') &&
           !validator.contains('\r');
}

} // namespace platform
