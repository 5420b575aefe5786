#pragma once

#include <functional>

namespace platform {

// Starts `work` on a thread of its own that nobody joins. The process keeps
// count, so it can end without waiting for workers still running. False
// when no thread could be had (the work then never runs).
bool StartWorker(std::function<void()> work);
// Tests: while set, every StartWorker fails as if the system had no thread.
void SetWorkerStartFailureForTesting(bool fail);
int RunningWorkers();

} // namespace platform
