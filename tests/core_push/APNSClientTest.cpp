/*
 * Tests the alert and device-registration requests that APNSDelegate and APNSManager send, against
 * two feed simulators: the app API service and the web service. Each alert call builds a form,
 * posts it to one service and reports one outcome to its delegate. outcomeOf() waits for that
 * outcome while the simulators record what arrived, so targets and forms can be compared, with
 * tokens masked. Faults set on an endpoint show which failures end with NO and which log "fail! ".
 * The delegate is held weakly, and registerDeviceWithServer stores the token, registers it, and
 * announces a change when it differs from the stored one.
 */
#include "core/push/APNSDelegate.h"
#include "core/push/APNSDelegateProtocol.h"
#include "core/push/APNSManager.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/feedsim/AlertTestSupport.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"
#include "tools/feedsim/src/AlertStore.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include <cmath>

using namespace feedsim::test;
using korvane::test::spinUntil;

namespace {

// Collects the outcomes an alert request reports, in a list that outlives it.
class Outcomes : public QObject, public APNSDelegateProtocol
{
public:
    // The sink belongs to the test, so outcomes can still be read after this delegate is
    // destroyed.
    explicit Outcomes(QList<bool> *sink) : m_sink(sink) {}
    void didFinishServerComms(bool success) override { m_sink->append(success); }

private:
    QList<bool> *m_sink;
};

// The same without QObject, for the weak-pointer form.
class SharedOutcomes : public APNSDelegateProtocol
{
public:
    // Not a QObject, so setDelegate accepts it only as a weak_ptr; a plain pointer to it is
    // refused, as a later test shows.
    void didFinishServerComms(bool success) override { results.append(success); }
    QList<bool> results;
};

// A form as the simulator recorded it (device tokens cut to their ends).
Form formOf(const feedsim::RequestRecord &record)
{
    // The recorded body is form-encoded; each pair is decoded and copied into the Form, with
    // tokens as the simulator masked them.
    Form form;
    const QUrlQuery query(QString::fromStdString(record.form));
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        form[key.toStdString()] = value.toStdString();
    return form;
}

// A fault of the simulator for `count` requests (0: every request until cleared). A closed
// connection is best set for every request: the network layer may send a request again after
// one.
feedsim::FaultSpec faultOf(const std::function<void(feedsim::FaultSpec &)> &set, int count = 1)
{
    feedsim::FaultSpec f;
    set(f);
    // The count is set after the callback runs, so it always comes from this argument.
    f.count = count;
    return f;
}

// Expected forms compare against this, since the simulator records tokens masked.
std::string masked(const std::string &token) { return feedsim::maskTokens(token); }

// registerDeviceWithServer takes raw bytes, while storedDeviceToken() gives back the hex text, as
// the tests compare it with the original string.
QByteArray tokenBytes(const std::string &token) { return QByteArray::fromHex(QByteArray::fromStdString(token)); }

// Two simulators: the app API service (the fixture's `server`) and the web service, where
// alerts are created. The device kOwner is known to both and owns alert 1 on the app API.
class APNSClientTest : public AlertServiceFixture
{
protected:
    void SetUp() override
    {
        AlertServiceFixture::SetUp();
        // A second simulator, for the web service, with the same options as the fixture's own.
        webServer = std::make_unique<feedsim::FeedSimServer>(options());
        ASSERT_TRUE(webServer->start());
        web = std::make_unique<httplib::Client>("127.0.0.1", webServer->port());
        // Both services point at the simulators for the length of the test; TearDown resets the
        // addresses.
        platform::ServiceAddresses::setBaseUrl(platform::Service::AppApi, QString::fromStdString(server->baseUrl()));
        platform::ServiceAddresses::setBaseUrl(platform::Service::Web, QString::fromStdString(webServer->baseUrl()));
        // The owner is registered on both services before alert 1 is created on the app API.
        ASSERT_EQ(registerDevice(kOwner), "1");
        ASSERT_EQ(web->Post(kNewDevice, formParams(registration(kOwner)))->body, "1");
        ASSERT_EQ(send(kNewAlert, anywhereAlert("3", "7700", kOwner)), "1");
        // Setup traffic is dropped, so each test counts only its own requests.
        server->clearRecentRequests();
        webServer->clearRecentRequests();
        // The stored token is cleared in the defaults and in the manager, so each test chooses
        // whether a token exists.
        platform::UserDefaults::standard().removeObjectForKey(APNSManager::kDeviceTokenKey);
        manager.setStoredDeviceToken(QString());
        korvane::test::clearCapturedLog();
    }

