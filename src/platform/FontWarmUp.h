#pragma once

#include <thread>

namespace platform {

// Reads the system's font configuration (its files and font caches) on a
// thread of its own, so that work overlaps the connection to the display
// instead of delaying the first text. Wait() before the first text is
// measured or drawn, so the configuration is read once; the destructor
// waits too.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;
    void Wait();

private:
    std::thread thread_;
};

} // namespace platform
