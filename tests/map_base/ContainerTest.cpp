/*
 * Tests for KVContainerViewController, which holds one map screen at a time. They cover embedding
 * a screen so its view fills the container, a swap that runs the old screen's cleanup once and
 * cancels its queued work, teardown, and passing appearance on to the held screen. The last test
 * swaps engines through the real screens that makeMapScreenForEngine builds, with the settings
 * dismissal triggering the swap. It checks that a waiting message and the wait for a first
 * position fix pass to the new screen. Screens are made on the heap and handed to the container. A
 * released screen is destroyed by deferred deletion, which releaseDeferred forces so QPointer
 * checks can see it gone.
 */
#include "MapBaseTestSupport.h"

#include "app/KVContainerViewController.h"
#include "app/MapScreenForEngine.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/NetworkActivity.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/LocationManager.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewSupport.h"
#include "platform/ui/Window.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"
#include "ui/KVScreenRouter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <algorithm>

#include <gtest/gtest.h>

using namespace mapbase;

namespace {

TestMapScreen *makeScreen(const QString &name, const std::shared_ptr<QStringList> &events)
{
    // Screens share one events list, so the order of cleanups and releases across screens is read
    // from one place.
    auto *screen = new TestMapScreen;
    screen->name = name;
    screen->events = events;
    return screen;
}

void releaseDeferred()
{
    // Runs pending deleteLater calls, which is how released screens are destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(MapContainer, RootViewAndRotation)
{
    // Known main bounds give the root view a known size; the reset at the end keeps later tests on
    // the default.
    platform::Screen::setMainBounds(QRectF(0, 0, 320, 480));
    KVContainerViewController container;
    QWidget *root = container.view();
    EXPECT_EQ(root->geometry(), QRect(0, 0, 320, 480));
    EXPECT_EQ(root->palette().color(QPalette::Window), QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(platform::autoresizingMask(root),
              unsigned(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight));
    EXPECT_EQ(container.mapController(), nullptr);
    EXPECT_TRUE(container.shouldAutorotate());
    for (auto o : {platform::InterfaceOrientation::Portrait, platform::InterfaceOrientation::PortraitUpsideDown,
                   platform::InterfaceOrientation::LandscapeLeft, platform::InterfaceOrientation::LandscapeRight})
        EXPECT_TRUE(container.shouldAutorotateToInterfaceOrientation(o));
    EXPECT_EQ(container.supportedInterfaceOrientations(), 30u);
    platform::Screen::reset();
}

TEST(MapContainer, EmbedsScreenFillingItsView)
{
    platform::Screen::setMainBounds(QRectF(0, 0, 320, 480));
    KVContainerViewController container;
    container.view()->show();
    auto events = std::make_shared<QStringList>();
    TestMapScreen *screen = makeScreen(QStringLiteral("A"), events);
    container.setVisibleMapController(screen);
    EXPECT_EQ(container.mapController(), screen);
    EXPECT_EQ(screen->parentViewController(), &container);
    EXPECT_TRUE(container.childViewControllers().contains(screen));
    EXPECT_EQ(screen->view()->parentWidget(), container.view());
    // The embedded view takes the container's whole rect, not a size of its own.
    EXPECT_EQ(screen->view()->geometry(), container.view()->rect());
    EXPECT_EQ(platform::autoresizingMask(screen->view()), platform::autoresizingMask(container.view()));
    EXPECT_TRUE(screen->view()->isVisible());
    EXPECT_EQ(screen->cleanupCount, 0);

    // Embedding the same screen again keeps it.
    container.setVisibleMapController(screen);
    // Deferred deletes are flushed so that a screen released by the repeated embed would be gone
    // before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(container.mapController(), screen);
    EXPECT_EQ(screen->cleanupCount, 0);
    platform::Screen::reset();
}

// The container as the window's root: a resize from portrait to landscape and back leaves the
// container and the map screen's view filling the window exactly (the window's layout places the
// container; its resizing mask must not move it a second time).
TEST(MapContainer, FillsTheWindowAfterEachResize)
{
    platform::Screen::setMainBounds(QRectF(0, 0, 390, 844));
    platform::Window window(QSize(390, 844));
    KVContainerViewController container;
    window.setRootViewController(&container);
    auto events = std::make_shared<QStringList>();
    TestMapScreen *screen = makeScreen(QStringLiteral("A"), events);
    container.setVisibleMapController(screen);
    window.show();
    // Lets the window lay out once before the first resize.
    QCoreApplication::processEvents();
    // Landscape, back to the starting portrait size, then a larger landscape size.
    for (const QSize size : {QSize(900, 600), QSize(390, 844), QSize(1024, 768)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        window.resize(size);
        QCoreApplication::processEvents();
        ASSERT_EQ(window.centralWidget(), container.view());
        EXPECT_EQ(container.view()->geometry(), window.rect());
        EXPECT_EQ(screen->view()->geometry(), QRect(QPoint(0, 0), size));
    }
    // The screen is torn down and its deferred deletion run while the window and container still
    // exist.
    container.teardownVisibleMapController();
    window.setRootViewController(nullptr);
    releaseDeferred();
    platform::Screen::reset();
}

TEST(MapContainer, SwapCleansOldScreenOnceBeforeNewViewIsAdded)
{
    ManualLoop loop;
    // FeedRecorder collects feed requests, so a fast start that fired would show up in
    // feed.urls().
    FeedRecorder feed;
    KVContainerViewController container;
    container.view()->show();
    auto events = std::make_shared<QStringList>();
    // A QPointer lets the test see when the old screen has been deleted.
    QPointer<TestMapScreen> first = makeScreen(QStringLiteral("A"), events);
    container.setVisibleMapController(first);
    first->setRegion({{50, 10}, {2, 2}});

    // Work the old screen has queued: a main-queue block, a fast start in five seconds and a
    // fast start already on the main queue.
    bool blockRan = false;
    // A block on the main queue, a fast start scheduled five seconds ahead and a fast start
    // already queued: all three must be cancelled by the swap.
    first->dispatchOnMain([&blockRan] { blockRan = true; });
    first->scheduleFastStart();
    first->performFastStart();

    TestMapScreen *second = makeScreen(QStringLiteral("B"), events);
    // The new screen's view is added only after the old one's cleanup.
    second->view();
    // The view is built before the swap so that its parent can be checked afterwards.
    QPointer<QWidget> secondView = second->view();
    // Cleared so that the first entry is the first event the swap produces.
    events->clear();
    QObject probe;
    // The old screen's deletion is logged in the same list, after its cleanup.
    QObject::connect(first.data(), &QObject::destroyed, &probe, [events] { events->append(QStringLiteral("released A")); });
    container.setVisibleMapController(second);
    // The swap does not delete the old screen at once; its deletion is deferred.
    ASSERT_TRUE(first);
    EXPECT_EQ(first->cleanupCount, 1);
    EXPECT_EQ(events->value(0), QStringLiteral("cleanup A"));
    EXPECT_EQ(container.mapController(), second);
    EXPECT_EQ(secondView->parentWidget(), container.view());
    EXPECT_EQ(first->parentViewController(), nullptr);
    EXPECT_FALSE(container.childViewControllers().contains(first.data()));
    EXPECT_FALSE(first->view()->isVisible());
    EXPECT_NE(first->view()->parentWidget(), container.view());

    // Ten seconds pass the five-second fast start, yet none of the old screen's work may run.
    loop.advance(10);
    EXPECT_FALSE(blockRan);
    EXPECT_TRUE(feed.urls().isEmpty());

    releaseDeferred();
    // The old screen is gone only after deferred deletes run, and its cleanup ran once in total.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(events->count(QStringLiteral("cleanup A")), 1);
    EXPECT_EQ(second->cleanupCount, 0);
}

TEST(MapContainer, TeardownTwiceDoesNothingMore)
{
    ManualLoop loop;
    KVContainerViewController container;
    auto events = std::make_shared<QStringList>();
    QPointer<TestMapScreen> screen = makeScreen(QStringLiteral("A"), events);
    container.setVisibleMapController(screen);
    container.teardownVisibleMapController();
    EXPECT_EQ(container.mapController(), nullptr);
    // With nothing held, a second teardown must not run any screen's cleanup again.
    container.teardownVisibleMapController();
    EXPECT_EQ(events->count(QStringLiteral("cleanup A")), 1);
    releaseDeferred();
    EXPECT_TRUE(screen.isNull());

    // With nothing held, the container embeds again.
    TestMapScreen *next = makeScreen(QStringLiteral("B"), events);
    container.setVisibleMapController(next);
    EXPECT_EQ(container.mapController(), next);
}

// The held map screen appears and disappears with the container; a screen embedded while the
// container is shown (an engine swap) appears at once.
TEST(MapContainer, TheMapScreenAppearsWithTheContainer)
{
    platform::Screen::setMainBounds(QRectF(0, 0, 320, 480));
    KVContainerViewController container;
    auto events = std::make_shared<QStringList>();
    TestMapScreen *first = makeScreen(QStringLiteral("A"), events);
    container.setVisibleMapController(first);
    EXPECT_FALSE(first->isVisible()) << "not before the container appears";
    // The held screen appears only through the container's own appear calls.
    container.viewWillAppear(false);
    container.viewDidAppear(false);
    EXPECT_TRUE(first->isVisible());

    TestMapScreen *second = makeScreen(QStringLiteral("B"), events);
    container.setVisibleMapController(second);
    // A screen embedded while the container is shown becomes visible without a further appear
    // call.
    EXPECT_TRUE(second->isVisible());
    container.viewDidDisappear(false);
    // The container's disappearance passes to the screen it holds now.
    EXPECT_FALSE(second->isVisible());
    releaseDeferred();
    platform::Screen::reset();
}

// An engine swap both ways, made as the settings screen makes it (the swap runs once the settings'
// dismissal has finished), 10 s into the first start's wait for a position that never comes, and
// with a maker message that came while the settings covered the map: the new engine's screen
// opens the message page, once, and asks for location services when the wait ends, 30 s after
// the start, once.
TEST(MapContainer, AnEngineSwapHandsOverTheWaitingMessageAndTheWaitForAPosition)
{
    platform::Screen::setMainBounds(QRectF(0, 0, 320, 480));
    ManualLoop loop;
    FeedRecorder feed;
    // The screens ask for the server clock where nothing answers.
    ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(platform::Service::AppApi, QStringLiteral("http://127.0.0.1:9/")));
    // Marks the failing clock request's warning as expected for the whole test.
    korvane::test::ExpectWarning clockOffline(QStringLiteral("Server clock request failed"));
    platform::DeviceInfo::setMultitaskingSupported(true);
    // With no home location stored, each screen starts the location flow.
    platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("kvHomeLocation"));
    QList<QPointer<FakePositionSource>> sources;
    // Every source made is kept, so runningSources can count those still running after the swap.
    platform::LocationManager::setSourceFactory([&sources](QObject *parent) -> QGeoPositionInfoSource * {
        auto *source = new FakePositionSource(parent);
        sources.append(source);
        return source;
    });
    const auto runningSources = [&sources] {
        return std::count_if(sources.begin(), sources.end(), [](const auto &s) { return s && s->running; });
    };
    QStringList opened;
    // The router's web page factory records the URL it is asked to open and returns a bare view
    // controller.
    KVScreenRouter::sharedInstance().setFactory(KVScreenRouter::Screen::WebPage,
                                                [&opened](const KVScreenRouter::Request &r) {
                                                    opened.append(r.urlString);
                                                    return new platform::ViewController;
                                                });
    const QString message = QStringLiteral("https://example.com/news/7");

    // Pass 0 starts on engine 0 and swaps to 1, pass 1 the reverse.
    for (int from : {0, 1}) {
        SCOPED_TRACE(from == 0 ? "from the platform map" : "from the second engine");
        // Each pass is a new start with no location alert shown yet.
        KVMapBaseViewController::forgetLocationAlertsShown();
        opened.clear();
        KVContainerViewController container;
        container.view()->show();
        container.viewWillAppear(false);
        container.viewDidAppear(false);
        container.setVisibleMapController(makeMapScreenForEngine(from));
        QPointer<KVMapBaseViewController> first = container.mapController();
        ASSERT_TRUE(first);
        ASSERT_NE(first->locationManager(), nullptr);
        // Ten seconds into the 30 s wait for a first fix.
        loop.advance(10.0);

        auto *settings = new platform::ViewController;
        first->presentViewController(settings, false);
        platform::NotificationCenter::defaultCenter().post(KVMapBaseViewController::kMessagingNotification, message);
        loop.drain();
        // The message arrives while the settings cover the map, so it must wait rather than open.
        EXPECT_TRUE(opened.isEmpty()) << "opened over the settings";

        KVMapEngineHost::Handover handover;
        handover.engine = 1 - from;
        handover.centerCoordinate = {50.0, 10.0};
        // The swap is only requested here; it is performed in the settings dismissal's completion,
        // as the settings screen does it.
        container.requestMapEngineSwap(handover);
        settings->dismissViewController(false, [&container] { container.performMapEngineSwap(); });
        // The swap lands once the dismissal completes, so the check is retried until the container
        // holds a new screen.
        KORVANE_TRY_VERIFY(container.mapController() && container.mapController() != first.data());
        KVMapBaseViewController *swapped = container.mapController();
        // Each retry drains the loop first so that the new screen's queued opening of the message
        // can run.
        KORVANE_TRY_VERIFY((loop.drain(), !opened.isEmpty()));
        EXPECT_EQ(opened, QStringList{message});
        EXPECT_NE(swapped->presentedViewController(), nullptr) << "opened by the new screen";
        swapped->dismissViewController(false);
        KORVANE_TRY_VERIFY(swapped->presentedViewController() == nullptr);
        // No other source counts as running; the old screen's source stopped with its cleanup.
        EXPECT_EQ(runningSources(), 1) << "the new screen's own location request";

        // The new screen waits the 20 s left: 10 + 19 = 29 s shows no alert, then at 30.5 s there
        // is one.
        loop.advance(19.0);
        EXPECT_EQ(locationAlerts(), 0);
        loop.advance(1.5);
        EXPECT_EQ(locationAlerts(), 1);
        loop.advance(60.0);
        // A minute later there is still one alert and still one opened message.
        EXPECT_EQ(locationAlerts(), 1);
        EXPECT_EQ(opened.size(), 1);

        // Deleting the alerts means the next pass starts with none visible.
        for (platform::AlertView *alert : platform::AlertView::visibleAlertViews())
            delete alert;
        container.teardownVisibleMapController();
        releaseDeferred();
    }
    // Waits for the network activity count to return to zero before the test ends.
    KORVANE_TRY_VERIFY(platform::NetworkActivity::sharedInstance().count() == 0);
    // Shared router, location, alert, address and screen state is restored for later tests.
    KVScreenRouter::sharedInstance().clear();
    platform::LocationManager::setSourceFactory({});
    platform::LocationManager::setAuthorizationStatus(platform::AuthorizationStatus::NotDetermined);
    KVMapBaseViewController::forgetLocationAlertsShown();
    platform::ServiceAddresses::reset();
    platform::Screen::reset();
}
