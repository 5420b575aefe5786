// One search keystroke on the main list at catalogue scale: filter, refill and
// the status sort that follows every refill.
#include "mainlist/MainList.h"
#include "mainlist/MainListModel.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntries = 100000;

const EntrySequence& Catalogue()
{
    // Built once on first use, outside any timed loop, and shared by every benchmark in this file.
    static const EntrySequence catalogue = [] {
        // Eight slots with four left empty: half the entries have no status and the rest split
        // among three, so the status sort gets mixed input.
        const QString statuses[] = {QString(), QString(),
                                    QString(), QStringLiteral("New"),
                                    QString(), QStringLiteral("Update"),
                                    QString(), QStringLiteral("Badge")};
        EntrySequence entries;
        entries.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            CatalogueEntry e;
            // 7919 shares no factor with 100,000, so each name appears once but out of order: i =
            // 1 gives "Game 7919 Deluxe" and i = 2 gives "Game 15838 Deluxe".
            e.gameName = QStringLiteral("Game %1 Deluxe").arg((i * 7919) % kEntries);
            e.site = QStringLiteral("Site %1").arg(i % 7);
            e.title = e.gameName + QStringLiteral(" Quibbit - ") + e.site;
            e.status = statuses[i % 8];
            // Every tenth entry is marked installed.
            e.installed = i % 10 == 0;
            entries.push_back(e);
        }
        return entries;
    }();
    return catalogue;
}

// One keystroke: the text now in the box, then everything FillList does with it.
void Keystroke(benchmark::State& state, const QString& searchText)
{
    const EntrySequence& catalogue = Catalogue();
    // Empty favorites, so only the catalogue feeds the tab.
    const EntrySequence favorites;
    MainListModel model;
    int shown = 0;
    for (auto _ : state) {
        const std::optional<TabEntries> refill =
            EntriesForTab(kTabGetMore, catalogue, favorites, searchText);
        // The model refill is timed together with the filter, as each keystroke does both.
        model.Fill(*refill->source, refill->entries);
        shown = model.rowCount();
        benchmark::DoNotOptimize(shown);
    }
    // Taken from the last iteration; every iteration filters the same text, so the row count does
    // not change between them.
    state.counters["rows"] = shown;
}

void KeystrokeNarrowing(benchmark::State& state)
{
    Keystroke(state, QStringLiteral("me 12"));
}

void KeystrokeFirstLetter(benchmark::State& state)
{
    Keystroke(state, QStringLiteral("g"));
}

void KeystrokeNoMatch(benchmark::State& state)
{
    Keystroke(state, QStringLiteral("chess"));
}

void PlaceholderRefill(benchmark::State& state)
{
    Keystroke(state, SearchPlaceholder());
}

void HeaderClickByName(benchmark::State& state)
{
    MainListModel model;
    const EntrySequence favorites;
    const std::optional<TabEntries> refill =
        EntriesForTab(kTabGetMore, Catalogue(), favorites, QString());
    // Filled once, untimed. Each timed click then acts on the order the previous click left.
    model.Fill(*refill->source, refill->entries);
    for (auto _ : state)
        model.OnHeaderClick(kGameColumn);
    state.counters["rows"] = model.rowCount();
}

} // namespace

BENCHMARK(KeystrokeNarrowing)->Unit(benchmark::kMillisecond);
BENCHMARK(KeystrokeFirstLetter)->Unit(benchmark::kMillisecond);
BENCHMARK(KeystrokeNoMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(PlaceholderRefill)->Unit(benchmark::kMillisecond);
BENCHMARK(HeaderClickByName)->Unit(benchmark::kMillisecond);
