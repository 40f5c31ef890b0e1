#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace feedsim {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0; // 0 picks a free port
};

// The maker-service simulator's HTTP server, on loopback only.
class FeedSimServer {
public:
    explicit FeedSimServer(ServerOptions options = {});
    ~FeedSimServer();

    FeedSimServer(const FeedSimServer &) = delete;
    FeedSimServer &operator=(const FeedSimServer &) = delete;

    // Binds and starts serving on a background thread; returns false when the port cannot be bound.
    bool start();
    void stop();
    int port() const;
    std::string baseUrl() const;

    // Serves on the calling thread until stop() is called from elsewhere.
    bool listenBlocking();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace feedsim
