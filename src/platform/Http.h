#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// An HTTP client with the few operations the program's downloads need. Only
// HTTPS addresses are fetched (plain HTTP only from this machine's loopback
// address); a body longer than the client's limit fails the request.
class THttpClient {
public:
    virtual ~THttpClient() = default;
    // The proxy of the following requests; Port < 0 keeps the current port.
    // Without one, the environment's proxy variables apply.
    virtual void SetProxy(const std::string& Host, int Port) = 0;
    const std::string& ProxyHost() const { return FProxyHost; }
    int ProxyPort() const { return FProxyPort; }
    // A HEAD request: true for a success status.
    virtual bool Head(const std::string& Url) = 0;
    // A GET request into Body: true for a success status and a whole body.
    virtual bool Get(const std::string& Url, std::string& Body) = 0;
    // Closes the connection kept for the next request.
    virtual void Disconnect() = 0;

protected:
    std::string FProxyHost;
    int FProxyPort = 0;
};

namespace Http {

// The protocols a request to Url may use: "https", or "http,https" for an
// "http://" address of the loopback host (127.0.0.1, localhost, [::1]).
std::string AllowedProtocols(const std::string& Url);

// The libcurl client. Cancelled is asked while a request runs; true stops it
// (the request then fails). MaxBytes bounds a body.
std::unique_ptr<THttpClient> NewClient(std::function<bool()> Cancelled = {}, size_t MaxBytes = 4 << 20);

} // namespace Http
