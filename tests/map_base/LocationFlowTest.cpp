#include "MapBaseTestSupport.h"

#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/LocationManager.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace mapbase;
using platform::AuthorizationStatus;
using platform::LocationManager;

namespace {

// The position sources made during a test.
struct SourceFactory {
    QList<QPointer<FakePositionSource>> made;
    bool available = true;
    explicit SourceFactory(bool available) : available(available)
    {
        LocationManager::setSourceFactory([this](QObject *parent) -> QGeoPositionInfoSource * {
            if (!this->available)
                return nullptr;
            auto *source = new FakePositionSource(parent);
            made.append(source);
            return source;
        });
    }
    ~SourceFactory()
    {
        LocationManager::setSourceFactory({});
        LocationManager::setAuthorizationStatus(AuthorizationStatus::NotDetermined);
    }
    // The source of the screen's location manager.
    static FakePositionSource *sourceOf(const KVMapBaseViewController &screen)
    {
        return screen.locationManager() ? qobject_cast<FakePositionSource *>(screen.locationManager()->source())
                                        : nullptr;
    }
};

void closeAlerts()
{
    for (platform::AlertView *alert : platform::AlertView::visibleAlertViews())
        delete alert;
}

} // namespace

class MapBaseLocationFlow : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::DeviceInfo::setMultitaskingSupported(true);
        platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("kvHomeLocation"));
        // Each case is a new start of the application.
        KVMapBaseViewController::forgetLocationAlertsShown();
    }
    void TearDown() override
    {
        closeAlerts();
        KVMapBaseViewController::forgetLocationAlertsShown();
    }
    ManualLoop loop;
    FeedRecorder feed;
};

TEST_F(MapBaseLocationFlow, AvailableSourceStartsAndFirstFixSchedulesFastStart)
{
    SourceFactory sources(true);
    TestMapScreen screen;
    screen.view()->show();
    screen.setRegion({{50, 10}, {2, 2}});
    EXPECT_TRUE(screen.beginLocationFlowIfNeeded());
    ASSERT_NE(screen.locationManager(), nullptr);
    EXPECT_EQ(screen.locationManager()->purpose(), QStringLiteral("To zoom to area where device is currently located"));
    EXPECT_EQ(screen.locationManager()->desiredAccuracy(), LocationManager::kAccuracyBest);
    FakePositionSource *source = SourceFactory::sourceOf(screen);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->running);
    EXPECT_EQ(locationAlerts(), 0);
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::NotDetermined);

    source->deliver(47.5, 8.5);
    ASSERT_EQ(screen.fixes.size(), 1);
    EXPECT_DOUBLE_EQ(screen.fixes[0].coordinate.latitude, 47.5);
    EXPECT_DOUBLE_EQ(screen.fixes[0].coordinate.longitude, 8.5);
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::Authorized);
    EXPECT_FALSE(source->running); // updates stop after the first fix
    EXPECT_FALSE(screen.locationManager()->isUpdatingLocation());

    // The fast start follows five seconds after the fix.
    loop.advance(4.9);
    EXPECT_TRUE(feed.urls().isEmpty());
    loop.advance(0.1);
    EXPECT_EQ(feed.urls().size(), 1);
    screen.cleanup();
}

TEST_F(MapBaseLocationFlow, NoPositionSourceShowsAlertOnce)
{
    SourceFactory sources(false);
    EXPECT_FALSE(LocationManager::locationServicesEnabled());
    TestMapScreen screen;
    screen.view()->show();
    EXPECT_TRUE(screen.beginLocationFlowIfNeeded());
    EXPECT_EQ(screen.locationManager(), nullptr);
    EXPECT_EQ(locationAlerts(), 1);
    platform::AlertView *alert = screen.lastAlertView();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("Alert"));
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("OK"));
    // No fast start is asked.
    loop.advance(10);
    EXPECT_TRUE(feed.urls().isEmpty());
    screen.cleanup();
}

// A source that the platform makes but that reports an error at once (no location service on
// the desktop) counts as no position source: the alert, and no location manager.
TEST_F(MapBaseLocationFlow, ASourceFailingFromTheStartCountsAsNoPositionSource)
{
    LocationManager::setSourceFactory([](QObject *parent) -> QGeoPositionInfoSource * {
        auto *source = new FakePositionSource(parent);
        source->failFromStart();
        return source;
    });
    EXPECT_FALSE(LocationManager::locationServicesEnabled());
    TestMapScreen screen;
    screen.view()->show();
    EXPECT_TRUE(screen.beginLocationFlowIfNeeded());
    EXPECT_EQ(screen.locationManager(), nullptr);
    EXPECT_EQ(locationAlerts(), 1);
    screen.cleanup();
    LocationManager::setSourceFactory({});
}

