/*
 * Exercises the Application object the way the platform drives it: remote-notification payloads,
 * device-token registration through a local push relay, opened URLs and hand-overs from later
 * starts. Each case runs against a fixture whose window feeds the shared AppLifecycle, so what
 * happens depends on whether the window is in front. RecordingDelegate stores every callback,
 * along with the lifecycle state at the time a payload arrives. Notifications shown while in the
 * background go to a fake notification service, and opening one is simulated through that service.
 * The tests wait on the event loop with spinUntil, because most hand-overs finish asynchronously.
 */
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/services/Application.h"
#include "platform/services/ApplicationDelegate.h"
#include "platform/services/PushDeviceToken.h"
#include "platform/services/SingleInstance.h"

#include "tests/feedsim/AlertTestSupport.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtConcurrent>

using korvane::test::spinUntil;
using platform::AppLifecycle;
using platform::Application;

namespace {

// Records what the platform tells the application, and the state the application was in.
class RecordingDelegate : public QObject, public platform::ApplicationDelegate
{
public:
    bool handleOpenURL(const QUrl &url) override
    {
        urls.append(url);
        return true;
    }
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token) override { tokens.append(token); }
    void didFailToRegisterForRemoteNotificationsWithError(const QString &error) override { errors.append(error); }
    void didReceiveRemoteNotification(const QVariantMap &payload) override
    {
        payloads.append(payload);
        // Records the state at the moment of delivery, so a test can tell whether the payload
        // arrived before or after the window came forward.
        states.append(AppLifecycle::sharedInstance().applicationState());
    }

    QList<QUrl> urls;
    QList<QByteArray> tokens;
    QStringList errors;
    QList<QVariantMap> payloads;
    QList<AppLifecycle::State> states;
};

// Builds a localised alert: the loc-key placeholders are filled in order from loc-args, giving
// "Alert for 7700: aircraft G-ABCD, flight BA12" as the shown body. The adshex value lets each
// test check that the same payload came back.
QVariantMap alertPayload(const QString &hex)
{
    const QVariantMap alert{{QStringLiteral("loc-key"), QStringLiteral("Alert for %@: aircraft %@, flight %@")},
                            {QStringLiteral("loc-args"), QVariantList{"7700", "G-ABCD", "BA12"}}};
    return {{QStringLiteral("aps"), QVariantMap{{QStringLiteral("alert"), alert}}},
            {QStringLiteral("custom"), QVariantMap{{QStringLiteral("adshex"), hex}}}};
}

// The application object with a window to bring forward and a notification service on a bus
// of its own.
class ApplicationTest : public ::testing::Test
{
protected:
    // The delegate and notifier are set before the window is shown, and the window is attached
    // before show(), so the lifecycle sees the first activation. The fixture waits until the state
    // is Active, which is the starting point every test assumes.
    void SetUp() override
    {
        ASSERT_TRUE(desk.isReady());
        application.setDelegate(&delegate);
        application.setNotifier(&desk.notifier);
        window.resize(200, 200);
        AppLifecycle::sharedInstance().attach(&window);
        window.show();
        ASSERT_TRUE(spinUntil([] { return AppLifecycle::sharedInstance().applicationState() == AppLifecycle::State::Active; }));
    }
    // Detaches while the window still exists; the fixture's members are destroyed only after
    // TearDown returns.
    void TearDown() override { AppLifecycle::sharedInstance().detach(); }

    korvane::test::NotificationDesk desk;
    // Refers into desk, which is declared earlier and so is constructed first.
    korvane::test::FakeNotificationService &service = desk.service;
    RecordingDelegate delegate;
    // Members are destroyed in reverse order, so the application goes before the delegate and the
    // desk it points to.
    Application application;
    QWidget window;
};

TEST_F(ApplicationTest, InFrontAPayloadReachesTheApplicationAtOnce)
{
    application.receiveRemoteNotification(alertPayload(QStringLiteral("ABC123")));
    ASSERT_EQ(delegate.payloads.size(), 1);
    EXPECT_EQ(delegate.payloads.at(0), alertPayload(QStringLiteral("ABC123")));
    EXPECT_EQ(delegate.states.at(0), AppLifecycle::State::Active);
    // The predicate never holds, so this only runs the event loop for the full limit, giving a
    // wrongly posted notification time to reach the service.
    spinUntil([] { return false; }, 100);
    EXPECT_TRUE(service.shown().empty());
}

