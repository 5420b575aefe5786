// A search keystroke in the real main window with 100,000 catalogue entries:
// the box's change, the filter, the refill of the model, the status sort and
// the repaint of the list.
#include "app/CZendrelDlg.h"
#include "ids/ControlIds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kEntries = 100000;

struct Window {
    QTemporaryDir home;
    std::unique_ptr<CZendrelDlg> dialog;
    QLineEdit* search = nullptr;

    Window()
    {
        // Set before the dialog is made, so it reads its settings and list from this temporary
        // folder.
        qputenv("ZENDREL_HOME", home.path().toLocal8Bit());
        qputenv("HOME", home.path().toLocal8Bit());
        // Loopback only: the start-up refresh finds no server and reads the
        // list from the program folder.
        qputenv("ZENDREL_SERVER", "http://127.0.0.1:9");
        qputenv("ZENDREL_STORE", "http://127.0.0.1:9");
        qputenv("ZENDREL_FTP", "127.0.0.1:9");
        QFile ini(home.filePath(QStringLiteral("Zendrel.ini")));
        ini.open(QIODevice::WriteOnly);
        // Turns off the start-up sound for the benchmark run.
        ini.write("[SOUND]\r\nPlaySoundOnStart:=0\r\n");
        ini.close();
        QFile list(home.filePath(QStringLiteral("gnames.txt")));
        list.open(QIODevice::WriteOnly);
        // 100,000 CRLF-terminated lines with the site cycling through i % 97, so i = 100 gives
        // "Site 3".
        for (int i = 0; i < kEntries; ++i)
            list.write(
                QStringLiteral(
                    "Game %1#Site %2#Game %1 Quibbit#Game%1.exe#Setup%1#0x0#1/1/2020#Notes.\r\n")
                    .arg(i)
                    .arg(i % 97)
                    .toUtf8());
        list.close();
        // Made only after the ini and list files exist, since OnInitDialog starts loading from
        // them.
        dialog = std::make_unique<CZendrelDlg>();
        dialog->OnInitDialog();
        dialog->show();
        QElapsedTimer waited;
        waited.start();
        // Waits up to a minute for the list to load; if loading takes longer, the benchmarks go on
        // with whatever has loaded.
        while (dialog->ListLoading() && waited.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        search = dialog->findChild<QLineEdit*>(QString::number(ControlId::kSearchBox));
        // The search box gets focus, as it has when a user types.
        search->setFocus();
        QApplication::processEvents();
    }
};

// Made on first use, destroyed before the application object.
std::unique_ptr<Window> theWindow;

// Made lazily by the first benchmark, after main has created the QApplication that widgets need.
Window& TheWindow()
{
    if (!theWindow)
        theWindow = std::make_unique<Window>();
    return *theWindow;
}

void Keystroke(benchmark::State& state, const QString& before, const QString& after)
{
    Window& window = TheWindow();
    // The starting text is set and its events processed before timing, so each timed step is only
    // the one change.
    window.search->setText(before);
    QApplication::processEvents();
    bool forth = true;
    for (auto _ : state) {
        // Alternates between the two texts, so each iteration is one keystroke forward or back;
        // repaint paints at once, so the paint falls inside the timing.
        window.search->setText(forth ? after : before);
        window.dialog->repaint();
        forth = !forth;
    }
    // Rows after the last step, which is either text depending on whether the iteration count was
    // odd or even.
    state.counters["rows"] = static_cast<double>(window.dialog->ListModel().rowCount());
}

void WindowKeystrokeNarrowing(benchmark::State& state)
{
    Keystroke(state, QStringLiteral("game 1"), QStringLiteral("game 12"));
}

void WindowKeystrokeFirstLetter(benchmark::State& state)
{
    // From an empty box to a single letter.
    Keystroke(state, QString(), QStringLiteral("g"));
}

void WindowKeystrokeNoMatch(benchmark::State& state)
{
    Keystroke(state, QStringLiteral("game 1"), QStringLiteral("game 1x"));
}

} // namespace

BENCHMARK(WindowKeystrokeNarrowing)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowKeystrokeFirstLetter)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowKeystrokeNoMatch)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Set before QApplication is created, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroys the window while the application object still exists, before main returns.
    theWindow.reset();
    return 0;
}
