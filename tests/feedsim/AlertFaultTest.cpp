/*
 * Each parameterised case sets one fault on one alert-service endpoint, sends that endpoint's own
 * request on a fresh connection while timing it, and hands the result, the time and the fixture to
 * the case's check. The fixture first registers the owner, adds alert 1, queues one push payload
 * and records the fault-free alert list. With alertCount, payloadKept and normalList, a check can
 * then tell a spoiled answer from a changed store. After each case the alert list is asked again,
 * to show that the fault touched only its own endpoint. A further test sets faults through the
 * control endpoint by name.
 */
#include "tests/feedsim/AlertTestSupport.h"

#include <algorithm>
#include <chrono>
#include <functional>

using namespace feedsim;
using namespace feedsim::test;

namespace {

// payloadKept re-serializes the polled payload compactly and compares it with this string, so the
// string must stay in compact form.
const std::string kPending = "{\"n\":1}";

// The using-declarations make the base fixture's helpers public, so the case lambdas can reach
// them through Outcome::t.
class AlertFaultFixture : public AlertServiceFixture {
public:
    using AlertServiceFixture::list;
    using AlertServiceFixture::poll;
    using AlertServiceFixture::send;
    using AlertServiceFixture::server;

    // The owner with alert 1 (squawk 7700 anywhere) and one pending payload.
    void SetUp() override
    {
        AlertServiceFixture::SetUp();
        // Order matters: the device is registered before alert 1 is added and before a payload is
        // queued for its token. normalList is taken last, while no fault is set.
        ASSERT_EQ(registerDevice(kOwner), "1");
        ASSERT_EQ(send(kNewAlert, anywhereAlert("3", "7700", kOwner)), "1");
        ASSERT_EQ(inject("{\"token\":\"" + kOwner + "\",\"payload\":" + kPending + "}"), 200);
        normalList = list(kOwner);
    }

    // The endpoint's request as the application sends it, on a connection of its own.
    httplib::Result request(Endpoint e)
    {
        // A new client for each request keeps a closed connection from spoiling the fixture's own
        // client, which is used afterwards.
        httplib::Client c("127.0.0.1", server->port());
        // 30 seconds is far above the 150 ms delays the cases set.
        c.set_read_timeout(std::chrono::seconds(30));
        switch (e) {
        case Endpoint::NewDevice:
            // Registers a new token. newDeviceClose later tries to add an alert for that token and
            // expects "0".
            return c.Post(kNewDevice, formParams(registration(deviceToken(5))));
        case Endpoint::ChangeDevice:
            // Moves the owner's alerts to another token, which is why changeDeviceNonJson expects
            // the owner to have none left.
            return c.Post(kChangeDevice, formParams({{"cmd", "change"},
                                                     {"oldtoken", kOwner},
                                                     {"newtoken", deviceToken(6)},
                                                     {"name", "org.korvane.app"}}));
        case Endpoint::NewAlert:
            return c.Post(kNewAlert, formParams(anywhereAlert("4", "B74", kOwner)));
        case Endpoint::EditAlert: {
            // An edit is the new-alert form without alerttype and with alertid 1.
            Form edit = anywhereAlert("3", "7600", kOwner);
            edit.erase("alerttype");
            edit["alertid"] = "1";
            return c.Post(kEditAlert, formParams(edit));
        }
        case Endpoint::RemoveAlert:
            return c.Post(kRemoveAlert, formParams({{"alertid", "1"}, {"devicetoken", kOwner}}));
        case Endpoint::AlertList:
            return c.Post(kListAlerts, formParams({{"devicetoken", kOwner}}));
        case Endpoint::PushPoll:
            // wait=0 asks the poll not to wait for a payload.
            return c.Get("/__feedsim/push/poll?wait=0&token=" + kOwner);
        default:
            break;
        }
        // ADD_FAILURE is not fatal, so a result is still returned for the caller to check.
        ADD_FAILURE() << "not an endpoint of the alert service";
        return c.Get("/");
    }

    size_t alertCount() { return size_t(parseJson(list(kOwner)).object().value(QStringLiteral("alerts")).toArray().size()); }

    // The pending payload is still there for a poll without faults.
    bool payloadKept()
    {
        // Clears every fault before polling, so the poll sees the store as it is; this also lifts
        // the case's own fault.
        server->clearFaults();
        const QJsonArray a = poll(kOwner);
        // True only for exactly one payload equal to kPending.
        return a.size() == 1 && QJsonDocument(a[0].toObject()).toJson(QJsonDocument::Compact).toStdString() == kPending;
    }

