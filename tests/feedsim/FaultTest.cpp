/*
 * Checks the simulator's per-endpoint fault switches against a live server on loopback. Each
 * FaultCase pairs an endpoint and a FaultSpec built by faultWith with a check on the faulted
 * reply. The parameterized test first fetches the unfaulted reply and then sets the fault. It
 * sends one timed request, confirms another endpoint still answers 200, and checks that
 * clearFaults brings back the original body byte for byte. The remaining tests drive the same
 * switches through the /__feedsim/faults control endpoint and the startup options, and check that
 * stop cuts short a long delayed reply.
 */
#include "tests/feedsim/FeedSimTestSupport.h"

#include <chrono>
#include <functional>

using namespace feedsim;
using namespace feedsim::test;

namespace {

// Every member refers to locals of the test body, so an Outcome is only valid during the check
// call and a check must not keep it.
struct Outcome {
    httplib::Result &res;
    std::chrono::milliseconds elapsed;
    const std::string &normal; // the same request's body without faults
};

struct FaultCase {
    const char *name;
    Endpoint endpoint;
    FaultSpec spec;
    // An ASSERT_ inside this void lambda returns only from the lambda, so a failed precondition
    // skips the rest of that check but not the restore steps of the test.
    std::function<void(const Outcome &)> check;
};

// Google Test calls this to print the parameter, so a failure shows the case name instead of the
// struct's raw bytes.
[[maybe_unused]] void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }

// Feed maps to the whole-world ICAO query and Clock to timesync. Path gets an empty string because
// its query needs an aircraft hex that only the running server knows.
std::string pathFor(Endpoint e)
{
    if (e == Endpoint::Feed)
        return kWorldIcao;
    if (e == Endpoint::Clock)
        return "/APPAPI/timesync.php";
    return {}; // the path, filled in with a live hex code by the test
}

// A plane row passes only as a 13-element array with strings at indices 0, 1, 2, 3, 10 and 12 and
// numbers at the other seven. A 12-element array, or a string at index 4, fails. The badRows check
// uses it to count spoiled rows.
bool validRow(const QJsonValue &value)
{
    if (!value.isArray() || value.toArray().size() != 13)
        return false;
    const QJsonArray row = value.toArray();
    for (int i : {0, 1, 2, 3, 10, 12}) {
        if (!row[i].isString())
            return false;
    }
    for (int i : {4, 5, 6, 7, 8, 9, 11}) {
        if (!row[i].isDouble())
            return false;
    }
    return true;
}

// Each test gets its own server with seed 7, 1500 aircraft and a frozen clock. The options ask for
// port 0, so clients read the real port back through server->port().
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<FeedSimServer>(frozenOptions(7, 1500));
        // Stops the test before a client is built for a server that failed to start, and prints
        // the server's reason.
        ASSERT_TRUE(server->start()) << server->errorString();
        client = clientOf(*server);
    }

    std::unique_ptr<FeedSimServer> server;
    std::unique_ptr<httplib::Client> client;
};

class FaultTest : public ControlTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, DoesWhatItSays)
{
    const FaultCase &c = GetParam();
    std::string path = pathFor(c.endpoint);
    // The path query names the first aircraft of the current snapshot, so the request always asks
    // about an airframe the server knows.
    if (c.endpoint == Endpoint::Path)
        path = "/APPAPI/planeFlightPath.php?adshex=" + server->snapshot()->rows.front().leg->airframe->hexText;
    // The baseline is taken before any fault is set, and its body is what both the check and the
    // final restore compare against.
    auto normal = client->Post(path);
    ASSERT_TRUE(normal);
    ASSERT_EQ(normal->status, 200);

    server->setFault(c.endpoint, c.spec);
    // Timing starts after setFault and covers client construction plus the request. feedDelay's
    // 150 ms is a lower bound on this figure.
    const auto started = std::chrono::steady_clock::now();
    // The faulted request goes through its own client, kept apart from the shared client used for
    // the follow-up checks.
    httplib::Client fresh("127.0.0.1", server->port());
    auto res = fresh.Post(path);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    c.check(Outcome{res, elapsed, normal->body});

