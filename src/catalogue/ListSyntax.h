#pragma once

#include <QByteArrayView>

// How a list file's bytes split into lines and fields: CR, LF and NUL end a
// line; a run of '#' is one separator, so there are no empty fields.
namespace listsyntax {

inline bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// The end of the line that starts at `pos`.
inline qsizetype LineEnd(QByteArrayView bytes, qsizetype pos)
{
    while (pos < bytes.size() && !IsLineEnd(bytes[pos]))
        ++pos;
    return pos;
}

// Calls f(start, line) for each non-empty line while it gives true.
template <typename F> void ForEachLine(QByteArrayView bytes, F&& f)
{
    qsizetype pos = 0;
    const qsizetype n = bytes.size();
    while (pos < n) {
        if (IsLineEnd(bytes[pos])) {
            ++pos;
            continue;
        }
        const qsizetype end = LineEnd(bytes, pos);
        if (!f(pos, bytes.sliced(pos, end - pos)))
            return;
        pos = end;
    }
}

// Calls f(index, field) for each field of the line `line` begins with; stops
// at the line's end or after `limit` fields. Gives the number of fields seen.
template <typename F> int ForEachField(QByteArrayView line, int limit, F&& f)
{
    int count = 0;
    qsizetype pos = 0;
    const qsizetype n = line.size();
    while (pos < n && count < limit) {
        while (pos < n && line[pos] == '#')
            ++pos;
        if (pos >= n || IsLineEnd(line[pos]))
            break;
        qsizetype end = pos;
        while (end < n && line[end] != '#' && !IsLineEnd(line[end]))
            ++end;
        f(count++, line.sliced(pos, end - pos));
        pos = end;
    }
    return count;
}

} // namespace listsyntax