// A screen still being built when it finds no position source shows the alert once it has
// appeared, over its window, and only once.
TEST_F(MapBaseLocationFlow, NoPositionSourceBeforeTheViewIsShownAlertsOnceItHasAppeared)
{
    SourceFactory sources(false);
    TestMapScreen screen;
    EXPECT_TRUE(screen.beginLocationFlowIfNeeded());
    EXPECT_EQ(locationAlerts(), 0);
    screen.view()->show();
    screen.viewDidAppear(false);
    EXPECT_EQ(locationAlerts(), 1);
    screen.viewDidDisappear(false);
    screen.viewDidAppear(false);
    EXPECT_EQ(locationAlerts(), 1);
    screen.cleanup();
}

// A source that starts but never answers (neither a fix nor a failure) is taken for no position
// source after 30 s: the alert, once. A fix within that time shows no alert.
TEST_F(MapBaseLocationFlow, ASourceThatNeverAnswersAlertsAfterThirtySeconds)
{
    for (bool fix : {false, true}) {
        SCOPED_TRACE(fix ? "fix after 29 s" : "no answer");
        KVMapBaseViewController::forgetLocationAlertsShown();
        SourceFactory sources(true);
        TestMapScreen screen;
        screen.view()->show();
        ASSERT_TRUE(screen.beginLocationFlowIfNeeded());
        FakePositionSource *source = SourceFactory::sourceOf(screen);
        ASSERT_NE(source, nullptr);
        loop.advance(29.0);
        EXPECT_EQ(locationAlerts(), 0);
        if (fix)
            source->deliver(47.5, 8.5);
        loop.advance(1.5);
        EXPECT_EQ(locationAlerts(), fix ? 0 : 1);
        loop.advance(60.0);
        EXPECT_EQ(locationAlerts(), fix ? 0 : 1);
        screen.cleanup();
        closeAlerts();
    }
}

// The 30 s alert comes due while another screen is presented over the map: it waits for the map
// to be back on screen, then shows once.
TEST_F(MapBaseLocationFlow, AnAlertDueWhileAScreenIsPresentedWaitsForTheMap)
{
    SourceFactory sources(true);
    TestMapScreen screen;
    screen.view()->resize(320, 480);
    screen.view()->show();
    screen.viewDidAppear(false);
    ASSERT_TRUE(screen.beginLocationFlowIfNeeded());
    auto *settings = new platform::ViewController;
    screen.presentViewController(settings, false);
    KORVANE_TRY_VERIFY(screen.presentedViewController() == settings);
    loop.advance(31.0);
    EXPECT_EQ(locationAlerts(), 0) << "shown over the presented screen";
    screen.dismissViewController(false);
    KORVANE_TRY_VERIFY(screen.presentedViewController() == nullptr);
    KORVANE_TRY_COMPARE(locationAlerts(), 1);
    loop.advance(60.0);
    EXPECT_EQ(locationAlerts(), 1);
    screen.cleanup();
    closeAlerts();
}

// An engine swap 10 s into the first start's wait for a position: the new screen takes over the
// 20 s left with a location request of its own. No answer by then: the alert, once; a fix
// within them: the fix is the screen's, and no alert.
TEST_F(MapBaseLocationFlow, TheWaitForAFirstFixGoesOverToTheScreenOfAnEngineSwap)
{
    for (bool fix : {false, true}) {
        SCOPED_TRACE(fix ? "fix after the swap" : "no answer");
        KVMapBaseViewController::forgetLocationAlertsShown();
        SourceFactory sources(true);
        TestMapScreen first;
        first.view()->show();
        ASSERT_TRUE(first.beginLocationFlowIfNeeded());
        loop.advance(10.0);
        const KVMapBaseViewController::PendingPrompts prompts = first.pendingPrompts();
        ASSERT_TRUE(prompts.firstFixWaitLeft.has_value());
        EXPECT_DOUBLE_EQ(*prompts.firstFixWaitLeft, KVMapBaseViewController::kFirstFixWait - 10.0);
        EXPECT_FALSE(prompts.noSourceAlert);
        first.cleanup();

        TestMapScreen swapped(QString(), 8, {10, 20});
        swapped.takeOverPendingPrompts(prompts);
        swapped.view()->show();
        swapped.viewDidAppear(false);
        FakePositionSource *source = SourceFactory::sourceOf(swapped);
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->running);
        loop.advance(19.0);
        EXPECT_EQ(locationAlerts(), 0);
        if (fix) {
            source->deliver(47.5, 8.5);
            EXPECT_EQ(swapped.fixes.size(), 1);
            EXPECT_FALSE(source->running);
        }
        loop.advance(1.5);
        EXPECT_EQ(locationAlerts(), fix ? 0 : 1);
        loop.advance(60.0);
        EXPECT_EQ(locationAlerts(), fix ? 0 : 1);
        EXPECT_FALSE(swapped.pendingPrompts().firstFixWaitLeft.has_value());
        swapped.cleanup();
        closeAlerts();
    }
}

