#pragma once

#include <QByteArray>
#include <chrono>
#include <curl/curl.h>

namespace platform {

// What every libcurl transfer of the program shares.

// libcurl's functions the program calls. libcurl brings some forty libraries
// (TLS, Kerberos, LDAP, SSH, ...) that a start does not need before its first
// transfer, so it is opened then, on the thread that makes it, and kept out
// of the program's own symbol scope.
struct CurlFunctions {
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
};

// libcurl opened, its functions found and its global set-up done, once per
// process; nullptr when any of that failed, which is said once on stderr.
const CurlFunctions* Curl();

// Opens libcurl on a worker of its own, so that the first transfer finds it
// open; false when no worker could start (the transfer then opens it).
bool OpenCurlAhead();

// The no-proxy list to give libcurl: the environment's, plus loopback, which
// never goes through a proxy whatever the environment says.
QByteArray LoopbackNoProxyList();

// Milliseconds on the monotonic clock since `since`.
long MsSince(std::chrono::steady_clock::time_point since);

} // namespace platform
