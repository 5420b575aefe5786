/*
 * Helpers tied to the thread of the Qt application object: a test for being on it, a window
 * channel opened on that object, and a pause that keeps its events running.
 */
#include "updater/WindowThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <thread>

namespace updater {

bool OnWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // False when there is no application object yet, so Pause then simply sleeps.
    return app && QThread::currentThread() == app->thread();
}

std::shared_ptr<platform::WindowChannel> OpenWindowChannel()
{
    return platform::WindowChannel::Create(QCoreApplication::instance());
}

void Pause(int ms)
{
    if (!OnWindowThread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace updater
