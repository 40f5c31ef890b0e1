// The alert list client against the simulator's alert service on loopback: what it asks, what it
// makes of every kind of reply, and what it never does (request without a token, log the token,
// call back after it is gone).
#include "core/alerts/AlertListClient.h"

#include "platform/foundation/ServiceAddresses.h"
#include "tests/feedsim/AlertTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using feedsim::Endpoint;
using feedsim::FaultSpec;
using feedsim::test::anywhereAlert;
using feedsim::test::faultWith;
using feedsim::test::kNewAlert;
using feedsim::test::kOwner;
using korvane::test::capturedLog;
using korvane::test::clearCapturedLog;
using korvane::test::logContains;
using korvane::test::spinUntil;

// SetUp points the app API at the simulator and registers kOwner's device. It then sends two
// alerts, each answered "1": one type 3 with no bounds and one type 0 with bounds. Finally it
// clears the log so each test sees only its own lines.
class AlertListFetch : public feedsim::test::AlertServiceFixture
{
protected:
    void SetUp() override
    {
        AlertServiceFixture::SetUp();
        ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(platform::Service::AppApi,
                                                           QString::fromStdString(server->baseUrl())));
        registerDevice(kOwner);
        ASSERT_EQ(send(kNewAlert, anywhereAlert("3", "7700", kOwner)), "1");
        auto located = anywhereAlert("0", "G-ABCD", kOwner);
        // Setting the four bounds is what makes this alert not "anywhere", as the list test
        // expects.
        located["maxlat"] = "52.000000";
        located["minlat"] = "51.000000";
        located["maxlon"] = "0.900000";
        located["minlon"] = "-1.100000";
        ASSERT_EQ(send(kNewAlert, located), "1");
        clearCapturedLog();
    }
    void TearDown() override
    {
        // Restores the default service addresses so other suites do not reach this test's server.
        platform::ServiceAddresses::reset();
        AlertServiceFixture::TearDown();
    }

    // The alerts the client hands over, or nullopt when it hands over nothing.
    std::optional<QList<AlertObject>> fetch(AlertListClient &client, const QString &token)
    {
        // nullopt is returned when the fetch stops without calling back, which is how a failed
        // request shows here.
        std::optional<QList<AlertObject>> got;
        client.fetch(token, [&got](const QList<AlertObject> &alerts) { got = alerts; });
        spinUntil([&] { return got.has_value() || !client.isFetching(); });
        return got;
    }

    // The same string used to register the device, so this token owns both alerts.
    const QString token = QString::fromStdString(kOwner);
};

TEST_F(AlertListFetch, GivesTheDevicesAlertsInTheServicesOrder)
{
    AlertListClient client;
    const auto alerts = fetch(client, token);
    ASSERT_TRUE(alerts);
    ASSERT_EQ(alerts->size(), 2);
    // Order follows the order the two alerts were sent in SetUp.
    EXPECT_EQ(alerts->at(0).alertvalue, "7700");
    EXPECT_EQ(alerts->at(0).typeCode(), 3);
    EXPECT_TRUE(alerts->at(0).isAnywhere());
    EXPECT_EQ(alerts->at(1).alertvalue, "G-ABCD");
    EXPECT_FALSE(alerts->at(1).isAnywhere());
    EXPECT_NE(alerts->at(0).alertid, alerts->at(1).alertid);
    EXPECT_FALSE(alerts->at(1).alertid.isEmpty());
}

TEST_F(AlertListFetch, AnotherDeviceSeesNoneOfThem)
{
    AlertListClient client;
    const auto alerts = fetch(client, QString::fromStdString(feedsim::test::kStranger));
    ASSERT_TRUE(alerts);
    EXPECT_TRUE(alerts->isEmpty());
}

TEST_F(AlertListFetch, WithoutATokenNothingIsAskedAndTheListIsEmpty)
{
    server->clearRecentRequests();
    AlertListClient client;
    std::optional<QList<AlertObject>> got;
    client.fetch(QString(), [&got](const QList<AlertObject> &alerts) { got = alerts; });
    // Checked with no spinning: with an empty token the callback runs before fetch returns.
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isEmpty());
    EXPECT_FALSE(client.isFetching());
    // A token again: the request goes out, so the check above would have seen one.
    fetch(client, token);
    const auto requests = server->recentRequests();
    // The request list was cleared just before, so exactly one request means the tokenless fetch
    // sent none.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, feedsim::test::kListAlerts);
}

