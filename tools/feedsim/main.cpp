#include "tools/feedsim/src/FeedSimServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
feedsim::FeedSimServer *g_server = nullptr;
void onSignal(int) { if (g_server) g_server->stop(); }
} // namespace

int main(int argc, char **argv)
{
    feedsim::ServerOptions options;
    options.port = 8787;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc)
            options.port = std::atoi(argv[++i]);
    }
    feedsim::FeedSimServer server(options);
    g_server = &server;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::fprintf(stderr, "feedsim: serving on http://%s:%d/\n", options.host.c_str(), options.port);
    if (!server.listenBlocking()) {
        std::fprintf(stderr, "feedsim: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    return 0;
}
