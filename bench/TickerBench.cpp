// One step of the news strip, as its 150 ms scroll timer takes it, with the
// paint it causes: a short text that stands still, a long one that scrolls,
// and a schedule entry of a megabyte. The step runs on the window thread, so
// it must stay far below a frame.
#include "app/TickerStrip.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

ticker::TickerItem Item(QByteArray text)
{
    ticker::TickerItem item;
    item.start = {0, 0, 0, 1, 0, 100};
    item.end = {0, 0, 0, 1, 0, 200};
    item.duration = 1 << 30;
    item.key = "ZENDRELMAIN";
    item.text = std::move(text);
    return item;
}

void PaintStrip(benchmark::State& state, QByteArray text)
{
    ticker::StatusBarTicker settings;
    settings.Init(QString(), {"ZENDRELMAIN"});
    QWidget host;
    host.resize(400, 450);
    TickerStrip strip(&host, QRect(18, 410, 330, 21),
                      std::make_unique<ticker::TickerRun>(settings, QList{Item(std::move(text))}),
                      Qt::white, Qt::red);
    host.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        strip.OnScrollTimer();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(strip.Shown());
    }
}

void BM_TickerPaintShort(benchmark::State& state)
{
    PaintStrip(state, "Welcome to Zendrel!");
}
void BM_TickerPaintScrolling(benchmark::State& state)
{
    PaintStrip(state, QByteArray("Tip: double-click a quibbit to launch it, and keep the ones you "
                                 "like best under the Favorites tab. ")
                          .repeated(3));
}
void BM_TickerPaintMegabyte(benchmark::State& state)
{
    PaintStrip(state, QByteArray("News of the week. ").repeated(1 << 16));
}
BENCHMARK(BM_TickerPaintShort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickerPaintScrolling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickerPaintMegabyte)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The benchmark takes every step itself.
    qputenv("ZENDREL_PERIODS", "tickerscroll=1000000,tickersecond=1000000");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
