#pragma once

// The maker-service simulator on a free loopback port, its world standing still, serving every
// service of the application (app API, charts, ...). For test areas that link feedsim_lib.

#include "platform/foundation/ServiceAddresses.h"

#include "tools/feedsim/src/FeedSimServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace korvane::test {

class SimulatorHost
{
public:
    static constexpr std::int64_t kFrozenAt = 1700000000;

    explicit SimulatorHost(int aircraft = 200)
    {
        feedsim::ServerOptions options;
        options.aircraft = aircraft;
        options.seed = 11;
        options.logToStderr = false;
        options.clock.mode = feedsim::ClockSettings::Mode::Frozen;
        options.clock.frozenAt = kFrozenAt;
        m_server = std::make_unique<feedsim::FeedSimServer>(options);
        m_started = m_server->start();
        EXPECT_TRUE(m_started) << m_server->errorString();
        for (platform::Service s : {platform::Service::AppApi, platform::Service::Web, platform::Service::Photo,
                                    platform::Service::Chart, platform::Service::Account})
            if (m_started)
                platform::ServiceAddresses::setBaseUrl(s, baseUrl());
    }
    ~SimulatorHost() { platform::ServiceAddresses::reset(); }

    bool started() const { return m_started; }
    feedsim::FeedSimServer &server() { return *m_server; }
    QString baseUrl() const { return QString::fromStdString(m_server->baseUrl()); }

    // Requests whose path starts with `path` answered so far (any status, also closed ones).
    int requestsTo(const std::string &path) const
    {
        int n = 0;
        for (const auto &r : m_server->recentRequests())
            n += r.target.rfind(path, 0) == 0;
        return n;
    }

    void setFault(feedsim::Endpoint endpoint, const std::function<void(feedsim::FaultSpec &)> &set)
    {
        feedsim::FaultSpec spec;
        set(spec);
        m_server->setFault(endpoint, spec);
    }

    // Moves the simulator's clock to `at` (Unix seconds) and keeps it there.
    void freezeAt(std::int64_t at)
    {
        feedsim::ClockSettings c;
        c.mode = feedsim::ClockSettings::Mode::Frozen;
        c.frozenAt = at;
        m_server->setClock(c);
    }

private:
    std::unique_ptr<feedsim::FeedSimServer> m_server;
    bool m_started = false;
};

} // namespace korvane::test