    void TearDown() override
    {
        // Tokens may reach the log only masked; a raw token anywhere in the captured log fails the
        // test.
        for (const std::string &token : {kOwner, kStranger, kUnregistered})
            EXPECT_FALSE(korvane::test::logContains(QString::fromStdString(token))) << "a token reached the log";
        platform::ServiceAddresses::reset();
    }

    // The requests of one path that a simulator has answered (or closed).
    static std::vector<feedsim::RequestRecord> requestsTo(const feedsim::FeedSimServer &sim, const std::string &path)
    {
        std::vector<feedsim::RequestRecord> out;
        for (const auto &r : sim.recentRequests())
            if (r.target == path)
                out.push_back(r);
        return out;
    }

    // Runs `send` and waits for the outcome it reports.
    std::optional<bool> outcomeOf(const std::function<void(APNSDelegate &)> &send)
    {
        // A fresh client per call, so no delegate or pending request carries over between cases.
        APNSDelegate client(&manager);
        QList<bool> results;
        Outcomes delegate(&results);
        client.setDelegate(&delegate);
        send(client);
        // Spins the event loop for up to 10000 until an outcome arrives. nullopt means none came,
        // which shows up in the caller's comparison.
        if (!spinUntil([&] { return !results.isEmpty(); }, 10000))
            return std::nullopt;
        // A second call of the delegate would show here as a size above 1.
        EXPECT_EQ(results.size(), 1);
        return results.first();
    }