    // Other endpoints are untouched, and clearing the switch restores the normal reply.
    const Endpoint other = c.endpoint == Endpoint::Clock ? Endpoint::Feed : Endpoint::Clock;
    // Clock cases probe Feed and all other cases probe Clock, so the probe always hits an endpoint
    // the fault was not set on.
    auto otherRes = client->Get(pathFor(other));
    ASSERT_TRUE(otherRes);
    EXPECT_EQ(otherRes->status, 200);
    server->clearFaults();
    httplib::Client after("127.0.0.1", server->port());
    // Because the world is frozen, the reply after clearFaults must equal the baseline exactly,
    // not just parse.
    auto restored = after.Post(path);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->body, normal->body);
}

// One test per case, named by FaultCase::name through the last lambda.
INSTANTIATE_TEST_SUITE_P(
    Switches, FaultTest,
    ::testing::Values(
        FaultCase{"feedDelay", Endpoint::Feed, faultWith([](FaultSpec &s) { s.delayMs = 150; }),
                  [](const Outcome &o) {
                      ASSERT_TRUE(o.res);
                      // The delay adds time but must not change the body.
                      EXPECT_GE(o.elapsed.count(), 150);
                      EXPECT_EQ(o.res->body, o.normal);
                  }},
        FaultCase{"feedStatus", Endpoint::Feed, faultWith([](FaultSpec &s) { s.status = 503; }),
                  [](const Outcome &o) {
                      ASSERT_TRUE(o.res);
                      EXPECT_EQ(o.res->status, 503);
                      // An error status still comes with a body that parses as JSON.
                      EXPECT_TRUE(isJson(o.res->body));
                  }},
        FaultCase{"feedTruncate", Endpoint::Feed, faultWith([](FaultSpec &s) { s.truncate = true; }),
                  [](const Outcome &o) {
                      ASSERT_TRUE(o.res);
                      EXPECT_EQ(o.res->status, 200);
                      // A truncated body must be a non-empty strict prefix of the normal body that
                      // no longer parses. For example, a 40-byte cut of a 100-byte body passes if
                      // it matches the first 40 bytes.
                      EXPECT_LT(o.res->body.size(), o.normal.size());
                      EXPECT_FALSE(o.res->body.empty());
                      EXPECT_EQ(o.normal.compare(0, o.res->body.size(), o.res->body), 0);
                      EXPECT_FALSE(isJson(o.res->body));
                  }},
        FaultCase{"feedNonJson", Endpoint::Feed, faultWith([](FaultSpec &s) { s.nonJson = true; }),
                  [](const Outcome &o) {
                      ASSERT_TRUE(o.res);
                      EXPECT_EQ(o.res->status, 200);
                      EXPECT_FALSE(isJson(o.res->body));
                      // The non-JSON reply keeps status 200 and is labelled text/html.
                      EXPECT_EQ(o.res->get_header_value("Content-Type"), "text/html");
                  }},
        FaultCase{"feedBadRows", Endpoint::Feed, faultWith([](FaultSpec &s) { s.badRows = true; }),
                  [](const Outcome &o) {
                      ASSERT_TRUE(o.res);
                      ASSERT_TRUE(isJson(o.res->body));
                      const QJsonObject planes = planesOf(o.res->body);
                      int bad = 0, good = 0;
                      for (auto it = planes.begin(); it != planes.end(); ++it)
                          (validRow(it.value()) ? good : bad)++;
                      // With 1500 aircraft, more than ten rows must be spoiled while valid rows
                      // still outnumber them. The key count must match the normal reply, so
                      // badRows alters rows without dropping planes.
                      EXPECT_GT(bad, 10);
                      EXPECT_GT(good, bad);
                      EXPECT_EQ(planes.size(), planesOf(o.normal).size());
                  }},
        FaultCase{"feedEmpty", Endpoint::Feed, faultWith([](FaultSpec &s) { s.empty = true; }),
                  [](const Outcome &o) {
                      ASSERT_TRUE(o.res);
                      const QJsonValue planes = parseJson(o.res->body).object().value(QStringLiteral("planes"));
                      // empty turns planes into an empty object, while emptyArray below turns it
                      // into an empty array. The two switches are told apart by that type.
                      EXPECT_TRUE(planes.isObject());
                      EXPECT_TRUE(planes.toObject().isEmpty());
                  }},
        FaultCase{"feedEmptyArray", Endpoint::Feed, faultWith([](FaultSpec &s) { s.emptyArray = true; }),
                  [](const Outcome &o) {
                      ASSERT_TRUE(o.res);
                      const QJsonValue planes = parseJson(o.res->body).object().value(QStringLiteral("planes"));
                      EXPECT_TRUE(planes.isArray());
                      EXPECT_TRUE(planes.toArray().isEmpty());
                  }},
        FaultCase{"feedClose", Endpoint::Feed, faultWith([](FaultSpec &s) { s.close = true; }),
                  [](const Outcome &o) { EXPECT_FALSE(o.res); }},
        FaultCase{"pathBadRows", Endpoint::Path, faultWith([](FaultSpec &s) { s.badRows = true; }),
                  [](const Outcome &o) {
                      ASSERT_TRUE(o.res);
                      const QJsonArray path = parseJson(o.res->body).object().value(QStringLiteral("path")).toArray();
                      int bad = 0;
                      for (const QJsonValue &p : path) {
                          const QJsonArray a = p.toArray();
                          // A point counts as bad unless it is a three-element array with numbers
                          // first and second. A non-array point converts to an empty array and so
                          // also counts as bad.
                          bad += a.size() != 3 || !a[0].isDouble() || !a[1].isDouble();
                      }
                      EXPECT_GT(bad, 0);
                  }},
        FaultCase{"pathEmpty", Endpoint::Path, faultWith([](FaultSpec &s) { s.empty = true; }),
                  [](const Outcome &o) {
                      ASSERT_TRUE(o.res);
                      // An empty path reply is compared as exact text, not as parsed JSON.
                      EXPECT_EQ(o.res->body, "{\"path\":[]}");
                  }},
        FaultCase{"pathStatus", Endpoint::Path, faultWith([](FaultSpec &s) { s.status = 404; }),
                  [](const Outcome &o) {
                      ASSERT_TRUE(o.res);
                      EXPECT_EQ(o.res->status, 404);
                  }},
        FaultCase{"timeBadRows", Endpoint::Clock, faultWith([](FaultSpec &s) { s.badRows = true; }),
                  [](const Outcome &o) {
                      ASSERT_TRUE(o.res);
                      // Under badRows the time reply's servertime field must be a string.
                      EXPECT_TRUE(parseJson(o.res->body).object().value(QStringLiteral("servertime")).isString());
                  }},
        FaultCase{"timeEmptyArray", Endpoint::Clock, faultWith([](FaultSpec &s) { s.emptyArray = true; }),
                  [](const Outcome &o) {
                      ASSERT_TRUE(o.res);
                      EXPECT_EQ(o.res->body, "[]");
                  }},
        FaultCase{"timeClose", Endpoint::Clock, faultWith([](FaultSpec &s) { s.close = true; }),
                  [](const Outcome &o) { EXPECT_FALSE(o.res); }},
        FaultCase{"statusWithTruncate", Endpoint::Clock, faultWith([](FaultSpec &s) {
                      // Status and truncate apply together: the reply carries status 500 and a cut
                      // body that fails to parse.
                      s.status = 500;
                      s.truncate = true;
                  }),
                  [](const Outcome &o) {
                      ASSERT_TRUE(o.res);
                      EXPECT_EQ(o.res->status, 500);
                      EXPECT_FALSE(isJson(o.res->body));
                  }}),
    [](const auto &info) { return std::string(info.param.name); });

