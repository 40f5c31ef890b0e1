// The settings screen in the running application: the map follows each setting when the
// settings close, the engine switch rebuilds the map screen both ways at the same place with the
// feed going on, the container's swap when the dismissal never reports back, and a swap with no
// map screen shown.
#include "app/AppDelegate.h"
#include "app/KVContainerViewController.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/messages/QuillmereUpdates.h"
#include "core/model/QUILPlane.h"
#include "core/settings/kvSettingsManager.h"
#include "map/KVAppleMapViewController.h"
#include "map/KVGMapViewController.h"
#include "map/KVMapController.h"
#include "map/kvMapView.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/map/MapView.h"
#include "platform/services/LocationManager.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "screens/bookmarks/favouritesViewController.h"
#include "screens/filters/filterViewController.h"
#include "screens/settings/KVSettingsViewCell.h"
#include "screens/settings/KVSettingsViewController.h"
#include "tests/screens_settings/SettingsTestSupport.h"
#include "tests/support/ScopedFeedSim.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QGeoPositionInfoSource>

#include <algorithm>
#include <cmath>

namespace {

using settings::test::cellAt;
using settings::test::clickSegment;
using settings::test::spinUntil;

bool feedRunning()
{
    const platform::TimerPtr timer = kvLiveDataManager::sharedInstance().pollTimer();
    return timer && timer->isValid();
}

bool near(platform::Coordinate a, platform::Coordinate b, double tolerance)
{
    return std::abs(a.latitude - b.latitude) < tolerance && std::abs(a.longitude - b.longitude) < tolerance;
}

// The application launched against the simulator, with a home region over London (or, with
// `homeLocation` cleared before SetUp, a first start without one).
class RunningApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        platform::DeviceInfo::setSystemVersion(QStringLiteral("6.1"));
        platform::TableView::setAnimationsEnabled(false);
        auto &defaults = platform::UserDefaults::standard();
        defaults.setFloat(51.47f, QStringLiteral("kvHomeLat"));
        defaults.setFloat(-0.45f, QStringLiteral("kvHomeLon"));
        defaults.setFloat(3.0f, QStringLiteral("kvHomeLatSpan"));
        defaults.setFloat(3.0f, QStringLiteral("kvHomeLonSpan"));
        defaults.setBool(homeLocation, QStringLiteral("kvHomeLocation"));
        ASSERT_TRUE(app.didFinishLaunchingWithOptions());
        app.applicationDidBecomeActive();
        container = app.viewController();
        ASSERT_TRUE(spinUntil([&] { return feedRunning() && mapHasAircraft(); }));
    }

    KVMapBaseViewController *mapScreen() const { return container->mapController(); }
    bool mapHasAircraft() const
    {
        return mapScreen() && mapScreen()->mapController()
            && mapScreen()->mapController()->backingMapView().count() > 0;
    }

    // Runs a toolbar action of the map screen and answers the screen it presents, once shown.
    template <typename Screen> Screen *openFromMap(void (KVMapBaseViewController::*press)(platform::Button *))
    {
        KVMapBaseViewController *map = mapScreen();
        (map->*press)(nullptr);
        Screen *shown = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            auto *navigation = qobject_cast<platform::NavigationController *>(map->presentedViewController());
            shown = navigation ? qobject_cast<Screen *>(navigation->topViewController()) : nullptr;
            return shown != nullptr;
        }));
        return shown;
    }
    KVSettingsViewController *openSettings()
    {
        return openFromMap<KVSettingsViewController>(&KVMapBaseViewController::settingsPress);
    }

    platform::SegmentedControl *segments(KVSettingsViewController *settings, platform::IndexPath at)
    {
        auto *cell = static_cast<KVSettingsViewCell *>(cellAt(settings->tableView(), at));
        return cell ? qobject_cast<platform::SegmentedControl *>(cell->bottomAccessoryView()) : nullptr;
    }

    int feedRequests() const
    {
        int count = 0;
        for (const auto &r : server->recentRequests())
            count += r.target.find("planeUpdateFAA") != std::string::npos ? 1 : 0;
        return count;
    }

    bool homeLocation = true;
    korvane::test::ScopedFeedSim server{korvane::test::ScopedFeedSim::frozenWorld(3000, 5)};
    AppDelegate app;
    KVContainerViewController *container = nullptr;
};

class SettingsInTheApp : public RunningApp
{
};

