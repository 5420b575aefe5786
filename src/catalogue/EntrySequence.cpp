/*
 * Holds a catalogue list as the raw list-file bytes plus a line offset and a 16-bit flag word for
 * each entry, and builds CatalogueEntry values only when asked. What the program learns about a
 * listed entry goes into the flags where it fits: installed, update, and the fixed status kinds.
 * Anything else goes into a side table of Learned records. An entry whose list fields change, or
 * one appended by code, is kept whole in a second table. Both tables are keyed by position, so
 * removal renumbers them. Name and site lookups compare raw bytes where the line allows.
 */
#include "catalogue/EntrySequence.h"

#include "catalogue/ListSyntax.h"
#include "platform/FileDigest.h"
#include "platform/Local8Bit.h"

#include <algorithm>
#include <limits>

namespace {

// Eight fields, and a ninth that may carry the installer's checksum.
constexpr int kUsedFields = 9;
constexpr int kGameField = 0;
constexpr int kSiteField = 1;
constexpr int kNotesField = 7;
constexpr int kSha256Field = 8;

// Local 8-bit text is UTF-8 here: a text has list-file bytes unless it holds
// a lone surrogate, which no encoding can carry.
bool IsWellFormed(QStringView text)
{
    // A high surrogate followed by a low one is a pair and is skipped as one; any other surrogate
    // is lone. A letter plus a pair passes; a single high surrogate fails.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

bool IsAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether every field of the line reads as its bytes say.
bool IsTextLine(QByteArrayView line)
{
    // Pure ASCII needs no decoding; otherwise the strict decoding must give a non-empty text for
    // the line to count as text.
    return IsAscii(line) || !platform::FromLocal8BitStrict(line).isEmpty();
}

// Notes carry '|' for line breaks, which become CRLF. A checksum field that ParseSha256Field
// rejects reads as empty, not as its raw bytes.
QString DecodeField(int field, QByteArrayView bytes)
{
    switch (field) {
    case kNotesField:
        return platform::FromLocal8BitStrict(bytes).replace(u'|', QStringLiteral("\r\n"));
    case kSha256Field:
        if (const std::optional<QByteArray> digest = platform::ParseSha256Field(bytes))
            return QString::fromLatin1(*digest);
        return QString();
    default:
        return platform::FromLocal8BitStrict(bytes);
    }
}

// Maps list field numbers 0 to 8, in line order, to the entry members they fill.
QString* ListField(CatalogueEntry& e, int field)
{
    QString* fields[kUsedFields] = {&e.gameName,    &e.site,      &e.title,
                                    &e.exeName,     &e.setupName, &e.checksum,
                                    &e.releaseDate, &e.notes,     &e.installerSha256};
    return fields[field];
}

// Every list field except notes, because notes may differ and still be stored as learned, measured
// against the listed notes.
bool SameListFields(const CatalogueEntry& a, const CatalogueEntry& b)
{
    return a.gameName == b.gameName && a.site == b.site && a.title == b.title &&
           a.exeName == b.exeName && a.setupName == b.setupName && a.checksum == b.checksum &&
           a.releaseDate == b.releaseDate && a.installerSha256 == b.installerSha256;
}

} // namespace

// Bytes exist only for well-formed names, so a key with a lone surrogate never matches a text line
// by bytes.
QuibbitKey::QuibbitKey(const QString& game, const QString& site)
    : game_(game)
    , site_(site)
    , hasBytes_(IsWellFormed(game) && IsWellFormed(site))
{
    if (hasBytes_) {
        gameBytes_ = game.toUtf8();
        siteBytes_ = site.toUtf8();
    }
}

// Status kinds and cleared notes live in the flags, so only texts and notesSet make a record worth
// keeping.
bool EntrySequence::Learned::Empty() const
{
    return status.isEmpty() && baseStatus.isEmpty() && !notesSet && updateNotes.isEmpty() &&
           installedPath.isEmpty() && uninstallerPath.isEmpty();
}

// Every entry given here is appended, so all of them are kept whole.
EntrySequence::EntrySequence(std::initializer_list<CatalogueEntry> entries)
{
    reserve(static_cast<qsizetype>(entries.size()));
    for (const CatalogueEntry& entry : entries)
        append(entry);
}

// The first walk only counts lines to reserve space. The second skips lines with no fields and
// records each start offset with its text flag, so entry i is the i-th line that has fields.
EntrySequence EntrySequence::FromListText(const QByteArray& bytes)
{
    EntrySequence s;
    s.bytes_ = bytes;
    qsizetype lines = 0;
    listsyntax::ForEachLine(bytes, [&](qsizetype, QByteArrayView) { return ++lines > 0; });
    s.reserve(lines);
    listsyntax::ForEachLine(bytes, [&](qsizetype start, QByteArrayView line) {
        // Offsets are 32 bits: far past the largest list file a reader takes.
        if (start > std::numeric_limits<quint32>::max())
            return false;
        if (listsyntax::ForEachField(line, 1, [](int, QByteArrayView) {}) == 0)
            return true;
        s.starts_.push_back(static_cast<quint32>(start));
        s.flags_.push_back(IsTextLine(line) ? kTextLine : 0);
        return true;
    });
    return s;
}

void EntrySequence::reserve(qsizetype n)
{
    starts_.reserve(static_cast<std::size_t>(n));
    flags_.reserve(static_cast<std::size_t>(n));
}

QByteArrayView EntrySequence::Line(qsizetype i) const
{
    // Up to the end of the bytes: reading fields stops at the line's end, so
    // a reader of the first fields never looks at the rest of the line.
    return QByteArrayView(bytes_).sliced(starts_[Index(i)]);
}

// Reads fields 0 up to the one asked for and keeps the last. A line with fewer fields gives an
// empty view, which decodes as empty text.
QByteArrayView EntrySequence::FieldBytes(qsizetype i, int field) const
{
    QByteArrayView found;
    listsyntax::ForEachField(Line(i), field + 1, [&](int at, QByteArrayView bytes) {
        if (at == field)
            found = bytes;
    });
    return found;
}

QString EntrySequence::FieldText(qsizetype i, int field) const
{
    // Whole entries are copied out of the table to read one member; listed ones decode just the
    // one field.
    if (flags_[Index(i)] & kWhole) {
        CatalogueEntry whole = whole_.value(quint32(i));
        return *ListField(whole, field);
    }
    return DecodeField(field, FieldBytes(i, field));
}

// Decodes only the nine list fields; the installed flags, statuses and learned members stay at
// their defaults.
CatalogueEntry EntrySequence::Listed(qsizetype i) const
{
    CatalogueEntry e;
    listsyntax::ForEachField(Line(i), kUsedFields, [&](int field, QByteArrayView bytes) {
        *ListField(e, field) = DecodeField(field, bytes);
    });
    return e;
}

// Kind texts are compared in order from kNone, whose text is empty, so an empty status is kNone
// and any text not in the table is kOther.
EntrySequence::StatusKind EntrySequence::KindOf(const QString& status)
{
    for (quint16 kind = kNone; kind < kOther; ++kind) {
        if (status == KindText(StatusKind(kind)))
            return StatusKind(kind);
    }
    return kOther;
}

const QString& EntrySequence::KindText(StatusKind kind)
{
    static const QString texts[] = {QString(), QStringLiteral("New"), QStringLiteral("Update"),
                                    QStringLiteral("Badge"), QStringLiteral("Running")};
    static const QString none;
    // kOther and anything above it have no fixed text.
    return kind < kOther ? texts[kind] : none;
}

// The kind sits in the flag bits at the given shift. Only kOther sends the reader to the Learned
// record, and a missing record gives empty text.
QString EntrySequence::StatusOf(qsizetype i, int shift, const QString Learned::*other) const
{
    const auto kind = StatusKind((flags_[Index(i)] >> shift) & kKindMask);
    if (kind != kOther)
        return KindText(kind);
    return learned_.value(quint32(i)).*other;
}

// Whole entries come back as stored. Listed ones are rebuilt from the line, then the flags, then
// the Learned record, which kHasLearned marks as present. Cleared notes become empty, and set
// notes replace the listed ones.
CatalogueEntry EntrySequence::at(qsizetype i) const
{
    const quint16 flags = flags_[Index(i)];
    if (flags & kWhole)
        return whole_.value(quint32(i));
    CatalogueEntry e = Listed(i);
    e.installed = flags & kInstalled;
    e.updateAvailable = flags & kUpdateAvailable;
    e.status = StatusOf(i, kStatusShift, &Learned::status);
    e.baseStatus = StatusOf(i, kBaseShift, &Learned::baseStatus);
    if (flags & kNotesCleared)
        e.notes.clear();
    if (flags & kHasLearned) {
        const Learned& learned = *learned_.constFind(quint32(i));
        if (learned.notesSet)
            e.notes = learned.notes;
        e.updateNotes = learned.updateNotes;
        e.installedPath = learned.installedPath;
        e.uninstallerPath = learned.uninstallerPath;
    }
    return e;
}

QString EntrySequence::GameName(qsizetype i) const
{
    return FieldText(i, kGameField);
}

QString EntrySequence::Site(qsizetype i) const
{
    return FieldText(i, kSiteField);
}

// Avoids building the whole entry; for whole entries the status is read in place in the table.
QString EntrySequence::Status(qsizetype i) const
{
    if (flags_[Index(i)] & kWhole)
        return whole_.constFind(quint32(i))->status;
    return StatusOf(i, kStatusShift, &Learned::status);
}

// Raw bytes are used only for listed text lines; whole entries and other lines fall back to
// comparing decoded text.
bool EntrySequence::NameAndSiteBytes(qsizetype i, QByteArrayView& game, QByteArrayView& site) const
{
    if ((flags_[Index(i)] & (kWhole | kTextLine)) != kTextLine)
        return false;
    game = QByteArrayView();
    site = QByteArrayView();
    listsyntax::ForEachField(Line(i), 2, [&](int field, QByteArrayView bytes) {
        (field == kGameField ? game : site) = bytes;
    });
    return true;
}

bool EntrySequence::IsQuibbit(qsizetype i, const QuibbitKey& key) const
{
    QByteArrayView game;
    QByteArrayView site;
    if (NameAndSiteBytes(i, game, site))
        return key.HasBytes() && game == key.GameBytes() && site == key.SiteBytes();
    return GameName(i) == key.Game() && Site(i) == key.Site();
}

// A linear scan starting at from, with negative values treated as 0; returns -1 when nothing
// matches.
qsizetype EntrySequence::IndexOf(const QuibbitKey& key, qsizetype from) const
{
    for (qsizetype i = std::max<qsizetype>(from, 0); i < size(); ++i) {
        if (IsQuibbit(i, key))
            return i;
    }
    return -1;
}

// Only kTextLine survives; every learned bit is set anew. Example: status New, empty base status,
// notes as listed and no paths give flag bits only, and any old Learned record is removed. Notes
// emptied over non-empty listed notes set kNotesCleared instead of a record.
void EntrySequence::StoreLearned(qsizetype i, const CatalogueEntry& entry,
                                 const QString& listedNotes)
{
    quint16& flags = flags_[Index(i)];
    flags &= kTextLine;
    Learned learned;
    const StatusKind status = KindOf(entry.status);
    const StatusKind base = KindOf(entry.baseStatus);
    if (status == kOther)
        learned.status = entry.status;
    if (base == kOther)
        learned.baseStatus = entry.baseStatus;
    if (entry.notes != listedNotes) {
        if (entry.notes.isEmpty())
            flags |= kNotesCleared;
        else
            learned.notes = entry.notes, learned.notesSet = true;
    }
    learned.updateNotes = entry.updateNotes;
    learned.installedPath = entry.installedPath;
    learned.uninstallerPath = entry.uninstallerPath;
    flags |= (entry.installed ? kInstalled : 0) | (entry.updateAvailable ? kUpdateAvailable : 0) |
             quint16(status << kStatusShift) | quint16(base << kBaseShift);
    if (learned.Empty()) {
        learned_.remove(quint32(i));
    } else {
        flags |= kHasLearned;
        learned_.insert(quint32(i), std::move(learned));
    }
}

// For listed entries, the list fields of entry are not kept; only the learned members are,
// measured against the listed notes.
void EntrySequence::SetLearned(qsizetype i, const CatalogueEntry& entry)
{
    if (flags_[Index(i)] & kWhole) {
        Set(i, entry);
        return;
    }
    StoreLearned(i, entry, FieldText(i, kNotesField));
}

// A listed entry whose list fields still match stays listed, with its learned part stored.
// Otherwise it becomes whole, drops any Learned record and loses kTextLine. Once whole, an entry
// stays whole.
void EntrySequence::Set(qsizetype i, const CatalogueEntry& entry)
{
    quint16& flags = flags_[Index(i)];
    if (!(flags & kWhole)) {
        const CatalogueEntry listed = Listed(i);
        if (SameListFields(listed, entry)) {
            StoreLearned(i, entry, listed.notes);
            return;
        }
        learned_.remove(quint32(i));
    }
    flags = kWhole | (entry.installed ? kInstalled : 0) |
            (entry.updateAvailable ? kUpdateAvailable : 0);
    whole_.insert(quint32(i), entry);
}

// The entry is marked whole before Set, so Set never reads a line at the placeholder offset 0.
void EntrySequence::append(const CatalogueEntry& entry)
{
    starts_.push_back(0);
    flags_.push_back(0);
    flags_.back() = kWhole;
    Set(size() - 1, entry);
}

// Rebuilds both tables: the removed key goes and higher keys drop by one. Keys 2, 5 and 7 with 5
// removed become 2 and 6.
void EntrySequence::ShiftSideTablesAfter(qsizetype removed)
{
    auto shift = [removed](auto& table) {
        std::remove_reference_t<decltype(table)> shifted;
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (qsizetype(it.key()) != removed)
                shifted.insert(qsizetype(it.key()) > removed ? it.key() - 1 : it.key(), it.value());
        }
        table = std::move(shifted);
    };
    shift(learned_);
    shift(whole_);
}

void EntrySequence::removeAt(qsizetype i)
{
    starts_.erase(starts_.begin() + i);
    flags_.erase(flags_.begin() + i);
    ShiftSideTablesAfter(i);
}

// Only shrinks, from the end, and rebuilds the side tables for each entry removed.
void EntrySequence::resize(qsizetype n)
{
    while (size() > n)
        removeAt(size() - 1);
}

// The returned iterator keeps the same position, which now holds the next entry, or end.
EntrySequence::const_iterator EntrySequence::erase(const_iterator at)
{
    removeAt(at.Position());
    return const_iterator(this, at.Position());
}

EntrySequence::const_iterator EntrySequence::begin() const
{
    return const_iterator(this, 0);
}

EntrySequence::const_iterator EntrySequence::end() const
{
    return const_iterator(this, size());
}

EntrySequence::const_iterator EntrySequence::cbegin() const
{
    return begin();
}

EntrySequence::const_iterator EntrySequence::cend() const
{
    return end();
}

// Compares built entries, so a listed entry equals a whole one with the same members.
bool operator==(const EntrySequence& a, const EntrySequence& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i) != b.at(i))
            return false;
    }
    return true;
}
