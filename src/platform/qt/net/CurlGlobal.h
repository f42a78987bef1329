#pragma once

// What the libcurl clients share: libcurl itself, loaded at the first transfer,
// and the time a connection may take. Linked, libcurl and its TLS, SSH, LDAP and
// Kerberos libraries (some 25 shared libraries) would be mapped and relocated
// at every start of the program, which seldom sends or fetches anything.

#include <curl/curl.h>

namespace CurlGlobal {

constexpr long ConnectTimeoutSeconds = 20;

// The libcurl functions the clients call.
struct TCurl {
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_reset) easy_reset;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_free) free;
};

// libcurl, loaded and set up once; null where it cannot be loaded.
const TCurl* Library();

} // namespace CurlGlobal
