#pragma once

#include "catalogue/CatalogueEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <initializer_list>
#include <iterator>
#include <vector>

// A game and site to look for, with their bytes as a list file would give
// them, made once per look so that comparing an entry allocates nothing.
class QuibbitKey {
public:
    QuibbitKey(const QString& game, const QString& site);

    const QString& Game() const { return game_; }
    const QString& Site() const { return site_; }
    // False when the texts have no list-file bytes (a lone surrogate): then
    // only entries compared as texts can match.
    bool HasBytes() const { return hasBytes_; }
    QByteArrayView GameBytes() const { return gameBytes_; }
    QByteArrayView SiteBytes() const { return siteBytes_; }

private:
    QString game_;
    QString site_;
    QByteArray gameBytes_;
    QByteArray siteBytes_;
    bool hasBytes_ = false;
};

// The entries of a catalogue or of the favourites, in file order.
//
// A sequence read from a list file keeps the file's bytes (shared, not
// copied) and a few bytes per entry: where its line starts and what the
// program has learned of it (installed, update, a status of the usual kinds).
// Texts are made when a field is read. Learned texts of other kinds, and
// entries added whole, are kept beside the bytes.
class EntrySequence {
public:
    class const_iterator;
    using value_type = CatalogueEntry;
    using size_type = qsizetype;

    EntrySequence() = default;
    EntrySequence(std::initializer_list<CatalogueEntry> entries);

    // The entries of a list file's bytes: one for each line with a field.
    static EntrySequence FromListText(const QByteArray& bytes);

    qsizetype size() const { return static_cast<qsizetype>(starts_.size()); }
    bool isEmpty() const { return starts_.empty(); }
    bool empty() const { return starts_.empty(); }

    // The whole entry, made from the bytes and what was learned of it.
    CatalogueEntry at(qsizetype i) const;
    CatalogueEntry operator[](qsizetype i) const { return at(i); }
    CatalogueEntry first() const { return at(0); }
    CatalogueEntry last() const { return at(size() - 1); }
    CatalogueEntry front() const { return first(); }
    CatalogueEntry back() const { return last(); }

    // Single fields, without making the rest of the entry.
    QString GameName(qsizetype i) const;
    QString Site(qsizetype i) const;
    QString Status(qsizetype i) const;
    bool Installed(qsizetype i) const { return (flags_[Index(i)] & kInstalled) != 0; }
    bool UpdateAvailable(qsizetype i) const { return (flags_[Index(i)] & kUpdateAvailable) != 0; }

    // Whether entry i is the quibbit of `key` (game and site equal exactly).
    bool IsQuibbit(qsizetype i, const QuibbitKey& key) const;
    // The first entry from `from` on that is the quibbit, or -1.
    qsizetype IndexOf(const QuibbitKey& key, qsizetype from = 0) const;

    // The list-file bytes of the entry's game name and site, when its line is
    // valid text (then they read as the fields do); false otherwise.
    bool NameAndSiteBytes(qsizetype i, QByteArrayView& game, QByteArrayView& site) const;

    // Replaces entry i.
    void Set(qsizetype i, const CatalogueEntry& entry);
    // Stores what the program learned of entry i (installed, update, status,
    // notes as shown, paths), taking its list fields as they are.
    void SetLearned(qsizetype i, const CatalogueEntry& entry);

    void append(const CatalogueEntry& entry);
    void push_back(const CatalogueEntry& entry) { append(entry); }
    void removeAt(qsizetype i);
    // Keeps the first `n` entries.
    void resize(qsizetype n);
    const_iterator erase(const_iterator at);
    void clear() { *this = EntrySequence(); }
    void reserve(qsizetype n);

    const_iterator begin() const;
    const_iterator end() const;
    const_iterator cbegin() const;
    const_iterator cend() const;

    friend bool operator==(const EntrySequence& a, const EntrySequence& b);

private:
    enum Flag : quint16 {
        kInstalled = 1 << 0,
        kUpdateAvailable = 1 << 1,
        kWhole = 1 << 2,        // kept whole in whole_
        kTextLine = 1 << 3,     // the line is valid text: its fields need no check
        kNotesCleared = 1 << 4, // the notes show empty
        kHasLearned = 1 << 5,   // learned_ holds texts for it
        kStatusShift = 8,       // 3 bits: StatusKind of the status
        kBaseShift = 11,        // 3 bits: StatusKind of the base status
    };
    // Statuses every scan gives share a few bits; any other text is learned.
    enum StatusKind : quint16 { kNone, kNew, kUpdate, kBadge, kRunning, kOther };
    static constexpr quint16 kKindMask = 7;

    struct Learned {
        QString status;     // kOther only
        QString baseStatus; // kOther only
        QString notes;      // when they differ from the list's and are not empty
        bool notesSet = false;
        QString updateNotes;
        QString installedPath;
        QString uninstallerPath;
        bool Empty() const;
    };

    static std::size_t Index(qsizetype i) { return static_cast<std::size_t>(i); }
    QByteArrayView Line(qsizetype i) const; // from its start to the end of bytes_
    QByteArrayView FieldBytes(qsizetype i, int field) const;
    QString FieldText(qsizetype i, int field) const;
    CatalogueEntry Listed(qsizetype i) const;
    static StatusKind KindOf(const QString& status);
    static const QString& KindText(StatusKind kind);
    QString StatusOf(qsizetype i, int shift, const QString Learned::*other) const;
    void StoreLearned(qsizetype i, const CatalogueEntry& entry, const QString& listedNotes);
    void ShiftSideTablesAfter(qsizetype removed);

    QByteArray bytes_;
    std::vector<quint32> starts_; // a line's start in bytes_
    std::vector<quint16> flags_;
    QHash<quint32, Learned> learned_;
    QHash<quint32, CatalogueEntry> whole_;
};

// Walks the entries by position; each step makes the entry it reads.
class EntrySequence::const_iterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = CatalogueEntry;
    using difference_type = qsizetype;
    using pointer = void;
    using reference = CatalogueEntry;

    const_iterator() = default;
    const_iterator(const EntrySequence* sequence, qsizetype at)
        : sequence_(sequence)
        , at_(at)
    {
    }
    CatalogueEntry operator*() const { return sequence_->at(at_); }
    const_iterator& operator++()
    {
        ++at_;
        return *this;
    }
    const_iterator operator++(int)
    {
        const_iterator before = *this;
        ++at_;
        return before;
    }
    qsizetype Position() const { return at_; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b)
    {
        return a.at_ - b.at_;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b)
    {
        return a.at_ == b.at_;
    }

private:
    const EntrySequence* sequence_ = nullptr;
    qsizetype at_ = 0;
};
