/*
 * Runs AppDelegate against a FeedSimServer that also relays pushes, with a FakeNotificationService
 * on a NotificationDesk receiving the desktop notifications. Each test follows one path a push
 * payload can take: in the launch options, in front as an alert, in the background as a
 * notification that selects its aircraft when opened, and as payloads that do not fit. Every test
 * calls launch() itself, because one of them passes the payload among its launch options. TearDown
 * then checks that the device token never reached the log.
 */
#include "app/AppDelegate.h"
#include "app/KVContainerViewController.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/model/QUILPlane.h"
#include "core/push/APNSManager.h"
#include "map/KVAppleMapViewController.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/services/Application.h"
#include "platform/services/LaunchArguments.h"
#include "platform/services/PushDeviceToken.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewSupport.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/TestSupport.h"
#include "tools/feedsim/src/FeedSimServer.h"
#include "tools/feedsim/src/AlertStore.h"
#include "tools/feedsim/src/World.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

using korvane::test::spinUntil;
using platform::AppLifecycle;

namespace {

// Every wait here is for an event (a reply, a window state, a fade) and ends as soon as it has
// happened; the bound is generous so that a loaded machine does not fail it.
constexpr int kWaitMs = 30000;

// The %@ places are filled in order from loc-args, which yields the message text that the alert
// and notification tests compare against.
const QString kLocKey = QStringLiteral("Alert for %@: aircraft %@, flight %@");

// Builds an aps alert from loc-key and loc-args, plus a custom adshex that names the aircraft.
// Only hex varies between calls.
QVariantMap alertPayload(const QString &hex)
{
    const QVariantMap alert{{QStringLiteral("loc-key"), kLocKey},
                            {QStringLiteral("loc-args"), QVariantList{"7700", "G-ABCD", "BA12"}}};
    return {{QStringLiteral("aps"),
             QVariantMap{{QStringLiteral("alert"), alert}, {QStringLiteral("sound"), QStringLiteral("cabinbong.aiff")}}},
            {QStringLiteral("custom"), QVariantMap{{QStringLiteral("adshex"), hex}}}};
}

bool isActive()
{
    return AppLifecycle::sharedInstance().applicationState() == AppLifecycle::State::Active;
}

// Counts only visible alerts with the given tag, so other alerts on screen do not affect the
// result.
int visibleAlerts(int tag)
{
    int n = 0;
    for (platform::AlertView *alert : platform::AlertView::visibleAlertViews())
        n += alert->tag() == tag ? 1 : 0;
    return n;
}

// The application against the simulator, which also relays the pushes, with a desktop
// notification service on a bus of its own.
class PushPayloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(desk.isReady());
        platform::ServiceAddresses::configure(
            {QStringLiteral("korvane"), QStringLiteral("--services"), QString::fromStdString(server.baseUrl())});
        // The notifier is set before any launch, so every notification goes to the desk's service.
        platform::Application::sharedInstance().setNotifier(&desk.notifier);
        // The token is kept as hex, the form used to address the relay and to search the log.
        token = QString::fromLatin1(platform::PushDeviceToken::deviceToken().toHex());
    }
    void TearDown() override
    {
        EXPECT_FALSE(korvane::test::logContains(token)) << "the device token reached the log";
        server.stop();
    }

    void launch(const QVariantMap &options = {})
    {
        // options holds launch options, such as the ones LaunchArguments builds from
        // --push-payload.
        ASSERT_TRUE(delegate.didFinishLaunchingWithOptions(options));
        screen = qobject_cast<KVAppleMapViewController *>(delegate.viewController()->mapController());
        ASSERT_NE(screen, nullptr);
    }

    // An aircraft the feed has stored.
    QString storedHex()
    {
        EXPECT_TRUE(spinUntil([] { return kvLiveDataManager::sharedInstance().hasLoadedData(); }, kWaitMs));
        const auto planes = kvLiveDataManager::sharedInstance().getPlaneArray();
        // Returns an empty string when no plane has loaded, and the callers assert against that.
        return planes.isEmpty() ? QString() : planes.front()->adsHex();
    }

    void pushThroughTheRelay(const QVariantMap &payload)
    {
        httplib::Client control("127.0.0.1", server.port());
        control.set_connection_timeout(std::chrono::seconds(30));
        control.set_read_timeout(std::chrono::seconds(30));
        const QJsonObject body{{QStringLiteral("token"), token}, {QStringLiteral("payload"), QJsonObject::fromVariantMap(payload)}};
        // Posts the payload to the simulator's injection route, addressed by the device token. The
        // 30 s connect and read timeouts keep a slow reply from failing early.
        const auto reply = control.Post("/__feedsim/push/inject", QJsonDocument(body).toJson().toStdString(), "application/json");
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200) << reply->body;
    }

    bool selected(const QString &hex) const
    {
        // False when nothing is selected or the selected marker is not a plane.
        const auto plane = std::dynamic_pointer_cast<QUILPlane>(screen->selectedMarker());
        return plane && plane->adsHex() == hex;
    }

    feedsim::FeedSimServer server;
    korvane::test::NotificationDesk desk;
    korvane::test::FakeNotificationService &notifications = desk.service;
    QString token;
    AppDelegate delegate;
    KVAppleMapViewController *screen = nullptr;
};

