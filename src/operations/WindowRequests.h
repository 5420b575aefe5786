#pragma once

// Kept while the main window's code still uses the older names.
#include "operations/Workers.h"
#include "platform/WindowChannel.h"

namespace operations {

using WindowRequests = platform::WindowChannel;

} // namespace operations
