#pragma once

#include "catalogue/EntrySequence.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The list file: one entry per line, fields split at '#', CR, LF and NUL all
// end a line. Fields: 0 gameName, 1 site, 2 title, 3 exeName, 4 setupName,
// 5 checksum, 6 releaseDate, 7 notes ('|' stands for a line break); later
// fields are read and ignored. A run of '#' is one separator, so there are no
// empty fields. A field that is not valid local 8-bit text is stored empty.

// Entries of a list file's bytes, which they share.
EntrySequence ParseListText(const QByteArray& bytes);

// Every field of one line, in order (including those past the eighth).
QList<QByteArrayView> SplitListLine(QByteArrayView line);

// Whether some line of a list file's bytes names a quibbit by game and site,
// as its entry would.
bool NamesAQuibbit(QByteArrayView bytes);

// Whether the bytes read as a list file: no NUL byte, and more of the lines
// that are not blank name a quibbit by game and site than do not.
bool IsListText(QByteArrayView bytes);

// Files larger than this are refused: no real catalogue comes near it.
inline constexpr qint64 kMaxListFileSize = 64 * 1024 * 1024;

// The bytes of a list file. A file that cannot be read (missing, a folder,
// unreadable, too large) gives nullopt and says why in `error`.
std::optional<QByteArray> ReadListFile(const QString& path, QString* error = nullptr);

// Replaces `target` with the entries of the file. A file that cannot be read
// (missing, a folder, unreadable, too large) leaves `target` as it was, gives
// false and says why in `error`.
bool LoadListFile(const QString& path, EntrySequence& target, QString* error = nullptr);