    // Shared by the whole test; its stored token decides whether forms carry a token field.
    APNSManager manager;
    std::unique_ptr<feedsim::FeedSimServer> webServer;
    std::unique_ptr<httplib::Client> web;
};

// ---------------------------------------------------------------------------------------------
// The forms of the alert requests, the service each goes to, and the outcome reported.

TEST_F(APNSClientTest, AlertFormsTable)
{
    // Every case in the table posts with the owner's token.
    manager.setStoredDeviceToken(QString::fromStdString(kOwner));
    const std::string token = masked(kOwner);
    // APNSAlertArea::anywhere() sends ±180 as both the latitude and the longitude bounds, in
    // six-decimal form.
    const std::string anywhere = "180.000000";
    struct Case {
        const char *name;
        std::function<void(APNSDelegate &)> send;
        bool toWeb;
        std::string path;
        Form form;
        bool outcome;
    };
    // Cases run in order against shared service state. "delete" removes alert 1, so "deleteAgain"
    // is refused. Creates go to the web service, while edits and deletes go to the app API, and
    // deletes name the token devicetoken.
    const std::vector<Case> cases = {
        {"createAnywhere", [](APNSDelegate &c) { c.registerAlertWithType(APNSAlertType::Squawk, APNSAlertArea::anywhere(), "7700"); },
         true, kNewAlert,
         {{"alerttype", "3"}, {"maxlat", anywhere}, {"maxlon", anywhere}, {"minlat", "-" + anywhere},
          {"minlon", "-" + anywhere}, {"alertdata", "7700"}, {"token", token}}, true},
        {"createInRegion",
         [](APNSDelegate &c) {
             // fromRegion takes a centre and spans and sends the centre ± half the span: 51.5 ±
             // 0.5 gives 52 and 51, and -0.5 ± 1.5 gives 1 and -2.
             c.registerAlertWithType(APNSAlertType::Registration, APNSAlertArea::fromRegion(51.5, -0.5, 1.0, 3.0), "G-ABCD");
         },
         true, kNewAlert,
         {{"alerttype", "0"}, {"maxlat", "52.000000"}, {"maxlon", "1.000000"}, {"minlat", "51.000000"},
          {"minlon", "-2.000000"}, {"alertdata", "G-ABCD"}, {"token", token}}, true},
        {"createTextsAsGiven",
         [](APNSDelegate &c) { c.registerAlertWithType("1", "52.500000", "51.500000", "0.500000", "-0.500000", "BA 12"); },
         true, kNewAlert,
         {{"alerttype", "1"}, {"maxlat", "52.500000"}, {"maxlon", "0.500000"}, {"minlat", "51.500000"},
          {"minlon", "-0.500000"}, {"alertdata", "BA 12"}, {"token", token}}, true},
        // A field with no value is left out on its own: the token still goes.
        {"createWithoutValue",
         [](APNSDelegate &c) { c.registerAlertWithType(APNSAlertType::Squawk, APNSAlertArea::anywhere(), ""); },
         true, kNewAlert,
         {{"alerttype", "3"}, {"maxlat", anywhere}, {"maxlon", anywhere}, {"minlat", "-" + anywhere},
          {"minlon", "-" + anywhere}, {"token", token}}, false},
        {"createBoundNotANumber",
         [](APNSDelegate &c) {
             // A NaN bound is left out of the form, like an empty value, and the service then
             // refuses the alert.
             APNSAlertArea area = APNSAlertArea::fromRegion(51.5, -0.5, 1.0, 3.0);
             area.maxLat = std::nan("");
             c.registerAlertWithType(APNSAlertType::Squawk, area, "7700");
         },
         true, kNewAlert,
         {{"alerttype", "3"}, {"maxlon", "1.000000"}, {"minlat", "51.000000"}, {"minlon", "-2.000000"},
          {"alertdata", "7700"}, {"token", token}}, false},
        {"edit", [](APNSDelegate &c) { c.editAlert("1", APNSAlertArea::fromRegion(10.0, 20.0, 2.0, 2.0), "7600"); },
         false, kEditAlert,
         {{"alertid", "1"}, {"maxlat", "11.000000"}, {"maxlon", "21.000000"}, {"minlat", "9.000000"},
          {"minlon", "19.000000"}, {"alertdata", "7600"}, {"token", token}}, true},
        {"editUnknownAlert", [](APNSDelegate &c) { c.editAlert("999", APNSAlertArea::anywhere(), "7600"); }, false, kEditAlert,
         {{"alertid", "999"}, {"maxlat", anywhere}, {"maxlon", anywhere}, {"minlat", "-" + anywhere},
          {"minlon", "-" + anywhere}, {"alertdata", "7600"}, {"token", token}}, false},
        {"delete", [](APNSDelegate &c) { c.deleteAlertWithid("1"); }, false, kRemoveAlert,
         {{"alertid", "1"}, {"devicetoken", token}}, true},
        {"deleteAgain", [](APNSDelegate &c) { c.deleteAlertWithid("1"); }, false, kRemoveAlert,
         {{"alertid", "1"}, {"devicetoken", token}}, false},
    };
    for (const Case &c : cases) {
        // Both request logs are cleared per case, so each case sees only its own traffic.
        server->clearRecentRequests();
        webServer->clearRecentRequests();
        EXPECT_EQ(outcomeOf(c.send), std::optional<bool>(c.outcome)) << c.name;
        // toWeb picks the simulator that must hold exactly one request on the path; the other must
        // hold none at all.
        const auto &target = c.toWeb ? *webServer : *server;
        const auto &other = c.toWeb ? *server : *webServer;
        const auto sent = requestsTo(target, c.path);
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent.front().method, "POST") << c.name;
        EXPECT_EQ(formOf(sent.front()), c.form) << c.name;
        EXPECT_TRUE(other.recentRequests().empty()) << c.name << " went to the wrong service";
    }
    // The web service holds the alerts made there.
    const std::string made = web->Post(kListAlerts, formParams({{"devicetoken", kOwner}}))->body;
    // Only the web service's list is checked, since the creates in the table posted there.
    EXPECT_NE(made.find("\"alertvalue\":\"G-ABCD\""), std::string::npos) << made;
    EXPECT_NE(made.find("\"alertvalue\":\"BA 12\""), std::string::npos) << made;
}

TEST_F(APNSClientTest, WithoutATokenTheTokenFieldsAreLeftOutAndTheServiceRefuses)
{
    // SetUp cleared the token, so no token field can be sent.
    ASSERT_TRUE(manager.storedDeviceToken().isEmpty());
    EXPECT_EQ(outcomeOf([](APNSDelegate &c) { c.registerAlertWithType(APNSAlertType::HexCode, APNSAlertArea::anywhere(), "4CA1B2"); }),
              std::optional<bool>(false));
    const auto created = requestsTo(*webServer, kNewAlert);
    ASSERT_EQ(created.size(), 1u);
    // Only the token is dropped; the other fields still go.
    EXPECT_EQ(formOf(created.front()).count("token"), 0u);
    EXPECT_EQ(formOf(created.front()).at("alertdata"), "4CA1B2");

    EXPECT_EQ(outcomeOf([](APNSDelegate &c) { c.deleteAlertWithid("1"); }), std::optional<bool>(false));
    const auto removed = requestsTo(*server, kRemoveAlert);
    ASSERT_EQ(removed.size(), 1u);
    // A delete without a token sends only the alert id, and the app API refuses it.
    EXPECT_EQ(formOf(removed.front()), (Form{{"alertid", "1"}}));
}