TEST_F(PushPayloadTest, TheDeviceRegistersItsKeptToken)
{
    launch();
    ASSERT_TRUE(spinUntil([&] { return APNSManager::sharedInstance().storedDeviceToken() == token; }, kWaitMs));
    ASSERT_TRUE(spinUntil([&] {
        // The first successful request to the device route decides the result. Its recorded form
        // is searched for maskTokens(token) rather than the raw token.
        for (const auto &r : server.recentRequests())
            if (r.target == "/APNS/apns_new_device.php" && r.status == 200)
                return r.form.find(feedsim::maskTokens(token.toStdString())) != std::string::npos;
        return false;
    }, kWaitMs));
}

TEST_F(PushPayloadTest, APushThatStartsTheProgramSelectsItsAircraft)
{
    // Waits for the simulator's snapshot to have rows and takes the first row's airframe hex, so
    // the payload names an aircraft the feed will report.
    const auto snapshot = [&] {
        EXPECT_TRUE(spinUntil([&] { return server.snapshot() && !server.snapshot()->rows.empty(); }, kWaitMs));
        return server.snapshot();
    }();
    const QString hex = QString::fromStdString(snapshot->rows.front().leg->airframe->hexText);
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(alertPayload(hex))).toJson(QJsonDocument::Compact);
    // The payload goes through LaunchArguments::parse as on a command line, so the launch options
    // are exactly those that --push-payload produces.
    const platform::LaunchArguments arguments = platform::LaunchArguments::parse(
        {QStringLiteral("korvane"), QStringLiteral("--push-payload"), QString::fromUtf8(json)});
    launch(arguments.launchOptions());
    // Right after a launch that carries a push, needsLoading must already be false.
    EXPECT_FALSE(APNSManager::sharedInstance().needsLoading());
    ASSERT_TRUE(spinUntil([&] { return selected(hex); }, kWaitMs));
    EXPECT_EQ(visibleAlerts(KVMapBaseViewController::kPushAlertTag), 0) << "opened from outside: no alert";
}

TEST_F(PushPayloadTest, APushInFrontShowsTheAlert)
{
    launch();
    ASSERT_TRUE(spinUntil(isActive, kWaitMs));
    const QString hex = storedHex();
    ASSERT_FALSE(hex.isEmpty());
    pushThroughTheRelay(alertPayload(hex));
    ASSERT_TRUE(spinUntil([] { return visibleAlerts(KVMapBaseViewController::kPushAlertTag) == 1; }, kWaitMs));
    for (platform::AlertView *alert : platform::AlertView::visibleAlertViews()) {
        if (alert->tag() != KVMapBaseViewController::kPushAlertTag)
            continue;
        EXPECT_EQ(alert->message(), QStringLiteral("Alert for 7700: aircraft G-ABCD, flight BA12"));
        // Waits for each alert's opacity to reach exactly 1.0, the end of its fade-in.
        EXPECT_TRUE(spinUntil([alert] { return platform::alpha(alert) == 1.0; }, kWaitMs)) << "the alert fades in";
    }
    // The screenshot goes to the artifacts folder, and a failed save fails the expectation.
    const QString shot = QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("app_shell_push_alert.png"));
    EXPECT_TRUE(delegate.window()->grab().save(shot)) << shot.toStdString();
    APNSManager &push = APNSManager::sharedInstance();
    EXPECT_FALSE(push.needsLoading()) << "the map screen has shown it";
    // lastCustom must equal the aps part of the payload, not its custom part.
    EXPECT_EQ(push.lastCustom(), alertPayload(hex).value(QStringLiteral("aps")).toMap());
    // In front, nothing is sent to the desktop notifier.
    EXPECT_TRUE(notifications.shown().empty());
    EXPECT_FALSE(selected(hex)) << "selected only when the user asks to view it";
}

