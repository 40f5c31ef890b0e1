#include "tools/feedsim/src/FeedSimServer.h"

#include <httplib.h>

#include <chrono>
#include <thread>

namespace feedsim {

struct FeedSimServer::Impl {
    ServerOptions options;
    httplib::Server server;
    std::thread thread;
    int boundPort = 0;
};

FeedSimServer::FeedSimServer(ServerOptions options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    d->server.Get("/APPAPI/timesync.php", [](const httplib::Request &, httplib::Response &res) {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        res.set_content("{\"servertime\": " + std::to_string(now) + "}", "application/json");
    });
}

FeedSimServer::~FeedSimServer() { stop(); }

bool FeedSimServer::start()
{
    if (d->options.port == 0)
        d->boundPort = d->server.bind_to_any_port(d->options.host);
    else
        d->boundPort = d->server.bind_to_port(d->options.host, d->options.port) ? d->options.port : -1;
    if (d->boundPort <= 0)
        return false;
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    while (!d->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

bool FeedSimServer::listenBlocking()
{
    if (d->options.port == 0)
        d->boundPort = d->server.bind_to_any_port(d->options.host);
    else
        d->boundPort = d->server.bind_to_port(d->options.host, d->options.port) ? d->options.port : -1;
    if (d->boundPort <= 0)
        return false;
    return d->server.listen_after_bind();
}

void FeedSimServer::stop()
{
    d->server.stop();
    if (d->thread.joinable())
        d->thread.join();
}

int FeedSimServer::port() const { return d->boundPort; }

std::string FeedSimServer::baseUrl() const
{
    return "http://" + d->options.host + ":" + std::to_string(d->boundPort) + "/";
}

} // namespace feedsim
