#include "catalogue/ListFile.h"

#include "catalogue/ListSyntax.h"
#include "platform/Local8Bit.h"

#include <QFile>
#include <QFileInfo>

using listsyntax::ForEachField;

namespace {

// Calls f(line) for each non-empty line while it gives true.
template <typename F> void ForEachLine(QByteArrayView bytes, F&& f)
{
    listsyntax::ForEachLine(bytes, [&](qsizetype, QByteArrayView line) { return f(line); });
}

} // namespace

QList<QByteArrayView> SplitListLine(QByteArrayView line)
{
    QList<QByteArrayView> fields;
    ForEachField(line, std::numeric_limits<int>::max(),
                 [&](int, QByteArrayView field) { fields.append(field); });
    return fields;
}

EntrySequence ParseListText(const QByteArray& bytes)
{
    return EntrySequence::FromListText(bytes);
}

namespace {

bool LineNamesAQuibbit(QByteArrayView line)
{
    QString texts[2];
    ForEachField(line, 2,
                 [&](int i, QByteArrayView f) { texts[i] = platform::FromLocal8BitStrict(f); });
    return !texts[0].isEmpty() && !texts[1].isEmpty();
}

} // namespace

bool NamesAQuibbit(QByteArrayView bytes)
{
    bool found = false;
    ForEachLine(bytes, [&](QByteArrayView line) {
        found = LineNamesAQuibbit(line);
        return !found;
    });
    return found;
}

bool IsListText(QByteArrayView bytes)
{
    if (bytes.contains('\0'))
        return false;
    // A maker's list with an odd line is still a list (the reader makes an
    // entry of every line), so the lines decide by majority; blank lines say
    // nothing either way.
    qsizetype naming = 0;
    qsizetype others = 0;
    ForEachLine(bytes, [&](QByteArrayView line) {
        if (!line.trimmed().isEmpty())
            ++(LineNamesAQuibbit(line) ? naming : others);
        return true;
    });
    return naming > others;
}

std::optional<QByteArray> ReadListFile(const QString& path, QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("No such file"));
    if (!info.isFile())
        return fail(QStringLiteral("Not a regular file"));
    if (info.size() > kMaxListFileSize)
        return fail(QStringLiteral("File too large for a list file (over %1 MiB)")
                        .arg(kMaxListFileSize / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // Room for the file as it is now; it may still grow after the check, so
    // reading goes on to at most one byte past the limit.
    QByteArray bytes(info.size() + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > kMaxListFileSize)
                break;
            bytes.resize(std::min<qsizetype>(filled * 2, kMaxListFileSize + 1));
        }
        const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
        if (got <= 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (bytes.size() > kMaxListFileSize)
        return fail(QStringLiteral("File too large for a list file"));
    if (error)
        error->clear();
    return bytes;
}

bool LoadListFile(const QString& path, EntrySequence& target, QString* error)
{
    const std::optional<QByteArray> bytes = ReadListFile(path, error);
    if (!bytes)
        return false;
    target = ParseListText(*bytes);
    return true;
}