    std::string normalList;
};

// Holds references into the running test, so an Outcome must not outlive the check call.
struct Outcome {
    httplib::Result &res;
    std::chrono::milliseconds elapsed;
    AlertFaultFixture &t;
};

struct AlertFaultCase {
    const char *name;
    Endpoint endpoint;
    FaultSpec fault;
    std::function<void(const Outcome &)> check;
};

// Lets gtest print a case by its name rather than as raw bytes.
[[maybe_unused]] void PrintTo(const AlertFaultCase &c, std::ostream *os) { *os << c.name; }

class AlertFaultTest : public AlertFaultFixture, public ::testing::WithParamInterface<AlertFaultCase> {};

TEST_P(AlertFaultTest, DoesWhatItSays)
{
    const AlertFaultCase &c = GetParam();
    server->setFault(c.endpoint, c.fault);
    const auto started = std::chrono::steady_clock::now();
    auto res = request(c.endpoint);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    c.check(Outcome{res, elapsed, *this});
    // The other endpoints are untouched.
    if (c.endpoint != Endpoint::AlertList) {
        auto other = client->Post(kListAlerts, formParams({{"devicetoken", kOwner}}));
        ASSERT_TRUE(other);
        EXPECT_EQ(other->status, 200);
    }
}

// The name generator uses each case's name, so names must be unique and valid as test names.
INSTANTIATE_TEST_SUITE_P(
    Switches, AlertFaultTest,
    ::testing::Values(
        AlertFaultCase{"newDeviceDelay", Endpoint::NewDevice, faultWith([](FaultSpec &s) { s.delayMs = 150; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           // The delay holds the answer back but leaves it unchanged.
                           EXPECT_GE(o.elapsed.count(), 150);
                           EXPECT_EQ(o.res->body, "1");
                       }},
        AlertFaultCase{"newDeviceClose", Endpoint::NewDevice, faultWith([](FaultSpec &s) { s.close = true; }),
                       [](const Outcome &o) {
                           // Close drops the connection without an answer, and the device is not
                           // registered.
                           EXPECT_FALSE(o.res);
                           // The closed request was not carried out.
                           EXPECT_EQ(o.t.send(kNewAlert, anywhereAlert("3", "7700", deviceToken(5))), "0");
                       }},
        AlertFaultCase{"changeDeviceNonJson", Endpoint::ChangeDevice, faultWith([](FaultSpec &s) { s.nonJson = true; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           EXPECT_EQ(o.res->get_header_value("Content-Type"), "text/html");
                           // The answer is HTML instead of "1", yet the change took effect.
                           EXPECT_NE(o.res->body, "1");
                           // Only the answer is spoiled: the alerts moved.
                           EXPECT_EQ(o.t.alertCount(), 0u);
                       }},
        AlertFaultCase{"newAlertStatus", Endpoint::NewAlert, faultWith([](FaultSpec &s) { s.status = 503; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           EXPECT_EQ(o.res->status, 503);
                           EXPECT_TRUE(isJson(o.res->body));
                           // The answer is a 503 with a JSON body, yet the alert was stored, so
                           // the owner now has two.
                           EXPECT_EQ(o.t.alertCount(), 2u);
                       }},
        AlertFaultCase{"newAlertEmpty", Endpoint::NewAlert, faultWith([](FaultSpec &s) { s.empty = true; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           EXPECT_EQ(o.res->status, 200);
                           EXPECT_EQ(o.res->body, "");
                       }},
        AlertFaultCase{"newAlertBadRows", Endpoint::NewAlert, faultWith([](FaultSpec &s) { s.badRows = true; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           // A stray newline follows the id.
                           EXPECT_EQ(o.res->body, "1\n");
                       }},
        AlertFaultCase{"newAlertClose", Endpoint::NewAlert, faultWith([](FaultSpec &s) { s.close = true; }),
                       [](const Outcome &o) {
                           EXPECT_FALSE(o.res);
                           // Unlike the status fault, close stops the alert from being stored.
                           EXPECT_EQ(o.t.alertCount(), 1u);
                       }},
        AlertFaultCase{"editAlertTruncate", Endpoint::EditAlert, faultWith([](FaultSpec &s) { s.truncate = true; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           EXPECT_EQ(o.res->status, 200);
                           EXPECT_EQ(o.res->body, "");
                       }},
        AlertFaultCase{"removeAlertStatus", Endpoint::RemoveAlert, faultWith([](FaultSpec &s) { s.status = 500; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           EXPECT_EQ(o.res->status, 500);
                           EXPECT_NE(o.res->body, "1");
                       }},
        AlertFaultCase{"alertListTruncate", Endpoint::AlertList, faultWith([](FaultSpec &s) { s.truncate = true; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           EXPECT_FALSE(o.res->body.empty());
                           // A truncated list is a non-empty prefix of the fault-free list and no
                           // longer parses.
                           EXPECT_EQ(o.t.normalList.compare(0, o.res->body.size(), o.res->body), 0);
                           EXPECT_FALSE(isJson(o.res->body));
                       }},
        AlertFaultCase{"alertListEmpty", Endpoint::AlertList, faultWith([](FaultSpec &s) { s.empty = true; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           // The empty fault gives an object with an empty alerts array, not an
                           // empty body.
                           EXPECT_EQ(o.res->body, "{\"alerts\":[]}");
                       }},
        AlertFaultCase{"alertListEmptyArray", Endpoint::AlertList, faultWith([](FaultSpec &s) { s.emptyArray = true; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           // A bare array stands in place of the object.
                           EXPECT_EQ(o.res->body, "[]");
                       }},
        AlertFaultCase{"alertListBadRows", Endpoint::AlertList, faultWith([](FaultSpec &s) { s.badRows = true; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           ASSERT_TRUE(isJson(o.res->body));
                           const QJsonArray entries =
                               parseJson(o.res->body).object().value(QStringLiteral("alerts")).toArray();
                           const QJsonValue real =
                               parseJson(o.t.normalList).object().value(QStringLiteral("alerts")).toArray().first();
                           // The real alert appears once among at least three entries; the others
                           // are the added bad rows.
                           EXPECT_EQ(std::count(entries.begin(), entries.end(), real), 1);
                           EXPECT_GE(entries.size(), 3);
                       }},
        AlertFaultCase{"pushPollDelay", Endpoint::PushPoll, faultWith([](FaultSpec &s) { s.delayMs = 150; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           EXPECT_GE(o.elapsed.count(), 150);
                           // Even when delayed, the poll still hands out the pending payload.
                           EXPECT_EQ(o.res->body, "[" + kPending + "]");
                       }},
        AlertFaultCase{"pushPollEmpty", Endpoint::PushPoll, faultWith([](FaultSpec &s) { s.empty = true; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           EXPECT_EQ(o.res->body, "[]");
                           // The empty, status, non-JSON and close faults hand out nothing, so the
                           // payload is still queued for a later clean poll.
                           EXPECT_TRUE(o.t.payloadKept());
                       }},
        AlertFaultCase{"pushPollStatus", Endpoint::PushPoll, faultWith([](FaultSpec &s) { s.status = 503; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           EXPECT_EQ(o.res->status, 503);
                           EXPECT_TRUE(o.t.payloadKept());
                       }},
        AlertFaultCase{"pushPollNonJson", Endpoint::PushPoll, faultWith([](FaultSpec &s) { s.nonJson = true; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           EXPECT_FALSE(isJson(o.res->body));
                           EXPECT_TRUE(o.t.payloadKept());
                       }},
        AlertFaultCase{"pushPollClose", Endpoint::PushPoll, faultWith([](FaultSpec &s) { s.close = true; }),
                       [](const Outcome &o) {
                           EXPECT_FALSE(o.res);
                           EXPECT_TRUE(o.t.payloadKept());
                       }},
        AlertFaultCase{"pushPollBadRows", Endpoint::PushPoll, faultWith([](FaultSpec &s) { s.badRows = true; }),
                       [](const Outcome &o) {
                           ASSERT_TRUE(o.res);
                           const QJsonArray a = parseJson(o.res->body).array();
                           EXPECT_EQ(std::count(a.begin(), a.end(), QJsonValue(parseJson(kPending).object())), 1);
                           // The real payload appears once among at least three entries.
                           EXPECT_GE(a.size(), 3);
                           // Handed out: a later poll finds nothing.
                           o.t.server->clearFaults();
                           // The payload counts as handed out even though bad rows surround it, so
                           // a clean poll afterwards finds nothing.
                           EXPECT_TRUE(o.t.poll(kOwner).isEmpty());
                       }}),
    [](const auto &info) { return std::string(info.param.name); });

using AlertFaultControlTest = AlertFaultFixture;

TEST_F(AlertFaultControlTest, ControlEndpointKnowsTheNewEndpoints)
{
    // Faults can be set by endpoint name through the control endpoint. With count=1 the fault
    // applies once, so the list asked for right after it equals normalList. The answer names the
    // known endpoints, push_poll among them.
    auto set = client->Post("/__feedsim/faults?endpoint=get_user_alerts&status=502&count=1");
    ASSERT_TRUE(set);
    ASSERT_EQ(set->status, 200) << set->body;
    EXPECT_TRUE(parseJson(set->body).object().contains(QStringLiteral("push_poll")));
    auto res = client->Post(kListAlerts, formParams({{"devicetoken", kOwner}}));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 502);
    EXPECT_EQ(list(kOwner), normalList);

    // An unknown name is refused with 400, and the answer lists valid names.
    auto bad = client->Post("/__feedsim/faults?endpoint=apns&status=500");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    EXPECT_NE(bad->body.find("apns_new_alert"), std::string::npos);

    // "all" reaches the alert service too, and the reset clears it.
    ASSERT_EQ(client->Post("/__feedsim/faults?endpoint=all&empty=1")->status, 200);
    // "all" also sets the empty fault on the alert service, so a new alert answers with an empty
    // body; the reset then lifts it.
    EXPECT_EQ(client->Post(kNewAlert, formParams(anywhereAlert("3", "7600", kOwner)))->body, "");
    ASSERT_EQ(client->Post("/__feedsim/reset")->status, 200);
    EXPECT_FALSE(server->fault(Endpoint::NewAlert).any());
}

} // namespace
