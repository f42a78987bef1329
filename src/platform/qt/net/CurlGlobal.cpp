#include "platform/qt/net/CurlGlobal.h"

#include <dlfcn.h>

namespace CurlGlobal {

namespace {

// The name of the library's ABI, which libcurl has kept since 7.16.
const char* const CurlSoname = "libcurl.so.4";

template <typename TFunction> bool Find(void* Handle, const char* Name, TFunction& Function)
{
    Function = reinterpret_cast<TFunction>(dlsym(Handle, Name));
    return Function != nullptr;
}

const TCurl* Load()
{
    // Never closed: the library's global state lives as long as the process.
    void* handle = dlopen(CurlSoname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) return nullptr;
    static TCurl curl;
    decltype(&::curl_global_init) globalInit = nullptr;
    const bool found = Find(handle, "curl_global_init", globalInit) && Find(handle, "curl_easy_init", curl.easy_init) &&
        Find(handle, "curl_easy_reset", curl.easy_reset) && Find(handle, "curl_easy_setopt", curl.easy_setopt) &&
        Find(handle, "curl_easy_perform", curl.easy_perform) && Find(handle, "curl_easy_cleanup", curl.easy_cleanup) &&
        Find(handle, "curl_easy_strerror", curl.easy_strerror) &&
        Find(handle, "curl_slist_append", curl.slist_append) &&
        Find(handle, "curl_slist_free_all", curl.slist_free_all) && Find(handle, "curl_url", curl.url) &&
        Find(handle, "curl_url_set", curl.url_set) && Find(handle, "curl_url_get", curl.url_get) &&
        Find(handle, "curl_url_cleanup", curl.url_cleanup) && Find(handle, "curl_free", curl.free);
    if (!found || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &curl;
}

} // namespace

const TCurl* Library()
{
    static const TCurl* curl = Load();
    return curl;
}

} // namespace CurlGlobal
