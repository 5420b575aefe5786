#pragma once

#include "platform/WindowChannel.h"

#include <memory>

namespace updater {

// True on the thread of the application's windows.
bool OnWindowThread();

// The way of one run to the thread of the application's windows; detached
// from the start when the process has no application object.
std::shared_ptr<platform::WindowChannel> OpenWindowChannel();

// Waits `ms` milliseconds; on the window thread its events keep running.
void Pause(int ms);

} // namespace updater
