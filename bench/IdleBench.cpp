// The main window left alone for ten seconds on the X server of $DISPLAY:
// the news strip scrolling the schedule from $ZENDREL_SERVER, twenty
// launched quibbits watched, and whatever other windows the caller opened.
// Prints the process's CPU time over that span as a share of one core.
// With the argument "tray" the window is first minimised with "Minimize to
// tray" on, so it waits hidden behind its tray icon (a tray host must run on
// the display).
#include "app/CZendrelDlg.h"
#include "ids/ControlIds.h"
#include "mainlist/MainList.h"
#include "operations/QuibbitWindowTables.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kWatched = 20;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Serves events for `ms` while sleeping in between, as the program's own
// loop does. (processEvents with a time limit never waits: it would spin.)
void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Installs the first twenty quibbits as files and shows a window for each
// as the quibbit would title it, then launches each through the main window
// with a starter that starts nothing: the watch finds those windows and keeps
// watching.
int WatchTwenty(CZendrelDlg& dialog, const QString& installDir,
                std::vector<std::unique_ptr<QWidget>>& quibbitWindows)
{
    const EntrySequence catalogue = dialog.Catalogue();
    for (int i = 0; i < kWatched && i < static_cast<int>(catalogue.size()); ++i) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(operations::WatchKeyFor(catalogue[i].title) + QStringLiteral(" - ") +
                               catalogue[i].site);
        window->resize(200, 120);
        window->show();
        quibbitWindows.push_back(std::move(window));
    }
    for (int i = 0; i < kWatched && i < static_cast<int>(catalogue.size()); ++i)
        WriteFile(installDir + u'/' + catalogue[i].title + u'/' + catalogue[i].exeName, "quibbit");
    dialog.RescanInstalled();
    // Installed quibbits are listed, and launched, on the "Installed" tab.
    dialog.OnTabButton(kTabInstalled);
    auto* list = dialog.findChild<QTableView*>(QString::number(ControlId::kList));
    for (int i = 0; i < kWatched && i < static_cast<int>(catalogue.size()); ++i) {
        list->selectRow(dialog.ListModel().FindRow(catalogue[i].gameName, catalogue[i].site));
        QApplication::processEvents();
        dialog.OnCommand(CommandId::kLaunchCommand);
        RunEventsFor(100);
    }
    return static_cast<int>(dialog.RunWatches().Groups().size());
}

// Waits, serving events, until `done` holds or `ms` have passed.
bool RunEventsUntil(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        RunEventsFor(20);
    return done();
}

// Minimises the window as the user does; with "Minimize to tray" on it then
// hides behind its icon.
bool HideInTray(CZendrelDlg& dialog)
{
    if (!RunEventsUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000)) {
        std::fprintf(stderr, "no tray host on this display\n");
        return false;
    }
    dialog.showMinimized();
    if (!RunEventsUntil([&] { return !dialog.isVisible(); }, 5000)) {
        std::fprintf(stderr, "the window did not hide in the tray\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const bool inTray = argc > 1 && std::strcmp(argv[1], "tray") == 0;
    QTemporaryDir home;
    const QString installDir = home.filePath(QStringLiteral("Quibbits"));
    qputenv("ZENDREL_HOME", home.path().toLocal8Bit());
    WriteFile(home.filePath(QStringLiteral("Zendrel.ini")),
              "[GENERAL]\r\nInstallDir:=" + installDir.toUtf8() + "\r\nMinimizeToTray:=" +
                  QByteArray(inTray ? "1" : "0") + "\r\n[SOUND]\r\nPlaySoundOnStart:=0\r\n");
    // Launches start nothing: the bench's own windows stand for the quibbits.
    WindowServices services;
    services.quibbitStarter = [](const platform::StartRequest&) { return platform::StartResult{}; };
    CZendrelDlg dialog(services);
    dialog.OnInitDialog();
    dialog.show();
    QElapsedTimer waited;
    waited.start();
    while (dialog.ListLoading() && waited.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::vector<std::unique_ptr<QWidget>> quibbitWindows;
    const int watched = WatchTwenty(dialog, installDir, quibbitWindows);
    RunEventsFor(2000); // let the launches' workers end
    if (inTray && !HideInTray(dialog))
        return 2;
    const double before = CpuSeconds();
    QElapsedTimer span;
    span.start();
    RunEventsFor(10000);
    const double used = CpuSeconds() - before;
    const double percent = 100.0 * used / (double(span.nsecsElapsed()) / 1e9);
    // Watched and also found: shown "Running" at the end of the span.
    const auto running =
        std::count_if(dialog.Catalogue().begin(), dialog.Catalogue().end(),
                      [](const CatalogueEntry& entry) { return entry.status == u"Running"; });
    std::printf("{\"cpu_percent\": %.4f, \"watched\": %d, \"running\": %lld, \"entries\": %lld, "
                "\"hidden\": %s}\n",
                percent, watched, static_cast<long long>(running),
                static_cast<long long>(dialog.Catalogue().size()),
                dialog.isVisible() ? "false" : "true");
    return watched == kWatched ? 0 : 1;
}
