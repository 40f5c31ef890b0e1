#pragma once

#include "platform/foundation/ServiceAddresses.h"
#include "tools/feedsim/src/FeedSimServer.h"

#include <gtest/gtest.h>

#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>

namespace korvane::test {

// The maker-service simulator in this process for the length of a scope, as every service's
// host (all but the map tiles):
//
//     korvane::test::ScopedFeedSim sim;                       // or ScopedFeedSim sim(frozenWorld(4000, 7))
//     ASSERT_TRUE(sim.start());
//     ... talk to the services; sim->recentRequests(), sim->snapshot() ...
//
// start() serves on a free loopback port and points the services at it; the end of the scope
// drops the network stack's kept-alive connections (so the server stops at once), stops the
// server and puts back the service addresses that were set before.
class ScopedFeedSim
{
public:
    // The Unix time the world of frozenWorld() stands at.
    static constexpr std::int64_t kFrozenAt = 1700000000;

    // A world standing still at kFrozenAt, quiet on stderr, on a free port.
    static feedsim::ServerOptions frozenWorld(int aircraft = 400, std::uint64_t seed = 11);

    explicit ScopedFeedSim(feedsim::ServerOptions options = frozenWorld());
    ~ScopedFeedSim();

    ScopedFeedSim(const ScopedFeedSim &) = delete;
    ScopedFeedSim &operator=(const ScopedFeedSim &) = delete;

    // Starts serving and sets the service addresses; fails with the server's error.
    ::testing::AssertionResult start();

    feedsim::FeedSimServer &server() { return m_server; }
    const feedsim::FeedSimServer &server() const { return m_server; }
    feedsim::FeedSimServer *operator->() { return &m_server; }
    const feedsim::FeedSimServer *operator->() const { return &m_server; }

    // "http://127.0.0.1:<port>/" once started.
    QString baseUrl() const;

private:
    static constexpr std::array kServices{platform::Service::AppApi, platform::Service::Web,
                                          platform::Service::Photo,  platform::Service::Chart,
                                          platform::Service::Account, platform::Service::Analytics,
                                          platform::Service::Push};

    feedsim::FeedSimServer m_server;
    bool m_started = false;
    std::array<QUrl, kServices.size()> m_savedAddresses;
};

} // namespace korvane::test
