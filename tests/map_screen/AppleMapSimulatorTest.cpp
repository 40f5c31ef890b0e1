// The platform-map screen against the maker-service simulator, started in-process on loopback:
// the feed fills the map, a pan sends the bounds poll, and a selected aircraft shows its callout
// and the track the simulator serves. Timers run on a manual clock; network replies are awaited
// by condition, never by time.
#include "map/KVAppleMapViewController.h"
#include "map/KVMapController.h"
#include "map/QUILOverlayLine.h"
#include "map/kvMapView.h"

#include "core/clock/kvTimeManager.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/path/kvFlightPathDataManager.h"
#include "core/settings/kvSettingsManager.h"

#include "platform/foundation/TimerScheduler.h"
#include "platform/map/MapCanvas.h"

#include "tests/support/ScopedFeedSim.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <map>

namespace {

int boundsPolls(const feedsim::FeedSimServer &server)
{
    int n = 0;
    for (const auto &record : server.recentRequests()) {
        if (record.method == "POST" && record.target.find("bounds=") != std::string::npos && record.status == 200)
            ++n;
    }
    return n;
}

std::size_t planesOnMap(kvMapView *map)
{
    std::size_t n = 0;
    for (const auto &a : map->annotations())
        n += dynamic_cast<QUILPlane *>(a.get()) ? 1 : 0;
    return n;
}

void save(kvMapView *map, const QString &name)
{
    map->canvas()->finishAnimation();
    const QImage image = map->renderImage(1.0);
    ASSERT_FALSE(image.isNull());
    const QString path = QDir(korvane::test::artifactsDir()).filePath(name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

} // namespace

TEST(AppleMapSimulator, ShowsTrafficPollsBoundsAfterAPanAndSelectsAnAircraftWithItsTrack)
{
    korvane::test::ScopedFeedSim sim(korvane::test::ScopedFeedSim::frozenWorld(4000, 11));
    ASSERT_TRUE(sim.start());

    auto clock = std::make_shared<platform::ManualTimerScheduler>();
    platform::ScopedTimerScheduler scopedClock(clock);
    auto &settings = kvSettingsManager::sharedInstance();
    settings.setAutoRefresh(1);
    settings.setHistLine(1);
    settings.setMoveShips(0);
    settings.setHideAirports(0);
    settings.setShowFlightNo(1);

    kvLiveDataManager &feed = kvLiveDataManager::sharedInstance();
    kvFlightPathDataManager &paths = kvFlightPathDataManager::sharedInstance();

    auto *screen = new KVAppleMapViewController(QString(), 8, platform::Coordinate{50.0, 10.0});
    QWidget *view = screen->view();
    view->resize(900, 700);
    view->show();
    kvMapView *map = screen->mapView();
    map->canvas()->finishAnimation();

    // Appearing starts the feed: the whole world arrives and fills the backing index.
    screen->viewDidAppear(false);
    ASSERT_TRUE(korvane::test::spinUntil([&] { return screen->mapController()->backingMapView().count() > 1000; }, 30000));
    EXPECT_EQ(screen->mapController()->backingMapView().count(), std::size_t(feed.getPlaneArray().size()));

    // Centre on the densest part of the traffic (a 10 x 10 degree square).
    std::map<std::pair<int, int>, int> density;
    for (const auto &p : feed.getPlaneArray()) {
        const auto c = p->threadedCoordinate();
        ++density[{int(std::floor(c.latitude / 10.0)), int(std::floor(c.longitude / 10.0))}];
    }
    auto busiest = density.begin();
    for (auto it = density.begin(); it != density.end(); ++it)
        if (it->second > busiest->second)
            busiest = it;
    const platform::Coordinate busy{busiest->first.first * 10.0 + 5.0, busiest->first.second * 10.0 + 5.0};

    // Normal zoom: a few degrees around the busy square's centre.
    map->setRegion({busy, {4.0, 5.0}}, false);
    QCoreApplication::processEvents();
    for (int i = 0; i < 20; ++i) {
        clock->advance(0.1);
        QCoreApplication::processEvents();
    }
    EXPECT_GT(planesOnMap(map), 0u);
    save(map, QStringLiteral("map_screen_normal_zoom.png"));

    // A busy area: the whole square and more; the fill spreads the icons within the caps.
    map->setRegion({busy, {24.0, 30.0}}, false);
    QCoreApplication::processEvents();
    for (int i = 0; i < 40; ++i) {
        clock->advance(0.1);
        QCoreApplication::processEvents();
    }
    const std::size_t shown = planesOnMap(map);
    EXPECT_GT(shown, 30u);
    EXPECT_LE(map->annotationsInMapRect(map->visibleMapRect()).size(), 300u + 90u);
    save(map, QStringLiteral("map_screen_busy_area.png"));

    // A pan far away: the centre leaves the stored bounds and the bounds poll goes out.
    ASSERT_TRUE(korvane::test::spinUntil([&] { return feed.hasGotGlobalData(); }, 30000));
    const int pollsBefore = boundsPolls(sim.server());
    map->setRegion({{busy.latitude, busy.longitude + 40.0}, {4.0, 5.0}}, false);
    ASSERT_TRUE(korvane::test::spinUntil([&] { return boundsPolls(sim.server()) > pollsBefore; }, 30000));
    const auto stored = feed.mainBoundsArray();
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, map->getCurrentMapBounds(true));

    // Select an aircraft in the busy square: callout and flown track.
    map->setRegion({busy, {4.0, 5.0}}, false);
    QCoreApplication::processEvents();
    for (int i = 0; i < 20; ++i) {
        clock->advance(0.1);
        QCoreApplication::processEvents();
    }
    std::shared_ptr<QUILPlane> chosen;
    for (const auto &a : map->annotationsInMapRect(map->visibleMapRect())) {
        if (auto p = std::dynamic_pointer_cast<QUILPlane>(a)) {
            chosen = p;
            break;
        }
    }
    ASSERT_TRUE(chosen);
    screen->selectPlane(chosen);
    QCoreApplication::processEvents();
    ASSERT_EQ(screen->selectedMarker(), chosen);
    EXPECT_TRUE(map->isCalloutShown());
    ASSERT_TRUE(korvane::test::spinUntil([&] { return screen->flightPathLine() != nullptr; }, 30000));
    EXPECT_GT(screen->flightPathLine()->pointCount(), 1u);
    EXPECT_EQ(paths.getPath().adsHex, chosen->adsHex());
    for (int i = 0; i < 5; ++i) {
        clock->advance(0.1);
        QCoreApplication::processEvents();
    }
    save(map, QStringLiteral("map_screen_selected_with_track.png"));

    screen->cleanup();
    feed.stopTimer();
    delete screen;
    // The simulator's frozen clock set the shared server clock offset (years behind the local
    // clock); later cases in this process dead-reckon on the local clock.
    kvTimeManager::sharedInstance().setGlobalOffset(std::nullopt);
}
