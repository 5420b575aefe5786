#pragma once

#include <functional>

namespace updater {

// True on the thread of the application's windows.
bool OnWindowThread();

// Runs `work` on the window thread and returns when it is done: directly when
// already there, else as a blocking queued call. False, with nothing run,
// when the process has no application object.
bool RunOnWindowThread(const std::function<void()>& work);

// Queues `work` for the window thread without waiting.
void PostToWindowThread(std::function<void()> work);

// Waits `ms` milliseconds; on the window thread its events keep running.
void Pause(int ms);

} // namespace updater
