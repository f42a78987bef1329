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
        CurlGlobal::Initialize();
    }
    ~TCurlClient() override { Disconnect(); }

    void SetProxy(const std::string& Host, int Port) override
    {
        FProxyHost = Host;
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
        if (FCurl) curl_easy_cleanup(FCurl);
        FCurl = nullptr;
    }

private:
    struct TTransfer {
        std::string* Body;
        size_t MaxBytes;
        bool TooLong = false;
        const std::function<bool()>* Cancelled;
    };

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
    static int Progress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        const auto* transfer = static_cast<TTransfer*>(User);
        return *transfer->Cancelled && (*transfer->Cancelled)() ? 1 : 0;
    }

    bool Perform(const std::string& Url, bool HeadOnly, std::string& Body)
    {
        if (FCancelled && FCancelled()) return false;
        if (!FCurl) FCurl = curl_easy_init();
        if (!FCurl) return false;
        CURL* c = FCurl;
        curl_easy_reset(c);
        TTransfer transfer{&Body, FMaxBytes, false, &FCancelled};
        const std::string protocols = Http::AllowedProtocols(Url);
        curl_easy_setopt(c, CURLOPT_URL, Url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols.c_str());
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
        curl_easy_setopt(c, CURLOPT_TIMEOUT, RequestTimeoutSeconds);
        curl_easy_setopt(c, CURLOPT_NOBODY, HeadOnly ? 1L : 0L);
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(FMaxBytes));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Write);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        if (!FProxyHost.empty()) {
            curl_easy_setopt(c, CURLOPT_PROXY, FProxyHost.c_str());
            if (FProxyPort > 0) curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(FProxyPort));
        }
        const CURLcode result = curl_easy_perform(c);
        if (result != CURLE_OK || transfer.TooLong) {
            Body.clear();
            return false;
        }
        return true;
    }

    std::function<bool()> FCancelled;
    size_t FMaxBytes;
    CURL* FCurl = nullptr;
};

} // namespace

namespace Http {

std::string AllowedProtocols(const std::string& Url)
{
    CurlGlobal::Initialize();
    std::string protocols = "https";
    CURLU* url = curl_url();
    if (!url) return protocols;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(url, CURLUPART_URL, Url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        const std::string s = scheme, h = host;
        if (s == "http" && (h == "127.0.0.1" || h == "localhost" || h == "[::1]")) protocols = "http,https";
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(url);
    return protocols;
}

std::unique_ptr<THttpClient> NewClient(std::function<bool()> Cancelled, size_t MaxBytes)
{
    return std::make_unique<TCurlClient>(std::move(Cancelled), MaxBytes);
}

} // namespace Http