// Drives the same switches over HTTP: set with a count, read back, used up, set on every endpoint,
// then reset.
TEST_F(ControlTest, ControlEndpointSetsCountsAndResetsFaults)
{
    // The endpoint is named by its feed name, planeUpdateFAA, which the server maps to
    // Endpoint::Feed.
    auto set = client->Post("/__feedsim/faults?endpoint=planeUpdateFAA&status=502&count=2");
    ASSERT_TRUE(set);
    ASSERT_EQ(set->status, 200) << set->body;
    EXPECT_EQ(server->fault(Endpoint::Feed).status, 502);
    // GET on the control path lists the faults as JSON keyed by endpoint name.
    const QJsonObject shown = parseJson(client->Get("/__feedsim/faults")->body).object();
    EXPECT_EQ(shown.value(QStringLiteral("planeUpdateFAA")).toObject().value(QStringLiteral("status")).toInt(), 502);

    // count=2 allows exactly two faulted replies, and the third reply is normal again.
    EXPECT_EQ(client->Post(kWorldIcao)->status, 502);
    EXPECT_EQ(client->Post(kWorldIcao)->status, 502);
    EXPECT_EQ(client->Post(kWorldIcao)->status, 200); // the count is used up

    // endpoint=all sets the switch on every endpoint, checked here on Clock and Path.
    ASSERT_EQ(client->Post("/__feedsim/faults?endpoint=all&nonjson=1")->status, 200);
    EXPECT_TRUE(server->fault(Endpoint::Clock).nonJson);
    EXPECT_TRUE(server->fault(Endpoint::Path).nonJson);
    ASSERT_EQ(client->Post("/__feedsim/reset")->status, 200);
    EXPECT_FALSE(server->fault(Endpoint::Feed).any());
    EXPECT_FALSE(server->fault(Endpoint::Clock).any());
}

