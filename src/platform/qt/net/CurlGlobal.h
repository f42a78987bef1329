#pragma once

// What the libcurl clients share: the one-time global set-up and the time a
// connection may take.

#include <curl/curl.h>

#include <mutex>

namespace CurlGlobal {

constexpr long ConnectTimeoutSeconds = 20;

inline void Initialize()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace CurlGlobal