// ---------------------------------------------------------------------------------------------
// Outcomes under the service's faults: only a delivered "1" is YES, and every request ends
// with an outcome.

TEST_F(APNSClientTest, EveryFaultEndsWithNo)
{
    manager.setStoredDeviceToken(QString::fromStdString(kOwner));
    struct Case {
        const char *name;
        feedsim::FaultSpec fault;
        bool outcome;
        bool logged; // "fail! ..." for a request that was not delivered
    };
    // Only the fault-free and slow cases get a delivered "1". Status errors and a closed
    // connection log "fail! " because nothing was delivered, while bodies that arrive but are not
    // a plain "1" end with NO without that log line.
    const std::vector<Case> cases = {
        {"none", feedsim::FaultSpec{}, true, false},
        {"slow", faultOf([](auto &f) { f.delayMs = 300; }), true, false},
        {"status500", faultOf([](auto &f) { f.status = 500; }), false, true},
        {"status404", faultOf([](auto &f) { f.status = 404; }), false, true},
        {"closed", faultOf([](auto &f) { f.close = true; }, 0), false, true},
        {"halfABody", faultOf([](auto &f) { f.truncate = true; }), false, false},
        {"oneWithLineBreak", faultOf([](auto &f) { f.badRows = true; }), false, false},
        {"emptyBody", faultOf([](auto &f) { f.empty = true; }), false, false},
        {"errorPage", faultOf([](auto &f) { f.nonJson = true; }), false, false},
    };
    for (const Case &c : cases) {
        korvane::test::clearCapturedLog();
        // Only the web service's create endpoint is faulted; clearFaults after each case restores
        // it.
        webServer->setFault(feedsim::Endpoint::NewAlert, c.fault);
        EXPECT_EQ(outcomeOf([](APNSDelegate &client) {
                      client.registerAlertWithType(APNSAlertType::Squawk, APNSAlertArea::anywhere(), "7700");
                  }),
                  std::optional<bool>(c.outcome))
            << c.name;
        // The log line tells apart a request that was not delivered from a reply that was
        // delivered but refused.
        EXPECT_EQ(korvane::test::logContains(QStringLiteral("fail! ")), c.logged) << c.name;
        webServer->clearFaults();
    }
}

// ---------------------------------------------------------------------------------------------
// The delegate is held weakly.

TEST_F(APNSClientTest, AClosedScreenIsNeverCalledBack)
{
    manager.setStoredDeviceToken(QString::fromStdString(kOwner));
    // A 300 ms delay keeps the request running while the delegate is destroyed.
    feedsim::FaultSpec slow;
    slow.delayMs = 300;
    webServer->setFault(feedsim::Endpoint::NewAlert, slow);

    QList<bool> results;
    APNSDelegate client(&manager);
    auto screen = std::make_unique<Outcomes>(&results);
    client.setDelegate(screen.get());
    client.registerAlertWithType(APNSAlertType::Squawk, APNSAlertArea::anywhere(), "7700");
    screen.reset(); // the screen closes while the request runs
    // The client sees the delegate gone at once, since it keeps only a watching pointer.
    EXPECT_EQ(client.delegate(), nullptr);
    // The request still runs to the service after the delegate is gone.
    ASSERT_TRUE(spinUntil([&] { return requestsTo(*webServer, kNewAlert).size() == 1; }));
    // Spins 200 ms more after the request arrived, leaving time for any late callback.
    spinUntil([] { return false; }, 200);
    EXPECT_TRUE(results.isEmpty());

    // A delegate shared by weak pointer: released, never called.
    auto shared = std::make_shared<SharedOutcomes>();
    client.setDelegate(std::weak_ptr<APNSDelegateProtocol>(shared));
    client.deleteAlertWithid("1");
    // Copied before release, because the list is destroyed with the object.
    const auto keep = shared->results; // nothing yet
    shared.reset();
    ASSERT_TRUE(spinUntil([&] { return requestsTo(*server, kRemoveAlert).size() == 1; }));
    spinUntil([] { return false; }, 200);
    EXPECT_TRUE(keep.isEmpty());
}