TEST_F(ControlTest, ControlEndpointRejectsBadSwitches)
{
    // Each query is invalid in one way: an unknown endpoint, a status of 99, a negative delay, a
    // non-numeric flag, an unknown switch, and no endpoint at all.
    for (const char *query : {"endpoint=radar&close=1", "endpoint=timesync&status=99", "endpoint=timesync&delay_ms=-1",
                              "endpoint=timesync&close=yes", "endpoint=timesync&explode=1", "close=1"}) {
        auto res = client->Post(std::string("/__feedsim/faults?") + query);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << query;
        EXPECT_TRUE(parseJson(res->body).object().contains(QStringLiteral("error"))) << query;
    }
    // No rejected query may leave a partial switch behind on timesync.
    EXPECT_FALSE(server->fault(Endpoint::Clock).any());
}

TEST_F(ControlTest, StartupFaultsComeFromTheOptions)
{
    // A second server with 200 aircraft is built from options, while the fixture's server stays up
    // unused.
    ServerOptions o = frozenOptions(7, 200);
    FaultSpec s;
    s.emptyArray = true;
    o.faults.emplace_back(Endpoint::Feed, s);
    FeedSimServer faulty(o);
    ASSERT_TRUE(faulty.start());
    httplib::Client c("127.0.0.1", faulty.port());
    // A fault listed in the options is active from the first request, with no control call needed.
    EXPECT_EQ(c.Post(kWorldIcao)->body, "{\"planes\":[]}");
}

TEST_F(ControlTest, StopEndsADelayedReplyPromptly)
{
    FaultSpec s;
    // A 60-second delay would far outlast the 5-second bound below unless stop interrupts it.
    s.delayMs = 60000;
    server->setFault(Endpoint::Clock, s);
    std::thread waiting([port = server->port()] {
        httplib::Client c("127.0.0.1", port);
        c.Get("/APPAPI/timesync.php");
    });
    // The short sleep gives the request time to reach the server before stop, so the delay is
    // normally already under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto started = std::chrono::steady_clock::now();
    server->stop();
    waiting.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

} // namespace