TEST_F(AlertListFetch, AFailedRequestIsLoggedAndHandsOverNothing)
{
    const struct {
        const char *name;
        std::function<void(FaultSpec &)> fault;
    } cases[] = {
        {"error status", [](FaultSpec &s) { s.status = 503; }},
        {"not JSON", [](FaultSpec &s) { s.nonJson = true; }},
        {"cut off", [](FaultSpec &s) { s.truncate = true; }},
        {"connection closed", [](FaultSpec &s) { s.close = true; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clearCapturedLog();
        // Each fault gets its own client and a cleared log, so one case's log line cannot satisfy
        // the next.
        server->setFault(Endpoint::AlertList, faultWith(c.fault));
        AlertListClient client;
        EXPECT_FALSE(fetch(client, token).has_value());
        EXPECT_TRUE(logContains(QStringLiteral("Alert list request failed, list kept")));
    }
}

// Entries without an alert id are skipped; an alert whose other values cannot be read is kept
// by its id, with those values empty, so that it can still be seen and deleted.
TEST_F(AlertListFetch, EntriesWithoutAnIdAreSkippedAndUnreadableAlertsKept)
{
    AlertListClient client;
    const auto whole = fetch(client, token);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->size(), 2);

    // With bad rows, the reply still yields both alerts by id. The log counts 3 entries skipped
    // for lacking an id and 1 kept with unreadable values.
    server->setFault(Endpoint::AlertList, faultWith([](FaultSpec &s) { s.badRows = true; }));
    const auto alerts = fetch(client, token);
    ASSERT_TRUE(alerts);
    ASSERT_EQ(alerts->size(), 2);
    EXPECT_EQ(alerts->at(0).alertvalue, "7700");
    EXPECT_EQ(alerts->at(0).typeCode(), 3);
    // The second alert: its id only.
    EXPECT_EQ(alerts->at(1).alertid, whole->at(1).alertid);
    EXPECT_TRUE(alerts->at(1).alertvalue.isEmpty());
    // The empty value shows as "N/A", and the type reads -1.
    EXPECT_EQ(alerts->at(1).valueText(), "N/A");
    EXPECT_EQ(alerts->at(1).typeCode(), -1);
    EXPECT_TRUE(alerts->at(1).isAnywhere());
    EXPECT_TRUE(logContains(QStringLiteral("Skipped 3 alert list entries without an alert id")));
    EXPECT_TRUE(logContains(QStringLiteral("Kept 1 alert list entries with values that cannot be read")));
}

TEST_F(AlertListFetch, AnEmptyReplyIsAnEmptyList)
{
    server->setFault(Endpoint::AlertList, faultWith([](FaultSpec &s) { s.empty = true; }));
    AlertListClient client;
    const auto alerts = fetch(client, token);
    ASSERT_TRUE(alerts);
    EXPECT_TRUE(alerts->isEmpty());
}

TEST_F(AlertListFetch, AClientGoneBeforeTheReplyCallsNothing)
{
    // The 300 ms delay lets the client be destroyed while its request is still open.
    server->setFault(Endpoint::AlertList, faultWith([](FaultSpec &s) { s.delayMs = 300; }));
    bool called = false;
    {
        AlertListClient client;
        client.fetch(token, [&called](const QList<AlertObject> &) { called = true; });
        ASSERT_TRUE(client.isFetching());
    }
    // The condition is never true, so this waits the full 600 ms, longer than the delay, before
    // checking that the callback never ran.
    spinUntil([] { return false; }, 600);
    EXPECT_FALSE(called);
}

TEST_F(AlertListFetch, TheTokenIsNeverLogged)
{
    // A failed request and a reply with bad rows each write log lines, and every line is then
    // checked for the token.
    server->setFault(Endpoint::AlertList, faultWith([](FaultSpec &s) { s.status = 500; }));
    AlertListClient client;
    fetch(client, token);
    server->setFault(Endpoint::AlertList, faultWith([](FaultSpec &s) { s.badRows = true; }));
    fetch(client, token);
    ASSERT_FALSE(capturedLog().isEmpty());
    for (const QString &line : capturedLog())
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
}

} // namespace