TEST_F(APNSClientTest, ADelegateThatCannotBeWatchedIsRefused)
{
    // Declared before the call, so the refusal's warning is expected rather than failing the test.
    korvane::test::expectWarning(QStringLiteral("must be given as a weak pointer"));
    SharedOutcomes plain;
    APNSDelegate client(&manager);
    client.setDelegate(&plain);
    EXPECT_EQ(client.delegate(), nullptr);
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("must be given as a weak pointer")));
    // processComplete reports to any held delegate, so an empty list shows the refused pointer was
    // never kept.
    client.processComplete();
    EXPECT_TRUE(plain.results.isEmpty());
}

TEST_F(APNSClientTest, TheOutcomeArrivesAfterTheClientIsGoneButNotAfterClean)
{
    manager.setStoredDeviceToken(QString::fromStdString(kOwner));
    QList<bool> results;
    Outcomes screen(&results);
    {
        // This client is destroyed at the end of the block while its request runs, yet the outcome
        // still reaches the screen.
        APNSDelegate client(&manager);
        client.setDelegate(&screen);
        client.registerAlertWithType(APNSAlertType::Squawk, APNSAlertArea::anywhere(), "7700");
    }
    ASSERT_TRUE(spinUntil([&] { return results.size() == 1; }));
    EXPECT_TRUE(results.first());

    APNSDelegate client(&manager);
    client.setDelegate(&screen);
    // processComplete reports success without any request, adding a second true.
    client.processComplete();
    EXPECT_EQ(results, (QList<bool>{true, true}));
    client.registerAlertWithType(APNSAlertType::Squawk, APNSAlertArea::anywhere(), "7500");
    // clean() detaches the delegate: the request still reaches the service, but no third outcome
    // arrives.
    client.clean();
    ASSERT_TRUE(spinUntil([&] { return requestsTo(*webServer, kNewAlert).size() == 2; }));
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(results.size(), 2);
}

// ---------------------------------------------------------------------------------------------
// Device registration and token change.

TEST_F(APNSClientTest, AFirstTokenIsStoredAndRegisteredWithoutAChange)
{
    // A new manager loads its token from the defaults, which SetUp cleared.
    APNSManager fresh;
    ASSERT_TRUE(fresh.storedDeviceToken().isEmpty());
    fresh.registerDeviceWithServer(tokenBytes(kStranger));
    EXPECT_EQ(fresh.storedDeviceToken(), QString::fromStdString(kStranger));
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(APNSManager::kDeviceTokenKey),
              QString::fromStdString(kStranger));
    // On disk at once (before any event runs the defaults' own delayed write): a second defaults
    // object on the same file, as the next start has, reads it.
    EXPECT_EQ(platform::UserDefaults(platform::UserDefaults::standard().filePath()).stringForKey(APNSManager::kDeviceTokenKey),
              QString::fromStdString(kStranger))
        << "written to disk when stored";
    // A manager created now must load the same token.
    EXPECT_EQ(APNSManager().storedDeviceToken(), QString::fromStdString(kStranger)) << "kept for the next start";

    // Registration is sent asynchronously, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return requestsTo(*server, kNewDevice).size() == 1; }));
    EXPECT_EQ(formOf(requestsTo(*server, kNewDevice).front()),
              (Form{{"cmd", "reg"},
                    {"token", masked(kStranger)},
                    {"name", platform::DeviceInfo::bundleIdentifier().toStdString()},
                    {"appversion", platform::DeviceInfo::bundleShortVersion().toStdString()},
                    {"deviceversion", platform::DeviceInfo::systemVersion().toStdString()}}));
    // With no earlier token there is nothing to change, and nothing goes to the web service.
    EXPECT_TRUE(requestsTo(*server, kChangeDevice).empty());
    EXPECT_TRUE(webServer->recentRequests().empty());
    // The service knows the device now.
    EXPECT_EQ(send(kNewAlert, anywhereAlert("3", "7700", kStranger)), "1");
}

