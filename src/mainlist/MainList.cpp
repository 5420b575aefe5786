/*
 * Decides which entries the main list shows and in what order. A SearchFilter is built once from
 * the search box text and tested against each entry of the sequence a tab draws from.
 * EntriesForTab collects the passing positions, RowsForTab turns them into row texts, and the
 * Compare and Sort functions order rows by one column under one shared direction flag. Case
 * folding touches only A to Z, so the same rule works over text or over the list file's UTF-8
 * bytes.
 */
#include "mainlist/MainList.h"

#include <algorithm>

namespace {

// Only ASCII capitals fold: 'Q' becomes 'q', while 'Ä' and every other code unit stay as they are.
char16_t FoldAtoZ(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// `needle` is non-empty and already folded. Over text, or over list-file
// bytes: in valid UTF-8 the letters A to Z are single bytes, so folding them
// byte by byte finds what folding the text would.
template <typename Char>
bool ContainsFolded(const Char* h, qsizetype size, const Char* p, qsizetype n)
{
    // Only the haystack is folded; both sides go through the same cast, so bytes of 0x80 and above
    // compare unchanged and never land in A to Z.
    const auto folded = [](Char c) { return FoldAtoZ(static_cast<char16_t>(c)); };
    // When the needle is longer than the haystack, size - n is negative, the loop never runs, and
    // the result is false.
    for (qsizetype i = 0; i <= size - n; ++i) {
        if (folded(h[i]) != static_cast<char16_t>(p[0]))
            continue;
        qsizetype k = 1;
        while (k < n && folded(h[i + k]) == static_cast<char16_t>(p[k]))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

bool ContainsFolded(QStringView haystack, QStringView needle)
{
    return ContainsFolded(haystack.utf16(), haystack.size(), needle.utf16(), needle.size());
}

bool ContainsFolded(QByteArrayView haystack, QByteArrayView needle)
{
    return ContainsFolded(haystack.data(), haystack.size(), needle.data(), needle.size());
}

} // namespace

QString SearchPlaceholder()
{
    return QStringLiteral("Search          ");
}

bool StartsWithPlaceholder(QStringView searchText)
{
    return searchText.startsWith(u"Search          ");
}

bool IsNoSearch(QStringView searchText)
{
    return searchText.isEmpty() || StartsWithPlaceholder(searchText);
}

QString LowerAtoZ(QString text)
{
    for (QChar& c : text)
        c = QChar(FoldAtoZ(c.unicode()));
    return text;
}

const QString& ListRow::Text(int column) const
{
    static const QString none;
    switch (column) {
    case kGameColumn:
        return game;
    case kSiteColumn:
        return site;
    case kStatusColumn:
        return status;
    default:
        return none;
    }
}

ListRow RowOf(const CatalogueEntry& entry)
{
    return ListRow{entry.gameName, entry.site, entry.status};
}

// Members initialise in declaration order, which none_ relies on to read any_. "" or "Search
// x" passes everything, "a|b" passes nothing, and "Chess" becomes the needle "chess".
SearchFilter::SearchFilter(const QString& searchText)
    : any_(IsNoSearch(searchText))
    , none_(!any_ && searchText.contains(u'|'))
    , needle_(any_ || none_ ? QString() : LowerAtoZ(searchText))
{
    // The needle is wrapped as a game name with an empty site only to get its list-file bytes;
    // without them hasBytes_ stays false and each test uses the texts.
    const QuibbitKey key(needle_, QString());
    hasBytes_ = key.HasBytes();
    needleBytes_ = key.GameBytes().toByteArray();
}

bool SearchFilter::Passes(const EntrySequence& entries, qsizetype i) const
{
    if (any_ || none_)
        return any_;
    QByteArrayView game;
    QByteArrayView site;
    // When the needle or this entry lacks list-file bytes, the entry is tested on its decoded game
    // and site texts instead.
    if (!hasBytes_ || !entries.NameAndSiteBytes(i, game, site))
        return Passes(entries.GameName(i), entries.Site(i));
    return (ContainsFolded(game, needleBytes_) || ContainsFolded(site, needleBytes_));
}

bool SearchFilter::Passes(QStringView game, QStringView site) const
{
    if (any_)
        return true;
    if (none_)
        return false;
    // The needle holds no '|', so a match in "game|site" lies wholly in one of them.
    return ContainsFolded(game, needle_) || ContainsFolded(site, needle_);
}

bool PassesSearch(const CatalogueEntry& entry, const QString& searchText)
{
    return SearchFilter(searchText).Passes(entry);
}

bool ShowsOnTab(int tab, bool installed)
{
    switch (tab) {
    case kTabGetMore:
        return !installed;
    case kTabInstalled:
        return installed;
    case kTabFavorites:
        return true;
    default:
        return false;
    }
}

std::optional<TabEntries> EntriesForTab(int tab, const EntrySequence& catalogue,
                                        const EntrySequence& favorites, const QString& searchText)
{
    if (tab < kTabGetMore || tab > kTabFavorites)
        return std::nullopt;
    TabEntries shown;
    shown.source = tab == kTabFavorites ? &favorites : &catalogue;
    const SearchFilter filter(searchText);
    const int count = static_cast<int>(shown.source->size());
    shown.entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // On Favorites ShowsOnTab is always true, so only the search narrows that tab; the other
        // two split the catalogue by its installed flag.
        if (ShowsOnTab(tab, shown.source->Installed(i)) && filter.Passes(*shown.source, i))
            shown.entries.push_back(i);
    }
    return shown;
}

std::optional<ListRows> RowsForTab(int tab, const EntrySequence& catalogue,
                                   const EntrySequence& favorites, const QString& searchText)
{
    const std::optional<TabEntries> shown = EntriesForTab(tab, catalogue, favorites, searchText);
    if (!shown)
        return std::nullopt;
    ListRows rows;
    rows.reserve(shown->entries.size());
    for (int i : shown->entries)
        rows.push_back(RowOf(shown->source->at(i)));
    return rows;
}

bool OffersFindMyQuibbits(bool listEmpty, bool listLoading, QStringView searchText)
{
    // StartsWithPlaceholder rather than IsNoSearch: an empty search box does not offer the button,
    // only one showing the placeholder.
    return listEmpty && !listLoading && StartsWithPlaceholder(searchText);
}

bool OffersUpdateAll(bool listEmpty, bool rowSelected, const EntrySequence& catalogue)
{
    if (listEmpty || rowSelected)
        return false;
    // Stops at the first entry with an update; only when none has one is the whole catalogue
    // walked.
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        if (catalogue.UpdateAvailable(i))
            return true;
    }
    return false;
}

int CompareTexts(QStringView a, QStringView b)
{
    // Only the first 255 code units count: two 300-unit texts that first differ at unit 280
    // compare as 0.
    const qsizetype na = std::min(a.size(), kSortTextLimit);
    const qsizetype nb = std::min(b.size(), kSortTextLimit);
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    if (pa == pb && na == nb)
        return 0;
    const qsizetype n = std::min(na, nb);
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    }
    // With a common prefix the shorter text is smaller, so "Go" sorts before "Golf".
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

int CompareByName(const ListRow& a, const ListRow& b, bool sortAscending)
{
    const int c = CompareTexts(a.game, b.game);
    return sortAscending ? c : -c;
}

int CompareBySite(const ListRow& a, const ListRow& b, bool sortAscending)
{
    const int c = CompareTexts(a.site, b.site);
    return sortAscending ? c : -c;
}

int CompareByStatus(const ListRow& a, const ListRow& b, bool sortAscending)
{
    // Reversing the text order puts the empty status, the shortest text, after all others. For
    // "Update", "Running", "" this gives "Update", "Running", ""; the descending flag gives
    // "Running", "Update", "".
    if (sortAscending)
        return -CompareTexts(a.status, b.status);
    const bool emptyA = a.status.isEmpty();
    const bool emptyB = b.status.isEmpty();
    if (emptyA || emptyB)
        return emptyA == emptyB ? 0 : (emptyA ? 1 : -1);
    return CompareTexts(a.status, b.status);
}

int CompareByColumn(int column, const ListRow& a, const ListRow& b, bool sortAscending)
{
    switch (column) {
    case kGameColumn:
        return CompareByName(a, b, sortAscending);
    case kSiteColumn:
        return CompareBySite(a, b, sortAscending);
    case kStatusColumn:
        return CompareByStatus(a, b, sortAscending);
    default:
        return 0;
    }
}

void SortOrder(std::vector<int>& order, const ListRows& rows, int column, bool sortAscending)
{
    SortOrderBy(order, column, sortAscending, [&rows](int row, int col) -> const QString& {
        return rows[static_cast<std::size_t>(row)].Text(col);
    });
}
