// Shows <count> plain top-level Qt Widgets windows: one is the bare window
// that start-up and memory are compared with, two hundred are the other
// windows the running-quibbit watch has to look through. Prints "windows
// shown" on stderr once every window has painted, then ends <ms> later, or
// stays until killed when <ms> is negative.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

int painted = 0;
int windowCount = 1;
int exitMs = 0;

class PlainWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (firstPaint_ && ++painted == windowCount) {
            std::fprintf(stderr, "windows shown\n");
            std::fflush(stderr);
            if (exitMs >= 0)
                QTimer::singleShot(exitMs, qApp, [] { QCoreApplication::exit(0); });
        }
        firstPaint_ = false;
    }

private:
    bool firstPaint_ = true;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    windowCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    exitMs = argc > 2 ? std::atoi(argv[2]) : 0;
    std::vector<std::unique_ptr<PlainWindow>> windows;
    for (int i = 0; i < windowCount; ++i) {
        windows.push_back(std::make_unique<PlainWindow>());
        windows.back()->setWindowTitle(QStringLiteral("Other window %1").arg(i));
        windows.back()->resize(320, 200);
        windows.back()->show();
    }
    return application.exec();
}