TEST_F(PushPayloadTest, APushInTheBackgroundIsANotificationThatSelectsItsAircraftWhenOpened)
{
    launch();
    ASSERT_TRUE(spinUntil(isActive, kWaitMs));
    const QString hex = storedHex();
    ASSERT_FALSE(hex.isEmpty());
    // Minimising moves the app to Background, and the next push then becomes a desktop
    // notification.
    delegate.window()->showMinimized();
    ASSERT_TRUE(spinUntil([] { return AppLifecycle::sharedInstance().applicationState() == AppLifecycle::State::Background; }, kWaitMs));

    pushThroughTheRelay(alertPayload(hex));
    ASSERT_TRUE(spinUntil([&] { return notifications.shown().size() == 1; }, kWaitMs));
    EXPECT_EQ(notifications.shown().front().body, QStringLiteral("Alert for 7700: aircraft G-ABCD, flight BA12"));
    EXPECT_FALSE(kvLiveDataManager::sharedInstance().processAPNS()) << "nothing happens until it is opened";

    // Acts as the user opening the notification.
    notifications.invokeDefaultAction(notifications.shown().front().id);
    ASSERT_TRUE(spinUntil([&] { return selected(hex); }, kWaitMs));
    EXPECT_TRUE(isActive());
    EXPECT_FALSE(APNSManager::sharedInstance().needsLoading());
    EXPECT_EQ(visibleAlerts(KVMapBaseViewController::kPushAlertTag), 0);
}

TEST_F(PushPayloadTest, PayloadsThatDoNotFitMarkNothingButStartTheFeed)
{
    launch();
    ASSERT_TRUE(spinUntil(isActive, kWaitMs));
    kvLiveDataManager &feed = kvLiveDataManager::sharedInstance();
    APNSManager &push = APNSManager::sharedInstance();
    const QVariantMap aps{{QStringLiteral("alert"), QStringLiteral("x")}};
    // The four misfits are: custom as a string, adshex as a number, a ten-character adshex, and a
    // chart message whose message is a list.
    const QList<QVariantMap> unfit = {
        {{QStringLiteral("aps"), aps}, {QStringLiteral("custom"), QStringLiteral("adshex=ABC123")}},
        {{QStringLiteral("aps"), aps}, {QStringLiteral("custom"), QVariantMap{{QStringLiteral("adshex"), 0xABC123}}}},
        {{QStringLiteral("aps"), aps}, {QStringLiteral("custom"), QVariantMap{{QStringLiteral("adshex"), QStringLiteral("ABC1234567")}}}},
        {{QStringLiteral("custom"), QVariantMap{{QStringLiteral("chart"), 1}, {QStringLiteral("message"), QVariantList{"x"}}}}},
    };
    for (const QVariantMap &payload : unfit) {
        // Each case starts with the feed stopped and needsLoading cleared, so a running timer or
        // needsLoading being true can only come from this payload.
        feed.stopTimer();
        push.setNeedsLoading(false);
        delegate.didReceiveRemoteNotification(payload);
        EXPECT_FALSE(feed.processAPNS());
        EXPECT_TRUE(push.lastCustom().isEmpty());
        EXPECT_TRUE(push.needsLoading()) << "in front";
        EXPECT_TRUE(feed.pollTimer() && feed.pollTimer()->isValid()) << "the feed's timers start";
        EXPECT_EQ(visibleAlerts(KVMapBaseViewController::kChartMessageAlertTag), 0);
    }
    // A chart message of plain text is shown on the platform map.
    delegate.didReceiveRemoteNotification(
        {{QStringLiteral("custom"), QVariantMap{{QStringLiteral("chart"), 1}, {QStringLiteral("message"), QStringLiteral("New charts")}}}});
    EXPECT_EQ(visibleAlerts(KVMapBaseViewController::kChartMessageAlertTag), 1);
}

} // namespace