// Changing the map type, the user location and the airports in the settings: once the settings
// have gone, the map shows the new type and location, and the airports follow at the next fill.
TEST_F(SettingsInTheApp, TheMapFollowsTheSettingsWhenTheyClose)
{
    auto *map = qobject_cast<KVAppleMapViewController *>(mapScreen());
    ASSERT_TRUE(map);
    ASSERT_EQ(map->mapView()->mapType(), platform::MapType::Standard);
    KVSettingsViewController *settings = openSettings();
    ASSERT_TRUE(settings);
    clickSegment(segments(settings, {4, 2}), 1);
    settings::test::click(qobject_cast<platform::Switch *>(cellAt(settings->tableView(), {2, 3})->accessoryView()));
    EXPECT_EQ(kvSettingsManager::sharedInstance().UserLocation(), 1);
    settings->closePress();
    ASSERT_TRUE(spinUntil([&] { return !map->presentedViewController(); }));
    EXPECT_TRUE(spinUntil([&] { return map->mapView()->mapType() == platform::MapType::Satellite; }));
    EXPECT_TRUE(map->mapView()->showsUserLocation());
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(QStringLiteral("kMapType")), 1);
}

// The map screen's toolbar opens the bookmarks with the application's store and the map screen
// as delegate: a tap shows the place on the map.
TEST_F(SettingsInTheApp, ToolbarBookmarksZoomTheMap)
{
    platform::BookmarkStore *store = app.managedObjectContext();
    store->insertEvent({0, 40.64, -73.78, 0.4, 0.4, QStringLiteral("JFK")});
    ASSERT_TRUE(store->save());
    KVMapBaseViewController *map = mapScreen();
    favouritesViewController *bookmarks = openFromMap<favouritesViewController>(&KVMapBaseViewController::favPress);
    ASSERT_TRUE(bookmarks);
    EXPECT_EQ(bookmarks->managedObjectContext(), store);
    const auto &events = bookmarks->eventsArray();
    const auto jfk = std::find_if(events.begin(), events.end(), [](const auto &e) { return e.name == "JFK"; });
    ASSERT_NE(jfk, events.end());
    bookmarks->didSelectRowAtIndexPath(bookmarks->eventTableView(), {0, int(jfk - events.begin())});
    EXPECT_TRUE(spinUntil([&] { return !map->presentedViewController(); }));
    EXPECT_TRUE(spinUntil([&] { return near(map->mapController()->centerCoordinate(), {40.64, -73.78}, 0.05); }));
}

// The toolbar's filters: a filter that matches nothing, switched on and closed, empties the map;
// switched off and closed, the aircraft come back.
TEST_F(SettingsInTheApp, ToolbarFiltersPurgeAndRefillTheMap)
{
    KVMapBaseViewController *map = mapScreen();
    const auto openFilters = [&] { return openFromMap<filterViewController>(&KVMapBaseViewController::filterPress); };
    // Slow feed replies from here on: what the map shows on closing comes from the purge, not
    // from a new reply.
    feedsim::FaultSpec slow;
    slow.delayMs = 8000;
    server->setFault(feedsim::Endpoint::Feed, slow);
    constexpr int kBeforeAReply = 3000;

    filterViewController *filters = openFilters();
    ASSERT_TRUE(filters);
    platform::TextField *type = (cellAt(filters->tableView(), {0, 0}), filters->fieldAt(0));
    ASSERT_TRUE(type);
    type->setFocus();
    QTest::keyClicks(type, QStringLiteral("zzzz"));
    settings::test::click(filters->toggleSwitch());
    filters->closePress();
    EXPECT_TRUE(spinUntil([&] { return !map->presentedViewController() && !mapHasAircraft(); }, kBeforeAReply));

    filters = openFilters();
    ASSERT_TRUE(filters);
    settings::test::click(filters->toggleSwitch());
    filters->closePress();
    EXPECT_TRUE(spinUntil([&] { return !map->presentedViewController() && mapHasAircraft(); }, kBeforeAReply));
    server->setFault(feedsim::Endpoint::Feed, {});
}

class EngineSwap : public RunningApp
{
};