// The wait ended while a screen covered the map, and the map was swapped before it was uncovered
// (a swap that did not wait for the covering screen's dismissal): the held alert goes over and
// shows once the new screen has appeared, once. A screen whose wait has ended hands none over.
TEST_F(MapBaseLocationFlow, AnAlertHeldBehindAScreenGoesOverToTheScreenOfAnEngineSwap)
{
    SourceFactory sources(true);
    TestMapScreen first;
    first.view()->show();
    first.viewDidAppear(false);
    ASSERT_TRUE(first.beginLocationFlowIfNeeded());
    first.presentViewController(new platform::ViewController, false);
    loop.advance(KVMapBaseViewController::kFirstFixWait + 1.0);
    EXPECT_EQ(locationAlerts(), 0);
    const KVMapBaseViewController::PendingPrompts prompts = first.pendingPrompts();
    EXPECT_TRUE(prompts.noSourceAlert);
    EXPECT_FALSE(prompts.firstFixWaitLeft.has_value());
    first.cleanup();

    TestMapScreen swapped(QString(), 8, {10, 20});
    swapped.takeOverPendingPrompts(prompts);
    EXPECT_EQ(locationAlerts(), 0) << "before the new screen is on screen";
    EXPECT_EQ(swapped.locationManager(), nullptr) << "the wait has ended: no new location request";
    swapped.view()->show();
    swapped.viewDidAppear(false);
    EXPECT_EQ(locationAlerts(), 1);
    swapped.viewDidDisappear(false);
    swapped.viewDidAppear(false);
    loop.advance(60.0);
    EXPECT_EQ(locationAlerts(), 1);
    swapped.cleanup();
}

TEST_F(MapBaseLocationFlow, DeniedShowsAlertOnceWhetherKnownBeforeOrAfterStart)
{
    {
        SourceFactory sources(true);
        LocationManager::setAuthorizationStatus(AuthorizationStatus::Denied);
        TestMapScreen screen;
        screen.view()->show();
        EXPECT_TRUE(screen.beginLocationFlowIfNeeded());
        EXPECT_NE(screen.locationManager(), nullptr);
        EXPECT_EQ(locationAlerts(), 1);
        screen.cleanup();
        closeAlerts();
    }
    {
        KVMapBaseViewController::forgetLocationAlertsShown(); // a new start
        SourceFactory sources(true);
        TestMapScreen screen;
        screen.view()->show();
        EXPECT_TRUE(screen.beginLocationFlowIfNeeded());
        EXPECT_EQ(locationAlerts(), 0);
        FakePositionSource *source = SourceFactory::sourceOf(screen);
        ASSERT_NE(source, nullptr);
        source->refuse();
        EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::Denied);
        EXPECT_FALSE(source->running);
        EXPECT_EQ(locationAlerts(), 1);
        source->refuse();
        EXPECT_EQ(locationAlerts(), 1);
        EXPECT_TRUE(screen.fixes.isEmpty());
        screen.cleanup();
    }
}

// No position source and a refused access known at the start: one alert stands for both. Once it
// is closed, nothing brings it back: the screen appearing again, a screen presented and closed,
// the refusal reported again, nor a later screen's flow.
TEST_F(MapBaseLocationFlow, OneAlertForBothReasonsAtTheStartAndNoneAfterIt)
{
    SourceFactory sources(false);
    LocationManager::setAuthorizationStatus(AuthorizationStatus::Denied);
    TestMapScreen screen;
    EXPECT_TRUE(screen.beginLocationFlowIfNeeded());
    EXPECT_EQ(locationAlerts(), 0);
    screen.view()->resize(320, 480);
    screen.view()->show();
    screen.viewDidAppear(false);
    EXPECT_EQ(locationAlerts(), 1);
    closeAlerts();

    screen.viewDidDisappear(false);
    screen.viewDidAppear(false);
    auto *other = new platform::ViewController;
    screen.presentViewController(other, false);
    KORVANE_TRY_VERIFY(screen.presentedViewController() == other);
    screen.dismissViewController(false);
    KORVANE_TRY_VERIFY(screen.presentedViewController() == nullptr);
    screen.locationManagerDidChangeAuthorization(nullptr, AuthorizationStatus::Denied);
    loop.advance(60.0);
    EXPECT_EQ(locationAlerts(), 0);

    TestMapScreen later;
    later.view()->show();
    EXPECT_TRUE(later.beginLocationFlowIfNeeded());
    later.viewDidAppear(false);
    loop.advance(60.0);
    EXPECT_EQ(locationAlerts(), 0);
    screen.cleanup();
    later.cleanup();
}

