/*
 * Loads libcurl at run time into one table of function pointers and sets it up. Library keeps the
 * first outcome, table or null, so a failed load is not tried again.
 */
#include "platform/qt/net/CurlGlobal.h"

#include "platform/qt/LoadedLibrary.h"

namespace CurlGlobal {

namespace {

// The name of the library's ABI, which libcurl has kept since 7.16.
const char* const CurlSoname = "libcurl.so.4";

const TCurl* Load()
{
    const TLoadedLibrary handle(CurlSoname);
    if (!handle) return nullptr;
    static TCurl curl;
    decltype(&::curl_global_init) globalInit = nullptr;
    const bool found = handle.Find("curl_global_init", globalInit) && handle.Find("curl_easy_init", curl.easy_init) &&
        handle.Find("curl_easy_reset", curl.easy_reset) && handle.Find("curl_easy_setopt", curl.easy_setopt) &&
        handle.Find("curl_easy_perform", curl.easy_perform) && handle.Find("curl_easy_cleanup", curl.easy_cleanup) &&
        handle.Find("curl_easy_strerror", curl.easy_strerror) && handle.Find("curl_slist_append", curl.slist_append) &&
        handle.Find("curl_slist_free_all", curl.slist_free_all) && handle.Find("curl_url", curl.url) &&
        handle.Find("curl_url_set", curl.url_set) && handle.Find("curl_url_get", curl.url_get) &&
        handle.Find("curl_url_cleanup", curl.url_cleanup) && handle.Find("curl_free", curl.free);
    // All or nothing: callers use the table's pointers unchecked. The global set-up has to succeed
    // before any other libcurl call.
    if (!found || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &curl;
}

} // namespace

const TCurl* Library()
{
    // The static's initialisation runs once even when several threads ask together, which keeps
    // the global set-up from running twice.
    static const TCurl* curl = Load();
    return curl;
}

} // namespace CurlGlobal
