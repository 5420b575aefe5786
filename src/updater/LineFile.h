#pragma once

#include <QByteArrayView>
#include <QString>

namespace updater {

// Line-numbered text files of the program. Lines are read the way a 120-byte
// line buffer reads them: in pieces of at most 119 bytes, each ending at a
// line feed, with CR LF read as one line feed. A line longer than 119 bytes
// therefore counts as more than one line; stored files rely on that.
inline constexpr qsizetype kLinePieceBytes = 119;

// Line numbers above this are refused by WriteAtLine: they would fill the
// file with that many empty lines.
inline constexpr int kMaxWriteLine = 1000000;

// True when line `lineNumber` (from 1) of the file at `path` contains `text`.
// False when the file cannot be read or ends before that line. A line number
// below 1 reads nothing and tests the empty line.
bool ReadFromLine(const QString& path, int lineNumber, QByteArrayView text);

// Replaces line `lineNumber` (from 1; below 1 counts as 1) of the file at
// `path` by `text`, adding missing lines as empty ones; a missing file is
// created. The file is replaced atomically, so a failure leaves it as it was.
// Refuses a file that exists but cannot be read, and line numbers above
// kMaxWriteLine. Returns 1 on success, 0 on failure.
int WriteAtLine(const QString& path, QByteArrayView text, int lineNumber);

} // namespace updater
