// The installed scan at catalogue scale beside the lookup it replaced, and a
// rescan of unchanged executables beside reading each of them again.
#include "catalogue/FileCrc32.h"
#include "catalogue/QuibbitLocation.h"
#include "refresh/InstalledScan.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kEntries = 100000;
constexpr int kInstalled = 20;

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Five search bases holding a few installed quibbits among unrelated
// folders, and a catalogue of 100,000 quibbits naming them.
struct Installation {
    // Declared first, so the root exists before the bases are filled from it and is destroyed
    // after them.
    QTemporaryDir root;
    refresh::SearchBases bases;
    EntrySequence catalogue;

    Installation()
    {
        // Base b is named "base<b>" in this order, and installs further down go to base n % 5.
        QString* ordered[] = {&bases.prevInstallDir, &bases.installDir, &bases.gamesFolder,
                              &bases.defaultInstallDir, &bases.systemProgramsFolder};
        for (int b = 0; b < 5; ++b) {
            *ordered[b] = root.filePath(QStringLiteral("base%1").arg(b));
            QDir().mkpath(*ordered[b]);
            // Fifty unrelated folders per base give the scans entries that never match any
            // quibbit.
            for (int k = 0; k < 50; ++k) // other programs' folders
                QDir().mkpath(*ordered[b] + QStringLiteral("/Other %1").arg(k));
        }
        catalogue.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            CatalogueEntry e;
            e.gameName = QStringLiteral("Game %1").arg(i);
            e.site = QStringLiteral("Site %1").arg(i % 7);
            e.title = e.gameName + QStringLiteral(" Quibbit - ") + e.site;
            e.exeName = QStringLiteral("Game%1Quibbit.exe").arg(i);
            e.checksum = QStringLiteral("0x00000000");
            e.releaseDate = QStringLiteral("5/20/2022");
            catalogue.push_back(e);
        }
        for (int n = 0; n < kInstalled; ++n) {
            // n = 0..19 picks entries 0, 5000, 10000 up to 95000, and entry n goes under base n %
            // 5, so each base holds four installed quibbits.
            const CatalogueEntry& e = catalogue[n * (kEntries / kInstalled)];
            const QString folder = *ordered[n % 5] + u'/' + e.title;
            QDir().mkpath(folder);
            // 1 KiB of a single letter, from 'a' for the first to 't' for the twentieth, so no two
            // executables have the same content.
            WriteFile(folder + u'/' + e.exeName, QByteArray(1024, char('a' + n)));
        }
    }
};

const Installation& TheInstallation()
{
    // Function-local static: built once, on first call, which RunScan's equality check makes
    // before any timing starts.
    static const Installation installation;
    return installation;
}

// The scan as it was: five path lookups per quibbit, no listings.
void FiveStatScan(EntrySequence& catalogue, EntrySequence& favorites,
                  const refresh::SearchBases& bases, refresh::NewestRelease& newest)
{
    // Each entry is looked up on its own against the ordered bases, with no directory listing
    // shared between entries.
    const QStringList ordered = bases.Ordered();
    for (CatalogueEntry& entry : catalogue) {
        const QString path = FindExecutable(ordered, entry.title, entry.exeName);
        const bool found = !path.isEmpty();
        if (found)
            refresh::ApplyInstalledCheck(entry, path);
        // The || puts DeriveStatusAndNotes first, so it runs for every entry whether found or not.
        // Either its result or a find sends the entry to favorites.
        if (refresh::DeriveStatusAndNotes(entry, newest, platform::DefaultClock()) || found)
            refresh::CopyToFavorites(entry, favorites);
    }
}

using ScanFunction = void (*)(EntrySequence&, EntrySequence&, const refresh::SearchBases&,
                              refresh::NewestRelease&);

EntrySequence ScanOnce(ScanFunction scan)
{
    const Installation& inst = TheInstallation();
    // Works on a copy, so the shared installation's catalogue stays as built for the next scan.
    EntrySequence catalogue = inst.catalogue;
    EntrySequence favorites;
    refresh::NewestRelease newest;
    scan(catalogue, favorites, inst.bases, newest);
    return catalogue;
}