// The engine switch both ways: the map screen is rebuilt (a new screen each time) at the same
// centre, with the zoom level handed over, nothing selected, and the feed asking and the new
// screen showing aircraft.
TEST_F(EngineSwap, BothWaysKeepTheRegionAndTheFeed)
{
    for (int engine : {1, 0}) {
        SCOPED_TRACE(engine);
        QPointer<KVMapBaseViewController> before = mapScreen();
        ASSERT_TRUE(before);
        // From the platform map its zoom level (at most 10) goes over; from the second engine,
        // level 8. The centre is the map's either way.
        auto *appleBefore = qobject_cast<KVAppleMapViewController *>(before.data());
        ASSERT_EQ(appleBefore != nullptr, engine == 1);
        ASSERT_EQ(qobject_cast<KVGMapViewController *>(before.data()) != nullptr, engine == 0);
        const platform::Coordinate centre = before->mapController()->centerCoordinate();
        const int zoom = appleBefore ? int(std::min(appleBefore->mapView()->zoomLevel(), 10u))
                                     : KVSettingsViewController::kDefaultSwapZoomLevel;

        KVSettingsViewController *settings = openSettings();
        ASSERT_TRUE(settings);
        platform::SegmentedControl *control = segments(settings, {1, 0});
        ASSERT_TRUE(control);
        EXPECT_EQ(control->selectedSegmentIndex(), 1 - engine);
        server->clearRecentRequests();
        clickSegment(control, engine);

        ASSERT_TRUE(spinUntil([&] { return mapScreen() && mapScreen() != before.data(); }));
        EXPECT_TRUE(spinUntil([&] { return before.isNull(); })); // the old screen is released
        KVMapBaseViewController *after = mapScreen();
        EXPECT_EQ(kvSettingsManager::sharedInstance().MapImplementationType(), engine);
        EXPECT_EQ(platform::UserDefaults::standard().integerForKey(QStringLiteral("kMapImplementationType")), engine);
        EXPECT_FALSE(after->isFirstLoad());
        EXPECT_EQ(after->swappedZoomLevel(), zoom);
        EXPECT_TRUE(near(after->swappedCenterCoord(), centre, 1e-9));
        EXPECT_EQ(after->selectedMarker(), nullptr);
        EXPECT_EQ(after->managedObjectContext(), app.managedObjectContext());
        EXPECT_TRUE(near(after->mapController()->centerCoordinate(), centre, 0.05));
        EXPECT_TRUE(feedRunning());
        EXPECT_TRUE(spinUntil([&] { return feedRequests() > 0 && mapHasAircraft(); }));
        EXPECT_FALSE(container->hasPendingMapEngineSwap());
    }
    // The picture once the fill has put aircraft on the map.
    EXPECT_TRUE(spinUntil([&] {
        const auto shown = mapScreen()->mapController()->annotations();
        return std::any_of(shown.begin(), shown.end(), [](const auto &a) { return dynamic_cast<QUILPlane *>(a.get()); });
    }));
    const QImage shot = app.window()->grab().toImage();
    EXPECT_TRUE(shot.save(QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("engine_swap_after.png"))));
}

// A swap whose dismissal never reports back still happens, and starts the stopped feed again.
TEST_F(EngineSwap, RunsWithoutTheDismissalsCompletion)
{
    QPointer<KVMapBaseViewController> before = mapScreen();
    kvLiveDataManager::sharedInstance().stopTimer();
    ASSERT_FALSE(feedRunning());
    KVMapEngineHost::Handover handover;
    handover.engine = 1;
    handover.centerCoordinate = {48.85, 2.35};
    container->requestMapEngineSwap(handover);
    EXPECT_TRUE(container->hasPendingMapEngineSwap());
    ASSERT_TRUE(spinUntil([&] { return mapScreen() != before.data() && mapScreen(); },
                          KVContainerViewController::kSwapFallbackMs + 3000));
    EXPECT_TRUE(feedRunning());
    EXPECT_TRUE(near(mapScreen()->swappedCenterCoord(), {48.85, 2.35}, 1e-9));
    // Asked for afterwards, it does nothing more.
    QPointer<KVMapBaseViewController> swapped = mapScreen();
    container->performMapEngineSwap();
    EXPECT_EQ(mapScreen(), swapped.data());
}

int locationAlerts()
{
    int n = 0;
    for (platform::AlertView *alert : platform::AlertView::visibleAlertViews())
        n += alert->message() == QStringLiteral("Please enable location services") ? 1 : 0;
    return n;
}

// The first start without a home location on a desktop without a position source.
class LocationAlertInTheApp : public RunningApp
{
protected:
    LocationAlertInTheApp()
    {
        homeLocation = false;
        platform::LocationManager::setSourceFactory([](QObject *) -> QGeoPositionInfoSource * { return nullptr; });
    }
    ~LocationAlertInTheApp() override { platform::LocationManager::setSourceFactory({}); }
};

