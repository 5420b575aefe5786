/*
 * Reads and rewrites numbered lines of text files. PieceReader serves lines as pieces of at most
 * 119 bytes, taken from 64 KiB blocks, and can push a byte of look-ahead back. ReadFromLine stops
 * at the wanted piece and searches it. WriteAtLine copies the pieces around the replaced one into
 * memory and then writes the whole file once, atomically.
 */
#include "updater/LineFile.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

namespace updater {
namespace {

// Reads a file piece by piece, as a text-mode line buffer of 120 bytes does.
class PieceReader {
public:
    explicit PieceReader(QFile& file)
        : file_(file)
    {
    }

    // The next piece, its line feed included; false at the end of the file.
    bool Next(QByteArray* piece)
    {
        piece->clear();
        char c = 0;
        // A 300-byte line comes out as pieces of 119, 119 and 63 bytes, the last one holding the
        // line feed.
        while (piece->size() < kLinePieceBytes && Get(&c)) {
            // CR LF becomes one line feed; a lone CR is kept, and the byte after it is pushed back
            // for the next call.
            if (c == '\r') {
                char after = 0;
                if (Get(&after)) {
                    if (after == '\n')
                        c = '\n';
                    else
                        Unget(after);
                }
            }
            piece->append(c);
            if (c == '\n')
                break;
        }
        return !piece->isEmpty();
    }

private:
    bool Get(char* c)
    {
        // Pushed-back bytes are served before the buffer.
        if (!after_.isEmpty()) {
            *c = after_.back();
            after_.chop(1);
            return true;
        }
        if (pos_ == buffer_.size()) {
            buffer_ = file_.read(64 * 1024);
            pos_ = 0;
            if (buffer_.isEmpty())
                return false;
        }
        *c = buffer_[pos_++];
        return true;
    }
    void Unget(char c) { after_.append(c); }

    QFile& file_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    QByteArray after_;
};

} // namespace

bool ReadFromLine(const QString& path, int lineNumber, QByteArrayView text)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return false;
    PieceReader reader(file);
    QByteArray line;
    for (int n = 1; n <= lineNumber; ++n) {
        if (!reader.Next(&line))
            return false;
    }
    return line.contains(text);
}

int WriteAtLine(const QString& path, QByteArrayView text, int lineNumber)
{
    if (lineNumber > kMaxWriteLine)
        return 0;
    const int before = lineNumber - 1;
    QByteArray out;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && !QFileInfo(path).isDir()) {
        PieceReader reader(file);
        QByteArray piece;
        for (int n = 0; n < before; ++n)
            out += reader.Next(&piece) ? piece : QByteArray("\n");
        reader.Next(&piece); // the line replaced
        out += text;
        out += '\n';
        while (reader.Next(&piece))
            out += piece;
        // A read error would drop the rest of the file, so nothing is written.
        if (file.error() != QFileDevice::NoError)
            return 0;
    } else if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        // There, but unreadable: never replace what we could not copy.
        return 0;
    } else {
        out.fill('\n', qMax(before, 0));
        out += text;
        out += '\n';
    }
    return platform::WriteFileAtomically(path, out) ? 1 : 0;
}

} // namespace updater
