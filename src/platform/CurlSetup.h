#pragma once

#include <QByteArray>
#include <chrono>

namespace platform {

// What every libcurl transfer of the program shares.

// libcurl's global set-up, done once per process; false when it failed.
bool CurlGlobalInit();

// The no-proxy list to give libcurl: the environment's, plus loopback, which
// never goes through a proxy whatever the environment says.
QByteArray LoopbackNoProxyList();

// Milliseconds on the monotonic clock since `since`.
long MsSince(std::chrono::steady_clock::time_point since);

} // namespace platform