// "Please enable location services" shows once, and once closed nothing brings it back: zooming
// the map, the settings opened with "Show User Location" switched on and closed, the bookmarks
// opened and closed, and the engine switched to the other engine and back.
TEST_F(LocationAlertInTheApp, ShowsOnceThroughZoomScreensShowUserLocationAndEngineSwaps)
{
    ASSERT_TRUE(spinUntil([&] { return locationAlerts() == 1; }));
    for (platform::AlertView *alert : platform::AlertView::visibleAlertViews())
        alert->buttonAtIndex(0)->click();
    ASSERT_TRUE(spinUntil([&] { return locationAlerts() == 0; }));

    auto *map = qobject_cast<KVAppleMapViewController *>(mapScreen());
    ASSERT_TRUE(map);
    const unsigned zoom = map->mapView()->zoomLevel();
    map->mapView()->setRegion({{51.5, -0.1}, {2.0, 2.0}}, true);
    ASSERT_TRUE(spinUntil([&] { return map->mapView()->zoomLevel() > zoom && !map->mapIsMoving(); }));
    EXPECT_EQ(locationAlerts(), 0) << "after zooming";

    KVSettingsViewController *settings = openSettings();
    ASSERT_TRUE(settings);
    settings::test::click(qobject_cast<platform::Switch *>(cellAt(settings->tableView(), {2, 3})->accessoryView()));
    ASSERT_EQ(kvSettingsManager::sharedInstance().UserLocation(), 1);
    settings->closePress();
    ASSERT_TRUE(spinUntil([&] { return !map->presentedViewController() && map->isVisible(); }));
    EXPECT_TRUE(map->mapView()->showsUserLocation());
    EXPECT_EQ(locationAlerts(), 0) << "after Show User Location";

    ASSERT_TRUE(openFromMap<favouritesViewController>(&KVMapBaseViewController::favPress));
    map->dismissViewController(false);
    ASSERT_TRUE(spinUntil([&] { return !map->presentedViewController() && map->isVisible(); }));
    EXPECT_EQ(locationAlerts(), 0) << "after closing the bookmarks";

    for (int engine : {1, 0}) {
        SCOPED_TRACE(engine);
        QPointer<KVMapBaseViewController> before = mapScreen();
        settings = openSettings();
        ASSERT_TRUE(settings);
        clickSegment(segments(settings, {1, 0}), engine);
        ASSERT_TRUE(spinUntil([&] { return mapScreen() && mapScreen() != before.data() && mapScreen()->isVisible(); }));
        EXPECT_TRUE(spinUntil([&] { return mapHasAircraft(); }));
        EXPECT_EQ(locationAlerts(), 0) << "after the engine switch";
    }
}

// The maker's message, checked as the window comes back to the foreground while the settings
// cover the map, waits for the map: switching the engine in those settings, the new map screen
// opens its page, once, and the old one opens nothing.
TEST_F(EngineSwap, AMessageThatCameWhileTheSettingsWereOpenOpensOnTheNewMap)
{
    auto &defaults = platform::UserDefaults::standard();
    // The launch's check has learnt the simulator's message number.
    ASSERT_TRUE(spinUntil([&] {
        return !QuillmereUpdates::isChecking() && defaults.integerForKey(QuillmereUpdates::kLastMessageKey) == 1;
    }));
    QStringList opened;
    KVScreenRouter::sharedInstance().setFactory(KVScreenRouter::Screen::WebPage, [&opened](const KVScreenRouter::Request &r) {
        opened.append(r.urlString);
        return new platform::ViewController;
    });
    QPointer<KVMapBaseViewController> before = mapScreen();
    KVSettingsViewController *settings = openSettings();
    ASSERT_TRUE(settings);

    server->setMessageNumber(2);
    app.applicationWillEnterForeground();
    ASSERT_TRUE(spinUntil([&] { return defaults.integerForKey(QuillmereUpdates::kLastMessageKey) == 2; }));
    ASSERT_TRUE(spinUntil([&] { return !before->pendingMessageUrl().isEmpty(); }));
    EXPECT_TRUE(opened.isEmpty()) << "opened over the settings";

    clickSegment(segments(settings, {1, 0}), 1);
    ASSERT_TRUE(spinUntil([&] { return mapScreen() && mapScreen() != before.data(); }));
    KVMapBaseViewController *after = mapScreen();
    ASSERT_TRUE(spinUntil([&] { return !opened.isEmpty() && after->presentedViewController(); }));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/appmsg/message.html?n=2"))) << opened[0].toStdString();

    // Closed, it does not come back.
    after->dismissViewController(false);
    ASSERT_TRUE(spinUntil([&] { return !after->presentedViewController(); }));
    spinUntil([] { return false; }, 500);
    EXPECT_EQ(opened.size(), 1);
}

// With no map screen shown there is nothing to report, and a swap embeds the new screen.
TEST_F(EngineSwap, WithNoMapScreenShown)
{
    container->teardownVisibleMapController();
    EXPECT_FALSE(container->visibleMap());
    container->requestMapEngineSwap({});
    container->performMapEngineSwap();
    ASSERT_TRUE(mapScreen());
    EXPECT_EQ(mapScreen()->managedObjectContext(), app.managedObjectContext());
    EXPECT_TRUE(container->visibleMap());
    EXPECT_TRUE(feedRunning());
}

} // namespace
