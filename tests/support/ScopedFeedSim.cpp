/*
 * Runs the feed simulator on a loopback port and routes every listed service to it, then restores
 * the earlier addresses. The constructor forces the host and port. start() saves the old addresses
 * before redirecting them, and the destructor undoes only what a successful start did.
 */
#include "tests/support/ScopedFeedSim.h"

#include "platform/foundation/HttpClient.h"

#include <QNetworkAccessManager>

namespace korvane::test {

feedsim::ServerOptions ScopedFeedSim::frozenWorld(int aircraft, std::uint64_t seed)
{
    feedsim::ServerOptions options;
    options.aircraft = aircraft;
    options.seed = seed;
    options.logToStderr = false;
    options.clock.mode = feedsim::ClockSettings::Mode::Frozen;
    options.clock.frozenAt = kFrozenAt;
    return options;
}

ScopedFeedSim::ScopedFeedSim(feedsim::ServerOptions options)
    : m_server([&options] {
          // The options arrive by value, so the lambda overrides host and port on that copy. Port
          // 0 lets the system choose a free port, which baseUrl() reads back.
          options.host = "127.0.0.1";
          options.port = 0;
          return options;
      }())
{
}

ScopedFeedSim::~ScopedFeedSim()
{
    if (!m_started)
        return;
    // A kept-alive connection would hold the server's stop until it times out.
    platform::HttpClient::networkAccessManager().clearConnectionCache();
    m_server.stop();
    for (std::size_t i = 0; i < kServices.size(); ++i)
        platform::ServiceAddresses::setBaseUrl(kServices[i], m_savedAddresses[i].toString());
}

::testing::AssertionResult ScopedFeedSim::start()
{
    if (m_started)
        return ::testing::AssertionSuccess();
    if (!m_server.start())
        return ::testing::AssertionFailure() << "the simulator did not start: " << m_server.errorString();
    // This is set before any address is saved or redirected. If a setBaseUrl call fails partway,
    // the destructor still stops the server and restores every address, since all were saved
    // before the first change.
    m_started = true;
    for (std::size_t i = 0; i < kServices.size(); ++i)
        m_savedAddresses[i] = platform::ServiceAddresses::baseUrl(kServices[i]);
    for (platform::Service service : kServices) {
        if (!platform::ServiceAddresses::setBaseUrl(service, baseUrl()))
            return ::testing::AssertionFailure() << "refused the simulator's address " << baseUrl().toStdString();
    }
    return ::testing::AssertionSuccess();
}

QString ScopedFeedSim::baseUrl() const
{
    return QString::fromStdString(m_server.baseUrl());
}

} // namespace korvane::test
