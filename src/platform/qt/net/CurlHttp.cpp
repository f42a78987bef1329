/*
 * Fetches URLs with libcurl's easy interface. A client keeps one handle across its requests, so
 * libcurl can reuse an open connection, and sets every option anew for each. Perform shares a
 * record on its stack with the write and progress callbacks, which enforce the size limit and ask
 * whether to stop. AllowedProtocols decides by the URL whether plain http is permitted. Without
 * libcurl, requests return false.
 */
#include "platform/Http.h"

#include "platform/qt/net/CurlGlobal.h"

#include <curl/curl.h>

namespace {

using CurlGlobal::ConnectTimeoutSeconds;
constexpr long RequestTimeoutSeconds = 120;

class TCurlClient : public THttpClient {
public:
    TCurlClient(std::function<bool()> Cancelled, size_t MaxBytes)
        : FCancelled(std::move(Cancelled)),
          FMaxBytes(MaxBytes)
    {
    }
    ~TCurlClient() override { Disconnect(); }

    void SetProxy(const std::string& Host, int Port) override
    {
        FProxyHost = Host;
        // A negative port leaves the earlier one in force.
        if (Port >= 0) FProxyPort = Port;
    }
    bool Head(const std::string& Url) override
    {
        std::string body;
        return Perform(Url, true, body);
    }
    bool Get(const std::string& Url, std::string& Body) override
    {
        Body.clear();
        return Perform(Url, false, Body);
    }
    void Disconnect() override
    {
        if (FCurl) FLib->easy_cleanup(FCurl);
        FCurl = nullptr;
    }

private:
    struct TTransfer {
        std::string* Body;
        size_t MaxBytes;
        bool TooLong = false;
        const std::function<bool()>* Cancelled;
    };

    // Any return other than the number of bytes offered makes libcurl end the transfer. With a
    // limit of 1000 and 900 bytes held, a block of 100 still fits, while one of 200 sets TooLong
    // and returns 0.
    static size_t Write(char* Data, size_t Size, size_t Count, void* User)
    {
        auto* transfer = static_cast<TTransfer*>(User);
        const size_t bytes = Size * Count;
        if (transfer->Body->size() + bytes > transfer->MaxBytes) {
            transfer->TooLong = true;
            return 0; // stops the transfer
        }
        transfer->Body->append(Data, bytes);
        return bytes;
    }
    // libcurl calls this regularly, also while no data comes, so a stalled request can be
    // cancelled. Nonzero aborts the transfer; an empty function means no cancelling.
    static int Progress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        const auto* transfer = static_cast<TTransfer*>(User);
        return *transfer->Cancelled && (*transfer->Cancelled)() ? 1 : 0;
    }

    bool Perform(const std::string& Url, bool HeadOnly, std::string& Body)
    {
        if (FCancelled && FCancelled()) return false;
        if (!FLib) return false;
        if (!FCurl) FCurl = FLib->easy_init();
        if (!FCurl) return false;
        CURL* c = FCurl;
        // Drops the options of the last request, among them pointers to its ended stack record,
        // but keeps open connections.
        FLib->easy_reset(c);
        TTransfer transfer{&Body, FMaxBytes, false, &FCancelled};
        const std::string protocols = Http::AllowedProtocols(Url);
        FLib->easy_setopt(c, CURLOPT_URL, Url.c_str());
        FLib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols.c_str());
        FLib->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        FLib->easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
        // Redirects may lead only to https, even when the first URL was a permitted http one.
        FLib->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        // A status of 400 or above counts as a failure instead of delivering the error page as the
        // body.
        FLib->easy_setopt(c, CURLOPT_FAILONERROR, 1L);
        FLib->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        FLib->easy_setopt(c, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
        FLib->easy_setopt(c, CURLOPT_TIMEOUT, RequestTimeoutSeconds);
        FLib->easy_setopt(c, CURLOPT_NOBODY, HeadOnly ? 1L : 0L);
        // Refuses a file whose announced size is over the limit before its body is read; Write
        // covers sizes that are not announced.
        FLib->easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(FMaxBytes));
        FLib->easy_setopt(c, CURLOPT_WRITEFUNCTION, &Write);
        FLib->easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
        FLib->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
        FLib->easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
        // libcurl leaves Progress uncalled unless this is set to 0.
        FLib->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        if (!FProxyHost.empty()) {
            FLib->easy_setopt(c, CURLOPT_PROXY, FProxyHost.c_str());
            if (FProxyPort > 0) FLib->easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(FProxyPort));
        }
        const CURLcode result = FLib->easy_perform(c);
        if (result != CURLE_OK || transfer.TooLong) {
            // A body cut off midway is not handed to the caller.
            Body.clear();
            return false;
        }
        return true;
    }

    std::function<bool()> FCancelled;
    size_t FMaxBytes;
    const CurlGlobal::TCurl* FLib = CurlGlobal::Library();
    CURL* FCurl = nullptr;
};

} // namespace

namespace Http {

// Plain http is allowed only to this machine: an http URL on localhost, port 8080, gives
// "http,https", since the host part excludes the port; one on another host gives "https" and
// libcurl then refuses it. A URL that does not parse also gives "https".
std::string AllowedProtocols(const std::string& Url)
{
    std::string protocols = "https";
    const CurlGlobal::TCurl* lib = CurlGlobal::Library();
    if (!lib) return protocols;
    CURLU* url = lib->url();
    if (!url) return protocols;
    char* scheme = nullptr;
    char* host = nullptr;
    if (lib->url_set(url, CURLUPART_URL, Url.c_str(), 0) == CURLUE_OK &&
        lib->url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        lib->url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        const std::string s = scheme, h = host;
        if (s == "http" && (h == "127.0.0.1" || h == "localhost" || h == "[::1]")) protocols = "http,https";
    }
    // Both are still null if parsing stopped early, which curl_free accepts.
    lib->free(scheme);
    lib->free(host);
    lib->url_cleanup(url);
    return protocols;
}

std::unique_ptr<THttpClient> NewClient(std::function<bool()> Cancelled, size_t MaxBytes)
{
    return std::make_unique<TCurlClient>(std::move(Cancelled), MaxBytes);
}

} // namespace Http
