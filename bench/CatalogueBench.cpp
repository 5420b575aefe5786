// Checksum throughput beside its baselines, and list reading at catalogue scale.
#include "catalogue/FileCrc32.h"
#include "catalogue/ListFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

// 256 MiB is a multiple of four, so the fillRange call below covers every byte; all three checksum
// benchmarks report throughput against this size.
constexpr qsizetype kCrcBytes = 256 * 1024 * 1024;

const QByteArray& RandomBytes()
{
    // Built once, on first call, and kept for the life of the process. The fixed seed gives the
    // same bytes on every run, so each checksum benchmark hashes identical input.
    static const QByteArray bytes = [] {
        QByteArray b(kCrcBytes, Qt::Uninitialized);
        QRandomGenerator gen(7);
        gen.fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / 4);
        return b;
    }();
    return bytes;
}

// Members are initialised in declaration order, so dir exists before path is taken from it; the
// file is removed along with the directory when the object is destroyed.
struct TempFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("data"));
    explicit TempFile(const QByteArray& bytes)
    {
        QFile f(path);
        // A short write is fatal as well as a failed open, because a truncated file would be
        // hashed with fewer bytes than SetBytesProcessed reports.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the benchmark file");
    }
};

void ByteTableLoop(benchmark::State& state)
{
    std::uint32_t table[256];
    // Each of the 256 entries is its index shifted through eight single-bit steps ahead of time,
    // so the timed loop needs one lookup per byte instead of eight steps.
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    const QByteArray& bytes = RandomBytes();
    for (auto _ : state) {
        std::uint32_t value = 0xFFFFFFFFu;
        for (char b : bytes)
            value = (value >> 8) ^ table[(value ^ static_cast<unsigned char>(b)) & 0xFF];
        // The result is otherwise unused; DoNotOptimize keeps the compiler from dropping the whole
        // loop.
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void ZlibCrc32Buffer(benchmark::State& state)
{
    const QByteArray& bytes = RandomBytes();
    for (auto _ : state) {
        // The whole buffer goes in one call; 256 MiB is below 2^32, so the cast to uInt keeps the
        // full size.
        uLong value = crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()),
                            static_cast<uInt>(bytes.size()));
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void FileCrc32CachedFile(benchmark::State& state)
{
    const TempFile file(RandomBytes());
    std::uint32_t crc = 0;
    FileCrc32(file.path, crc); // warm the page cache
    for (auto _ : state) {
        FileCrc32(file.path, crc);
        benchmark::DoNotOptimize(crc);
    }
    // Uses kCrcBytes rather than the file's size; the two match because the file was written from
    // RandomBytes().
    state.SetBytesProcessed(state.iterations() * kCrcBytes);
}

QByteArray GeneratedList(int entries)
{
    QByteArray text;
    for (int i = 0; i < entries; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Each entry is one line of '#'-separated fields ending in CRLF. The site number cycles
        // through 0 to 6, so for i = 9 the site is "Site 2".
        text += "Game " + n + "#Site " + QByteArray::number(i % 7) + "#Game " + n +
                " Quibbit - Site#Game" + n + "Quibbit.exe#game" + n + "setup#0x" +
                QByteArray::number(i * 2654435761u, 16).rightJustified(8, '0') +
                "#5/20/2022#GEN:A quibbit for game " + n + "|with two lines:UPDATE:fixes:\r\n";
    }
    return text;
}

void LoadListFile100k(benchmark::State& state)
{
    const TempFile file(GeneratedList(100000));
    EntrySequence entries;
    for (auto _ : state) {
        LoadListFile(file.path, entries);
        benchmark::DoNotOptimize(entries.size());
    }
    // Items are list entries, so the report reads as entries per second at 100,000 per load.
    state.SetItemsProcessed(state.iterations() * 100000);
}

} // namespace

BENCHMARK(ByteTableLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibCrc32Buffer)->Unit(benchmark::kMillisecond);
BENCHMARK(FileCrc32CachedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadListFile100k)->Unit(benchmark::kMillisecond);