void ListedScan(EntrySequence& catalogue, EntrySequence& favorites,
                const refresh::SearchBases& bases, refresh::NewestRelease& newest)
{
    refresh::ScanInstalled(catalogue, favorites, bases, newest, platform::DefaultClock());
}

void RunScan(benchmark::State& state, ScanFunction scan)
{
    // Both scans must agree before either is timed.
    static const bool same = ScanOnce(ListedScan) == ScanOnce(FiveStatScan);
    if (!same) {
        state.SkipWithError("the listed scan differs from the five-stat scan");
        return;
    }
    const Installation& inst = TheInstallation();
    int installed = 0;
    for (auto _ : state) {
        // The copy and the fresh outputs are made with timing paused, so only the scan itself is
        // measured.
        state.PauseTiming();
        EntrySequence catalogue = inst.catalogue;
        // A fresh copy, as a freshly read list is: not shared with the original.
        catalogue.detach();
        EntrySequence favorites;
        refresh::NewestRelease newest;
        state.ResumeTiming();
        scan(catalogue, favorites, inst.bases, newest);
        installed = static_cast<int>(
            std::count_if(catalogue.begin(), catalogue.end(), [](auto& e) { return e.installed; }));
    }
    // Reports the count from the last iteration only; every iteration scans the same input.
    state.counters["installed"] = installed;
}

void InstalledScan100k(benchmark::State& state)
{
    RunScan(state, ListedScan);
}
void InstalledScanFiveStat100k(benchmark::State& state)
{
    RunScan(state, FiveStatScan);
}

// Installed executables of a megabyte each, checked as every later scan
// checks them.
struct Executables {
    QTemporaryDir dir;
    QStringList paths;
    Executables()
    {
        QRandomGenerator gen(11);
        // 100 files of 1 MiB each, filled from a fixed seed; 1 MiB divides by four, so fillRange
        // covers every byte.
        for (int i = 0; i < 100; ++i) {
            QByteArray bytes(1024 * 1024, Qt::Uninitialized);
            gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            paths << dir.filePath(QStringLiteral("quibbit%1.exe").arg(i));
            WriteFile(paths.last(), bytes);
        }
    }
};

using CrcFunction = int (*)(const QString&, std::uint32_t&);

std::vector<std::uint32_t> CrcsOf(const QStringList& paths, CrcFunction crcOf)
{
    std::vector<std::uint32_t> crcs;
    for (const QString& path : paths) {
        std::uint32_t crc = 0;
        // The int that crcOf returns is not looked at; only the CRC values are compared and timed.
        crcOf(path, crc);
        crcs.push_back(crc);
    }
    return crcs;
}

void Rescan(benchmark::State& state, CrcFunction crcOf)
{
    static const Executables exes;
    // The first scan reads them all and fills the cache; later ones must
    // give exactly what reading gives.
    if (CrcsOf(exes.paths, CachedFileCrc32) != CrcsOf(exes.paths, FileCrc32)) {
        state.SkipWithError("cached CRCs differ from the files' CRCs");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CrcsOf(exes.paths, crcOf));
    // 100 × 1,048,576 = 104,857,600 bytes per iteration, reported the same way for both variants
    // so their throughputs compare directly.
    state.SetBytesProcessed(state.iterations() * exes.paths.size() * 1024 * 1024);
}

void RescanUnchangedCached(benchmark::State& state)
{
    Rescan(state, CachedFileCrc32);
}
void RescanUnchangedReading(benchmark::State& state)
{
    Rescan(state, FileCrc32);
}

} // namespace

BENCHMARK(InstalledScan100k)->Unit(benchmark::kMillisecond);
BENCHMARK(InstalledScanFiveStat100k)->Unit(benchmark::kMillisecond);
BENCHMARK(RescanUnchangedCached)->Unit(benchmark::kMillisecond);
BENCHMARK(RescanUnchangedReading)->Unit(benchmark::kMillisecond);
