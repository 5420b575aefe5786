#pragma once

namespace platform {

// With ZENDREL_START_TRACE set, prints "zendrel: phase <name> <seconds>" on
// stderr, the seconds read from the monotonic clock, so a measuring script
// started on the same clock sees where the time of a start goes. Nothing
// otherwise. Any thread; `name` is one word.
void TracePhase(const char* name);

} // namespace platform
