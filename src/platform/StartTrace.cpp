#include "platform/StartTrace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace platform {

void TracePhase(const char* name)
{
    static const bool enabled = std::getenv("ZENDREL_START_TRACE") != nullptr;
    if (!enabled)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // One call per line, so lines of two threads never interleave.
    std::fprintf(stderr, "zendrel: phase %s %lld.%06ld\n", name, static_cast<long long>(now.tv_sec),
                 now.tv_nsec / 1000);
    std::fflush(stderr);
}

} // namespace platform