TEST_F(MapBaseLocationFlow, HomeLocationOrEngineSwapSkipsTheFlow)
{
    SourceFactory sources(true);
    platform::UserDefaults::standard().setBool(true, QStringLiteral("kvHomeLocation"));
    TestMapScreen home;
    EXPECT_FALSE(home.beginLocationFlowIfNeeded());
    EXPECT_EQ(home.locationManager(), nullptr);
    platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("kvHomeLocation"));

    TestMapScreen swapped(QString(), 8, {10, 20});
    EXPECT_FALSE(swapped.beginLocationFlowIfNeeded());
    EXPECT_EQ(swapped.locationManager(), nullptr);
    EXPECT_TRUE(sources.made.isEmpty());
    EXPECT_EQ(locationAlerts(), 0);
    home.cleanup();
    swapped.cleanup();
}

TEST_F(MapBaseLocationFlow, CleanupStopsUpdatesAndLaterFixesAreIgnored)
{
    SourceFactory sources(true);
    TestMapScreen screen;
    screen.view()->show();
    ASSERT_TRUE(screen.beginLocationFlowIfNeeded());
    FakePositionSource *source = SourceFactory::sourceOf(screen);
    ASSERT_NE(source, nullptr);
    screen.cleanup();
    EXPECT_FALSE(source->running);
    source->deliver(1, 2);
    EXPECT_TRUE(screen.fixes.isEmpty());
    loop.advance(10);
    EXPECT_TRUE(feed.urls().isEmpty());
}

TEST(LocationManagerSource, SignalsFailuresAndGoneDelegates)
{
    SourceFactory sources(true);
    struct Recorder : platform::LocationManagerDelegate {
        int fixes = 0;
        QStringList failures;
        void locationManagerDidUpdateToLocation(LocationManager *, const platform::Location &,
                                                const platform::Location &) override
        {
            ++fixes;
        }
        void locationManagerDidFail(LocationManager *, const QString &message) override { failures.append(message); }
    } recorder;

    LocationManager manager;
    manager.setDelegate(&recorder);
    EXPECT_FALSE(manager.location().has_value());
    ASSERT_TRUE(manager.startUpdatingLocation());
    auto *source = qobject_cast<FakePositionSource *>(manager.source());
    ASSERT_NE(source, nullptr);
    int signalled = 0;
    QObject::connect(&manager, &LocationManager::locationUpdated, &manager,
                     [&signalled](const platform::Location &, const platform::Location &) { ++signalled; });

    source->deliver(10, 20);
    source->deliver(11, 21);
    EXPECT_EQ(recorder.fixes, 2);
    EXPECT_EQ(signalled, 2);
    ASSERT_TRUE(manager.location().has_value());
    EXPECT_DOUBLE_EQ(manager.location()->coordinate.latitude, 11);

    // A time-out keeps the updates running; a closed source stops them and is reported.
    emit source->errorOccurred(QGeoPositionInfoSource::UpdateTimeoutError);
    EXPECT_TRUE(manager.isUpdatingLocation());
    korvane::test::ExpectWarning closed(QStringLiteral("The position source was closed"));
    emit source->errorOccurred(QGeoPositionInfoSource::ClosedError);
    EXPECT_FALSE(manager.isUpdatingLocation());
    EXPECT_EQ(closed.matched(), 1);
    EXPECT_TRUE(korvane::test::capturedLog().contains(QStringLiteral("The position source was closed")))
        << "logged as it stands, not in quotes";
    EXPECT_EQ(recorder.failures.size(), 1);
    source->deliver(12, 22); // not updating: ignored
    EXPECT_EQ(recorder.fixes, 2);

    // A screen delegate that is gone is not called.
    auto *screen = new TestMapScreen;
    manager.setDelegate(screen);
    delete screen;
    ASSERT_TRUE(manager.startUpdatingLocation());
    source->deliver(13, 23);
    EXPECT_EQ(manager.delegate(), nullptr);
    EXPECT_EQ(signalled, 3);
}
