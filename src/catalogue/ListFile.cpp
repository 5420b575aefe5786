#include "catalogue/ListFile.h"

#include "platform/FileDigest.h"
#include "platform/Local8Bit.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

// Eight fields, and a ninth that may carry the installer's checksum.
constexpr int kUsedFields = 9;

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// Texts that many entries repeat (sites, release dates) are decoded once per
// parse and shared by the entries that carry them.
class SharedTexts {
public:
    QString Text(QByteArrayView bytes)
    {
        auto known = texts_.constFind(bytes);
        if (known == texts_.cend())
            known = texts_.insert(bytes, platform::FromLocal8BitStrict(bytes));
        return *known;
    }

private:
    QHash<QByteArrayView, QString> texts_; // the views point into the parsed bytes
};

void SetField(CatalogueEntry& e, int index, QByteArrayView bytes, SharedTexts& shared)
{
    switch (index) {
    case 0:
        e.gameName = platform::FromLocal8BitStrict(bytes);
        break;
    case 1:
        e.site = shared.Text(bytes);
        break;
    case 2:
        e.title = platform::FromLocal8BitStrict(bytes);
        break;
    case 3:
        e.exeName = platform::FromLocal8BitStrict(bytes);
        break;
    case 4:
        e.setupName = platform::FromLocal8BitStrict(bytes);
        break;
    case 5:
        e.checksum = platform::FromLocal8BitStrict(bytes);
        break;
    case 6:
        e.releaseDate = shared.Text(bytes);
        break;
    case 7:
        e.notes = platform::FromLocal8BitStrict(bytes).replace(u'|', QStringLiteral("\r\n"));
        break;
    case 8:
        if (const std::optional<QByteArray> digest = platform::ParseSha256Field(bytes))
            e.installerSha256 = QString::fromLatin1(*digest);
        break;
    default:
        break;
    }
}

// Calls f(line) for each non-empty line while it gives true.
template <typename F> void ForEachLine(QByteArrayView bytes, F&& f)
{
    qsizetype pos = 0;
    const qsizetype n = bytes.size();
    while (pos < n) {
        if (IsLineEnd(bytes[pos])) {
            ++pos;
            continue;
        }
        qsizetype end = pos;
        while (end < n && !IsLineEnd(bytes[end]))
            ++end;
        if (!f(bytes.sliced(pos, end - pos)))
            return;
        pos = end;
    }
}

// Calls f(index, field) for each field of a line; stops after `limit` fields.
template <typename F> int ForEachField(QByteArrayView line, int limit, F&& f)
{
    int count = 0;
    qsizetype pos = 0;
    const qsizetype n = line.size();
    while (pos < n && count < limit) {
        while (pos < n && line[pos] == '#')
            ++pos;
        if (pos >= n)
            break;
        qsizetype end = pos;
        while (end < n && line[end] != '#')
            ++end;
        f(count++, line.sliced(pos, end - pos));
        pos = end;
    }
    return count;
}

} // namespace

QList<QByteArrayView> SplitListLine(QByteArrayView line)
{
    QList<QByteArrayView> fields;
    ForEachField(line, std::numeric_limits<int>::max(),
                 [&](int, QByteArrayView field) { fields.append(field); });
    return fields;
}

EntrySequence ParseListText(QByteArrayView bytes)
{
    // One allocation of the sequence instead of growing it entry by entry.
    qsizetype lines = 0;
    ForEachLine(bytes, [&](QByteArrayView) { return ++lines > 0; });
    EntrySequence entries;
    entries.reserve(lines);
    SharedTexts shared;
    ForEachLine(bytes, [&](QByteArrayView line) {
        CatalogueEntry entry;
        const int fields = ForEachField(
            line, kUsedFields, [&](int i, QByteArrayView f) { SetField(entry, i, f, shared); });
        if (fields > 0)
            entries.append(std::move(entry));
        return true;
    });
    return entries;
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
