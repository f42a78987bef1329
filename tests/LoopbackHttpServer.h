/*
 * Runs a listening socket on a background thread: the constructor binds it and starts Loop, which
 * accepts connections one at a time and passes them to Answer, or holds them open while stalling.
 * The test's thread and the loop share the bodies and the request log under FMutex, and the two
 * flags as atomics, so both can be changed while the server runs.
 */
#pragma once
// A small HTTP server on 127.0.0.1 for tests: answers HEAD and GET of the
// paths it was given (404 for others), one request per connection, and
// records the requests it saw. A stalling server accepts and never answers.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TLoopbackHttpServer {
public:
    TLoopbackHttpServer()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname below reads back which one.
        address.sin_port = 0;
        socklen_t length = sizeof address;
        // On failure no thread starts and FPort stays 0; the destructor still closes a socket that
        // was opened.
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(FSocket, 16) != 0 || ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Loop(); });
    }
    ~TLoopbackHttpServer()
    {
        // The join must come before the closes, as Loop uses FSocket and FHeld without a lock.
        FStop = true;
        if (FThread.joinable()) FThread.join();
        for (int held : FHeld) ::close(held);
        if (FSocket >= 0) ::close(FSocket);
    }
    TLoopbackHttpServer(const TLoopbackHttpServer&) = delete;
    TLoopbackHttpServer& operator=(const TLoopbackHttpServer&) = delete;

    int Port() const { return FPort; }
    std::string Url(const std::string& Path = "") const { return "http://127.0.0.1:" + std::to_string(FPort) + Path; }
    void Serve(const std::string& Path, const std::string& Body)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FBodies[Path] = Body;
    }
    void SetStall(bool Stall) { FStall = Stall; }
    // "HEAD /path", "GET /path" in the order received.
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FRequests;
    }

private:
    void Loop()
    {
        while (!FStop) {
            pollfd p{FSocket, POLLIN, 0};
            // The 50 ms timeout bounds how long an idle loop takes to notice FStop.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept(FSocket, nullptr, nullptr);
            if (client < 0) continue;
            if (FStall) {
                // Kept open so that the client sees neither a reply nor an end of stream until the
                // destructor closes it.
                FHeld.push_back(client);
                continue;
            }
            Answer(client);
            ::close(client);
        }
    }
    void Answer(int Client)
    {
        std::string request;
        char buffer[4096];
        // Headers may arrive in pieces; a client silent for 2 seconds is dropped unanswered and
        // unrecorded.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd p{Client, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            const ssize_t n = ::recv(Client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<size_t>(n));
        }
        // "GET /a HTTP/1.1" has spaces at 3 and 6, giving method "GET" and the 2-character path
        // "/a".
        const size_t space = request.find(' ');
        const size_t space2 = request.find(' ', space + 1);
        if (space == std::string::npos || space2 == std::string::npos) return;
        const std::string method = request.substr(0, space), path = request.substr(space + 1, space2 - space - 1);
        std::string reply;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FRequests.push_back(method + " " + path);
            const auto it = FBodies.find(path);
            if (it == FBodies.end()) {
                reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            } else {
                reply = "HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Length: " +
                    std::to_string(it->second.size()) + "\r\nConnection: close\r\n\r\n";
                // A HEAD reply still carries the body's full length in Content-Length.
                if (method != "HEAD") reply += it->second;
            }
        }
        size_t sent = 0;
        while (sent < reply.size()) {
            // send may take only part of the reply, and MSG_NOSIGNAL makes a closed peer an error
            // instead of a SIGPIPE that would end the test program.
            const ssize_t n = ::send(Client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    int FSocket = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false}, FStall{false};
    std::thread FThread;
    std::vector<int> FHeld;
    std::mutex FMutex;
    std::map<std::string, std::string> FBodies;
    std::vector<std::string> FRequests;
};
