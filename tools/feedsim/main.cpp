/*
 * Runs the simulator server from the command line. Options default to port 8787, and the arguments
 * may override that. Bad arguments exit with status 2 after the usage text, and help prints the
 * usage and exits with 0. Once the server is up it logs its seed, fleet and address. The main
 * thread then sleeps in sigwait until SIGINT or SIGTERM arrives and stops the server.
 */
#include "tools/feedsim/src/CommandLine.h"
#include "tools/feedsim/src/FeedSimServer.h"

#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    feedsim::ServerOptions options;
    options.port = 8787;
    const std::vector<std::string> args(argv + 1, argv + argc);
    bool help = false;
    std::string error;
    if (!feedsim::parseCommandLine(args, options, help, error)) {
        std::fprintf(stderr, "feedsim: %s\n%s", error.c_str(), feedsim::usageText().c_str());
        return 2;
    }
    if (help) {
        std::fputs(feedsim::usageText().c_str(), stdout);
        return 0;
    }

    // Block the stop signals before any thread starts, then wait for them here: the server is
    // stopped from ordinary code rather than from a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads created after this inherit the mask, so both signals stay pending for sigwait
    // instead of being delivered to some other thread.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    feedsim::FeedSimServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "feedsim: %s\n", server.errorString().c_str());
        return 1;
    }
    // The snapshot may be absent right after start; the counts then print as zero.
    const auto snap = server.snapshot();
    std::fprintf(stderr, "feedsim: seed %llu, %zu aircraft airborne, %zu airports, serving on %s\n",
                 static_cast<unsigned long long>(options.seed), snap ? snap->rows.size() : 0,
                 snap ? snap->fleet->airports().size() : 0, server.baseUrl().c_str());
    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "feedsim: stopping\n");
    server.stop();
    return 0;
}