TEST_F(ApplicationTest, InTheBackgroundANotificationShowsTheTextAndOpeningItHandsThePayloadOver)
{
    // Minimizing the window is what moves the lifecycle to Background here.
    window.showMinimized();
    ASSERT_TRUE(spinUntil([] { return AppLifecycle::sharedInstance().applicationState() == AppLifecycle::State::Background; }));
    application.receiveRemoteNotification(alertPayload(QStringLiteral("ABC123")));
    ASSERT_TRUE(spinUntil([&] { return service.shown().size() == 1; }));
    EXPECT_EQ(service.shown().at(0).body, QStringLiteral("Alert for 7700: aircraft G-ABCD, flight BA12"));
    EXPECT_TRUE(delegate.payloads.isEmpty()) << "nothing reaches the application until the user opens it";

    // Opening the notification's default action is what hands the payload to the delegate.
    service.invokeDefaultAction(service.shown().at(0).id);
    ASSERT_TRUE(spinUntil([&] { return delegate.payloads.size() == 1; }));
    // The application hears of it before it is active again, and then the window comes forward.
    EXPECT_EQ(delegate.states.at(0), AppLifecycle::State::Background);
    EXPECT_TRUE(spinUntil([] { return AppLifecycle::sharedInstance().applicationState() == AppLifecycle::State::Active; }));
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(ApplicationTest, InTheBackgroundAPayloadWithoutTextShowsNothing)
{
    // Sets the state directly instead of minimizing; the payloads that follow depend only on the
    // state.
    AppLifecycle::sharedInstance().enterBackground();
    const QVariantMap plainAlert{{QStringLiteral("aps"), QVariantMap{{QStringLiteral("alert"), QStringLiteral("Plain <b>text</b>")}}}};
    // Each of these three lacks alert text (no aps, aps not a map, alert not a string), so each
    // should be dropped with one log line, which accounts for the count of 3 checked below.
    for (const QVariantMap &payload : {QVariantMap{{QStringLiteral("custom"), QVariantMap{}}},
                                       QVariantMap{{QStringLiteral("aps"), QStringLiteral("text")}},
                                       QVariantMap{{QStringLiteral("aps"), QVariantMap{{QStringLiteral("alert"), 5}}}}})
        application.receiveRemoteNotification(payload);
    application.receiveRemoteNotification(plainAlert);
    ASSERT_TRUE(spinUntil([&] { return service.shown().size() == 1; }));
    // A plain-string alert is shown unchanged, markup included.
    EXPECT_EQ(service.shown().at(0).body, QStringLiteral("Plain <b>text</b>"));
    EXPECT_EQ(korvane::test::capturedLog().filter(QStringLiteral("A push without alert text")).size(), 3);
    EXPECT_TRUE(delegate.payloads.isEmpty());
}

TEST_F(ApplicationTest, RegistrationGivesTheKeptTokenLaterAndCollectsThePayloads)
{
    feedsim::FeedSimServer relay(feedsim::test::frozenOptions(7, 10));
    ASSERT_TRUE(relay.start());
    // Points the Push service at the local relay. The address is reset at the end so that later
    // tests get the default again.
    platform::ServiceAddresses::setBaseUrl(platform::Service::Push, QString::fromStdString(relay.baseUrl()));
    application.relay().setWaitSeconds(1);

    // The OR of the two requested flags is what enabledRemoteNotificationTypes is expected to
    // report as 6.
    application.registerForRemoteNotificationTypes(Application::RemoteNotificationTypeAlert
                                                   | Application::RemoteNotificationTypeSound);
    EXPECT_TRUE(delegate.tokens.isEmpty()) << "the token comes later, as the platform's answer does";
    ASSERT_TRUE(spinUntil([&] { return delegate.tokens.size() == 1; }));
    const QByteArray token = delegate.tokens.at(0);
    EXPECT_EQ(token, platform::PushDeviceToken::deviceToken());
    EXPECT_EQ(application.enabledRemoteNotificationTypes(), 6);
    EXPECT_TRUE(application.relay().isRunning());

    httplib::Client control("127.0.0.1", relay.port());
    // Addresses the injected push to this device by the hex form of its token, so the relay can
    // route it to the application registered above.
    const std::string body = R"({"token":")" + token.toHex().toStdString()
        + R"(","payload":{"custom":{"adshex":"ABC123"}}})";
    ASSERT_EQ(control.Post("/__feedsim/push/inject", body, "application/json")->status, 200);
    ASSERT_TRUE(spinUntil([&] { return delegate.payloads.size() == 1; }));
    EXPECT_EQ(delegate.payloads.at(0).value("custom").toMap().value("adshex"), QVariant(QStringLiteral("ABC123")));

    // Unregistering stops the relay at once; no spinning is needed before the check.
    application.unregisterForRemoteNotifications();
    EXPECT_FALSE(application.relay().isRunning());
    platform::ServiceAddresses::reset();
}

TEST_F(ApplicationTest, ADelegateThatHasGoneIsNotCalled)
{
    auto gone = std::make_unique<RecordingDelegate>();
    application.setDelegate(gone.get());
    gone.reset();
    // RecordingDelegate is a QObject, so the application can notice its deletion and report no
    // delegate.
    EXPECT_EQ(application.delegate(), nullptr);
    // Must not call into the deleted delegate.
    application.receiveRemoteNotification(alertPayload(QStringLiteral("ABC123")));
    EXPECT_FALSE(application.openURL(QUrl(QStringLiteral("kvkorvane:x"))));
}

TEST_F(ApplicationTest, HandOversOfLaterStartsReachTheApplication)
{
    QTemporaryDir root;
    const QString folder = QDir(root.path()).filePath(QStringLiteral("korvane"));
    // The first start in an empty folder becomes Primary; listen() then accepts hand-overs from
    // later starts that use the same folder and name.
    platform::SingleInstance running(folder, QStringLiteral("k"));
    ASSERT_EQ(running.start(), platform::SingleInstance::Role::Primary);
    application.listen(running);

    window.showMinimized();
    ASSERT_TRUE(spinUntil([] { return AppLifecycle::sharedInstance().applicationState() == AppLifecycle::State::Background; }));
    const QUrl link(QStringLiteral("kvkorvane://open?flight=BAW12"));
    // Runs the second start on another thread so the main event loop stays free to serve the
    // primary side of the hand-over.
    auto later = QtConcurrent::run([folder, link] {
        platform::SingleInstance second(folder, QStringLiteral("k"));
        return second.start({link, std::nullopt});
    });
    // Waits for both the second start to return and the link to reach the delegate, so the future
    // is finished before it is destroyed.
    ASSERT_TRUE(spinUntil([&] { return later.isFinished() && delegate.urls.size() == 1; }));
    EXPECT_EQ(delegate.urls.at(0), link);
    // The link brings the window forward.
    EXPECT_TRUE(spinUntil([] { return AppLifecycle::sharedInstance().applicationState() == AppLifecycle::State::Active; }));
}

} // namespace
