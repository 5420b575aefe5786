#include "platform/CurlSetup.h"

#include "platform/Workers.h"

#include <cstdio>
#include <dlfcn.h>
#include <mutex>

namespace platform {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZENDREL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZENDREL_SANITIZED 1
#endif
#endif

#ifdef ZENDREL_SANITIZED
// The sanitizers' allocator must stay in front of every library's.
constexpr int kOwnSymbolsFirst = 0;
#else
// libcurl's libraries find the symbols they use among themselves first,
// instead of walking the window libraries' forty objects for each: half the
// time of the open. Nothing of ours replaces a symbol of theirs.
constexpr int kOwnSymbolsFirst = RTLD_DEEPBIND;
#endif

template <typename Function> bool Find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool FindAll(void* library, CurlFunctions& f)
{
    return Find(library, "curl_easy_init", f.easy_init) &&
           Find(library, "curl_easy_setopt", f.easy_setopt) &&
           Find(library, "curl_easy_getinfo", f.easy_getinfo) &&
           Find(library, "curl_easy_cleanup", f.easy_cleanup) &&
           Find(library, "curl_slist_append", f.slist_append) &&
           Find(library, "curl_slist_free_all", f.slist_free_all) &&
           Find(library, "curl_multi_init", f.multi_init) &&
           Find(library, "curl_multi_add_handle", f.multi_add_handle) &&
           Find(library, "curl_multi_perform", f.multi_perform) &&
           Find(library, "curl_multi_info_read", f.multi_info_read) &&
           Find(library, "curl_multi_poll", f.multi_poll) &&
           Find(library, "curl_multi_remove_handle", f.multi_remove_handle) &&
           Find(library, "curl_multi_cleanup", f.multi_cleanup);
}

// Why libcurl cannot be used, or empty when it can.
QByteArray OpenCurl(CurlFunctions& functions)
{
    // Never closed: transfers may run on any thread until the process ends.
    void* library = dlopen(ZENDREL_CURL_SONAME, RTLD_LAZY | RTLD_LOCAL | kOwnSymbolsFirst);
    if (library == nullptr)
        return QByteArray("cannot load ") + dlerror();
    decltype(&curl_global_init) globalInit = nullptr;
    if (!Find(library, "curl_global_init", globalInit) || !FindAll(library, functions))
        return QByteArrayLiteral(ZENDREL_CURL_SONAME " lacks a function the downloads use");
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return QByteArrayLiteral(ZENDREL_CURL_SONAME " could not set itself up");
    return QByteArray();
}

} // namespace

const CurlFunctions* Curl()
{
    static std::once_flag once;
    static CurlFunctions functions;
    static bool usable = false;
    std::call_once(once, [] {
        const QByteArray problem = OpenCurl(functions);
        usable = problem.isEmpty();
        if (!usable)
            std::fprintf(stderr, "zendrel: no downloads: %s\n", problem.constData());
    });
    return usable ? &functions : nullptr;
}

bool OpenCurlAhead()
{
    return StartWorker([] { Curl(); });
}

QByteArray LoopbackNoProxyList()
{
    QByteArray list = qgetenv("no_proxy");
    if (list.isEmpty())
        list = qgetenv("NO_PROXY");
    if (list == "*")
        return list;
    if (!list.isEmpty())
        list += ',';
    return list + "localhost,127.0.0.1,::1";
}

long MsSince(std::chrono::steady_clock::time_point since)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - since)
                                 .count());
}

} // namespace platform