TEST_F(APNSClientTest, ANewTokenIsAnnouncedAndTheAlertsFollowIt)
{
    // The same token twice: each call registers it, and neither sends a change.
    manager.registerDeviceWithServer(tokenBytes(kOwner));
    manager.registerDeviceWithServer(tokenBytes(kOwner));
    ASSERT_TRUE(spinUntil([&] { return requestsTo(*server, kNewDevice).size() == 2; }));
    EXPECT_TRUE(requestsTo(*server, kChangeDevice).empty()) << "the same token again is only registered";

    // A different token is stored at once. It sends a change from the old token, then a
    // registration of the new one, making three registrations in all.
    manager.registerDeviceWithServer(tokenBytes(kStranger));
    EXPECT_EQ(manager.storedDeviceToken(), QString::fromStdString(kStranger));
    ASSERT_TRUE(spinUntil([&] {
        return requestsTo(*server, kChangeDevice).size() == 1 && requestsTo(*server, kNewDevice).size() == 3;
    }));
    EXPECT_EQ(formOf(requestsTo(*server, kChangeDevice).front()),
              (Form{{"cmd", "change"},
                    {"oldtoken", masked(kOwner)},
                    {"newtoken", masked(kStranger)},
                    {"name", platform::DeviceInfo::bundleIdentifier().toStdString()}}));
    EXPECT_EQ(formOf(requestsTo(*server, kNewDevice).back()).at("token"), masked(kStranger));
    // After the change, the service lists the owner's 7700 alert under the new token and nothing
    // under the old one.
    EXPECT_NE(list(kStranger).find("\"alertvalue\":\"7700\""), std::string::npos);
    EXPECT_EQ(list(kOwner).find("alertvalue"), std::string::npos);
}

TEST_F(APNSClientTest, RegistrationFaultsAreLoggedAndTriedAgainAtTheNextStart)
{
    struct Case {
        const char *name;
        feedsim::Endpoint endpoint;
        feedsim::FaultSpec fault;
        bool knownAnyway; // the service did the work and only the answer failed
        std::string token; // a device unknown before the case
    };
    // A 503 answer comes after the service registered the device. A connection closed on every try
    // means it never did, so an alert for that token is refused with "0".
    const std::vector<Case> cases = {
        {"registerRefused", feedsim::Endpoint::NewDevice, faultOf([](auto &f) { f.status = 503; }), true, kStranger},
        {"registerClosed", feedsim::Endpoint::NewDevice, faultOf([](auto &f) { f.close = true; }, 0), false, kUnregistered},
    };
    for (const Case &c : cases) {
        server->clearRecentRequests();
        korvane::test::clearCapturedLog();
        server->setFault(c.endpoint, c.fault);
        // Clearing the stored token keeps each case on the first-registration path. Otherwise the
        // previous case's token, left in the defaults, would turn this into a change.
        APNSManager fresh;
        fresh.setStoredDeviceToken(QString());
        fresh.registerDeviceWithServer(tokenBytes(c.token));
        // The wait ends on the logged failure, not on a request count, since a closed connection
        // may be tried more than once.
        ASSERT_TRUE(spinUntil([] { return korvane::test::logContains(QStringLiteral("fail! ")); })) << c.name;
        // The token is kept even though registration failed, so the next start has it to register
        // again.
        EXPECT_EQ(fresh.storedDeviceToken(), QString::fromStdString(c.token)) << c.name;
        if (!c.knownAnyway) {
            EXPECT_EQ(send(kNewAlert, anywhereAlert("3", "7700", c.token)), "0") << c.name << ": not registered";
        }
        // The next start registers again, and the service knows the device.
        server->clearFaults();
        const auto before = requestsTo(*server, kNewDevice).size();
        // Registering the same token again, as the next start does, now reaches the service.
        fresh.registerDeviceWithServer(tokenBytes(c.token));
        ASSERT_TRUE(spinUntil([&] { return requestsTo(*server, kNewDevice).size() == before + 1; })) << c.name;
        EXPECT_EQ(send(kNewAlert, anywhereAlert("3", "7700", c.token)), "1") << c.name;
    }
}

TEST_F(APNSClientTest, AFailedChangeLeavesTheAlertsWithTheOldTokenButRegistersTheNewOne)
{
    manager.setStoredDeviceToken(QString::fromStdString(kOwner));
    feedsim::FaultSpec closed;
    closed.close = true; // on every try of the request
    server->setFault(feedsim::Endpoint::ChangeDevice, closed);
    // The change fails on every try and is logged, yet the registration of the new token still
    // goes out and the new token is stored.
    manager.registerDeviceWithServer(tokenBytes(kStranger));
    ASSERT_TRUE(spinUntil([] { return korvane::test::logContains(QStringLiteral("fail! ")); }));
    ASSERT_TRUE(spinUntil([&] { return requestsTo(*server, kNewDevice).size() == 1; }));
    EXPECT_EQ(manager.storedDeviceToken(), QString::fromStdString(kStranger));
    // The alerts stay listed under the old token, since the change never reached the service.
    EXPECT_NE(list(kOwner).find("\"alertvalue\":\"7700\""), std::string::npos);
    EXPECT_EQ(list(kStranger).find("alertvalue"), std::string::npos);
}

} // namespace
