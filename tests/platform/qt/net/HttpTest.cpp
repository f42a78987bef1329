// The HTTP client against a loopback server: HEAD and GET, error statuses,
// the body limit, cancelling a stalled request, and which addresses may use
// plain HTTP.

#include "platform/Http.h"
#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace HttpTestCases {

// The body starts as "old" so that the later checks prove both outcomes: a successful Get replaces
// the text, and a failed one leaves it empty.
TEST(HttpClient, HeadAndGetFollowTheStatus)
{
    TLoopbackHttpServer server;
    server.Serve("/news.rss", "<rss>news</rss>");
    auto client = Http::NewClient();
    std::string body = "old";
    EXPECT_TRUE(client->Head(server.Url("/news.rss")));
    EXPECT_TRUE(client->Get(server.Url("/news.rss"), body));
    EXPECT_EQ(body, "<rss>news</rss>");
    EXPECT_FALSE(client->Head(server.Url("/missing.rss")));
    EXPECT_FALSE(client->Get(server.Url("/missing.rss"), body));
    EXPECT_EQ(body, "");
    client->Disconnect();
    // Disconnect() does not finish the client: the next request has to work again on the same
    // object.
    EXPECT_TRUE(client->Get(server.Url("/news.rss"), body));
    // Five calls must give exactly five requests in this order, so a HEAD that is sent as a GET,
    // or a failed request that is repeated, shows up here.
    EXPECT_EQ(server.Requests(),
              (std::vector<std::string>{"HEAD /news.rss", "GET /news.rss", "HEAD /missing.rss", "GET /missing.rss",
                                        "GET /news.rss"}));
}

TEST(HttpClient, ABodyAboveTheLimitFails)
{
    TLoopbackHttpServer server;
    server.Serve("/small", std::string(100, 'a'));
    server.Serve("/large", std::string(101, 'a'));
    // The limit includes its own value: with 100, a body of 100 bytes passes and one of 101 fails.
    // The failed Get hands over no partial body.
    auto client = Http::NewClient({}, 100);
    std::string body;
    EXPECT_TRUE(client->Get(server.Url("/small"), body));
    EXPECT_EQ(body.size(), 100u);
    EXPECT_FALSE(client->Get(server.Url("/large"), body));
    EXPECT_EQ(body, "");
}

TEST(HttpClient, CancellingEndsAStalledRequest)
{
    TLoopbackHttpServer server;
    server.Serve("/news.rss", "x");
    server.SetStall(true);
    // Written by the canceller thread while the client's callback reads it, hence atomic. It is
    // declared before the client and the thread because both refer to it.
    std::atomic<bool> cancelled{false};
    auto client = Http::NewClient([&] { return cancelled.load(); });
    std::thread canceller([&] {
        // The delay lets Get reach the stalled server first, so the flag changes during the
        // request and not before it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancelled = true;
    });
    std::string body;
    EXPECT_FALSE(client->Get(server.Url("/news.rss"), body));
    // A std::thread that is destroyed while still joinable ends the whole program, so the join has
    // to be reached even when the expectation above fails.
    canceller.join();
    // A cancelled client starts nothing more.
    EXPECT_FALSE(client->Head(server.Url("/news.rss")));
}

TEST(HttpClient, PlainHttpOnlyToTheLoopbackHost)
{
    // The whole host has to match: 127.0.0.1.example.org only begins like the loopback address and
    // gets "https". Another scheme or unreadable text falls back to "https" too.
    const std::pair<const char*, const char*> rows[] = {
        {"https://news.example.org/a.rss", "https"},
        {"http://news.example.org/a.rss", "https"},
        {"http://127.0.0.1:8080/a.rss", "http,https"},
        {"http://localhost/a.rss", "http,https"},
        {"http://[::1]:81/a.rss", "http,https"},
        {"http://127.0.0.1.example.org/a.rss", "https"},
        {"ftp://127.0.0.1/a.rss", "https"},
        {"not an address", "https"},
    };
    for (const auto& [url, protocols] : rows) EXPECT_EQ(Http::AllowedProtocols(url), protocols) << url;

    // An HTTP address elsewhere is refused before any connection is made.
    auto client = Http::NewClient();
    EXPECT_FALSE(client->Head("http://news.example.invalid/a.rss"));
}

} // namespace HttpTestCases
