#include "platform/FontWarmUp.h"

#include <fontconfig/fontconfig.h>
#include <system_error>

namespace platform {

FontWarmUp::FontWarmUp()
{
    try {
        // The configuration read here becomes the process's current one,
        // which every later user of the font library shares.
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread: the fonts are read on first use, as without this.
    }
}

FontWarmUp::~FontWarmUp()
{
    Wait();
}

void FontWarmUp::Wait()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace platform
