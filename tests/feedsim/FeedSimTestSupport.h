#pragma once

#include "tests/support/TestSupport.h"
#include "tools/feedsim/src/Airports.h"
#include "tools/feedsim/src/FeedSimServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace feedsim::test {

// A fixed moment: every test world stands still here unless a test moves the clock.
inline constexpr std::int64_t kFrozenAt = 1765000000;

inline std::string fixtureAirportsPath()
{
    return korvane::test::dataPath(QStringLiteral("feedsim/airports.json")).toStdString();
}

inline std::vector<Airport> fixtureAirports()
{
    AirportLoadResult result = loadAirports(fixtureAirportsPath());
    EXPECT_TRUE(result.error.empty()) << result.error;
    return std::move(result.airports);
}

inline ServerOptions frozenOptions(std::uint64_t seed = 7, int aircraft = 3000)
{
    ServerOptions o;
    o.port = 0;
    o.seed = seed;
    o.aircraft = aircraft;
    o.clock.mode = ClockSettings::Mode::Frozen;
    o.clock.frozenAt = kFrozenAt;
    o.airportsPath = fixtureAirportsPath();
    o.logToStderr = false;
    return o;
}

inline QJsonDocument parseJson(const std::string &body)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(body));
}

inline QJsonObject planesOf(const std::string &body)
{
    return parseJson(body).object().value(QStringLiteral("planes")).toObject();
}

// A client of the server on loopback. Some replies (the whole-world feed, a 4000-pixel photo) take
// seconds in a sanitizer build on a busy machine, so it waits up to a minute for a reply rather
// than httplib's five seconds.
inline std::unique_ptr<httplib::Client> clientOf(const FeedSimServer &server)
{
    auto client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
    client->set_read_timeout(std::chrono::seconds(60));
    return client;
}

// A fault switch set by the function.
inline FaultSpec faultWith(const std::function<void(FaultSpec &)> &set)
{
    FaultSpec s;
    set(s);
    return s;
}

inline bool isJson(const std::string &body)
{
    QJsonParseError error;
    QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    return error.error == QJsonParseError::NoError;
}

// A device token of the form the application sends: 64 lower-case hex digits, one per n.
inline std::string deviceToken(unsigned n)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(56, 'c');
    for (int shift = 28; shift >= 0; shift -= 4)
        out += kHex[(n >> shift) & 15];
    return out;
}

inline const std::string kWorldIcao = "/APPAPI/planeUpdateFAA.php?routetype=ICAO&FAA=1&ts=0";
inline const std::string kWorldIata = "/APPAPI/planeUpdateFAA.php?routetype=IATA&FAA=1&ts=0";

} // namespace feedsim::test
