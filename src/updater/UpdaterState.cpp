/*
 * Holds the updater's process-wide settings and flags in one heap object reached through TheState.
 * Settings are copied in and out under the mutex, and the two flags are atomics. BeginCheck's
 * exchange lets only one caller claim the check until EndCheck clears it.
 */
#include "updater/UpdaterState.h"

#include <atomic>
#include <mutex>

namespace updater {
namespace {

// Never destroyed: a detached check may still read it while the process ends.
struct State {
    std::mutex mutex;
    Settings settings;
    std::atomic<bool> interactive{false};
    std::atomic<bool> checking{false};
};

State& TheState()
{
    static State* state = new State;
    return *state;
}

} // namespace

Settings CurrentSettings()
{
    std::lock_guard lock(TheState().mutex);
    return TheState().settings;
}

void StoreSettings(const Settings& settings)
{
    std::lock_guard lock(TheState().mutex);
    TheState().settings = settings;
}

bool Interactive()
{
    return TheState().interactive.load();
}

void SetInteractive(bool interactive)
{
    TheState().interactive.store(interactive);
}

bool BeginCheck()
{
    return !TheState().checking.exchange(true);
}

void EndCheck()
{
    TheState().checking.store(false);
}

} // namespace updater
