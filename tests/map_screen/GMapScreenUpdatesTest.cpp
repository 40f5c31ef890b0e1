// The second engine's map screen around the feed and the settings: a feed update moves the shown
// markers, the fill dead-reckons the markers it adds, updateScreen pushes icons and texts to the
// shown markers, and a first launch without a home location waits for the first location fix.
// Driven by hand (see GMapScreenHarness).
#include "core/clock/kvTimeManager.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/services/LocationManager.h"

#include "tests/map_screen/GMapScreenHarness.h"
#include "tests/map_screen/MapScreenTestSupport.h"

#include <QDateTime>
#include <QGeoPositionInfoSource>

#include <algorithm>

#include <gtest/gtest.h>

using namespace mapscreen;
using platform::Coordinate;

namespace {

class GMapScreenUpdates : public ::testing::Test, protected GMapScreenHarness
{
};

} // namespace

// A feed update moves every shown marker to the aircraft's new position at once.
TEST_F(GMapScreenUpdates, AFeedUpdateMovesTheShownMarkersToTheirNewPositions)
{
    merge({rowAt("a1", {50.0, 10.0}), rowAt("b2", {50.1, 10.3})});
    fillTick();
    const auto a1 = feed.getPlaneObject("a1");
    const auto b2 = feed.getPlaneObject("b2");
    ASSERT_TRUE(onMap("a1"));
    ASSERT_TRUE(onMap("b2"));

    const Coordinate a1Moved{50.05, 10.08};
    const Coordinate b2Moved{50.12, 10.25};
    merge({rowAt("a1", a1Moved), rowAt("b2", b2Moved)});
    settle();
    for (const auto &[plane, moved] : {std::pair{a1, a1Moved}, std::pair{b2, b2Moved}}) {
        SCOPED_TRACE(plane->adsHex().toStdString());
        EXPECT_TRUE(nearCoordinate(plane->coordinate(), moved));
        const auto marker = plane->gMapMarker().lock();
        ASSERT_TRUE(marker);
        EXPECT_TRUE(nearCoordinate(marker->position(), moved));
    }
}

// The fill puts a new marker at the aircraft's dead-reckoned position while MoveShips is on,
// and at its feed position while it is off.
TEST(GMapScreenFill, NewMarkersAreDeadReckonedWhileMoveShipsIsOn)
{
    for (int moveShips : {1, 0}) {
        SCOPED_TRACE(moveShips);
        GMapScreenHarness h;
        kvSettingsManager::sharedInstance().setMoveShips(moveShips);
        FeedRow row = rowAt("d1", {50.0, 10.0});
        row.mtime = kvTimeManager::localTime() - 120.0; // two minutes of flight to reckon
        h.merge({row});
        const auto plane = h.feed.getPlaneObject("d1");
        ASSERT_TRUE(plane);
        ASSERT_FALSE(plane->addedAsAnnotation());
        // Back at its feed position (the merge's relocation has reckoned it already).
        const Coordinate fed{row.lat, row.lon};
        plane->updateLocation(fed);

        // The reckoned position moves on with the clock: the fill's is taken between the
        // estimates made just before and just after it (a slow machine may take a while).
        const Coordinate before = plane->estimateCoord();
        h.fillTick();
        const Coordinate after = plane->estimateCoord();
        ASSERT_TRUE(h.onMap("d1"));
        if (moveShips) {
            const Coordinate shown = plane->coordinate();
            EXPECT_FALSE(nearCoordinate(shown, fed, 1e-3));
            EXPECT_GE(shown.latitude, std::min(before.latitude, after.latitude) - 1e-6);
            EXPECT_LE(shown.latitude, std::max(before.latitude, after.latitude) + 1e-6);
            EXPECT_GE(shown.longitude, std::min(before.longitude, after.longitude) - 1e-6);
            EXPECT_LE(shown.longitude, std::max(before.longitude, after.longitude) + 1e-6);
            EXPECT_GT(plane->coordinate().longitude, fed.longitude) << "reckoned east along its heading";
        } else {
            EXPECT_TRUE(nearCoordinate(plane->coordinate(), fed, 1e-9));
        }
        kvSettingsManager::sharedInstance().setMoveShips(0);
    }
}

// updateScreen pushes each shown marker's icon and texts again: a change of units and colour in
// the settings shows on the markers at once, before any feed update.
TEST_F(GMapScreenUpdates, UpdateScreenPushesTheSettingsToTheShownMarkersIconsAndTexts)
{
    auto &settings = kvSettingsManager::sharedInstance();
    settings.setMeasureType(0);
    settings.setPlaneColour(0);
    merge({rowAt("a1", {50.0, 10.0})});
    fillTick();
    settle();
    const auto a1 = feed.getPlaneObject("a1");
    const auto marker = a1->gMapMarker().lock();
    ASSERT_TRUE(marker);
    const QImage redIcon = marker->icon();
    ASSERT_FALSE(redIcon.isNull());
    ASSERT_EQ(marker->snippet(), QStringLiteral("LHR-FRA 30000ft 90°"));

    settings.setMeasureType(1);
    settings.setPlaneColour(1);
    screen->updateScreen(false);
    settle();
    EXPECT_EQ(marker->snippet(), QStringLiteral("LHR-FRA 9144m 90°"));
    EXPECT_EQ(a1->subtitle(), QStringLiteral("LHR-FRA 9144m 90°"));
    EXPECT_FALSE(marker->icon().isNull());
    EXPECT_NE(marker->icon(), redIcon) << "the icon is drawn again in the new colour";

    settings.setMeasureType(0);
    settings.setPlaneColour(0);
}

// A first launch without a home location keeps the initial camera and asks for nothing until
// the first location fix; the fix puts the camera there at zoom 8, stops the location updates
// and fast-starts the feed 5.0 s later.
TEST(GMapScreenLaunch, FirstLaunchWithoutAHomeLocationWaitsForTheFirstFix)
{
    platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("kvHomeLocation"));
    ASSERT_FALSE(kvSettingsManager::sharedInstance().isHomeLocationSet());
    mapscreen::HandFedPositionSource *source = nullptr;
    platform::LocationManager::setSourceFactory([&source](QObject *parent) -> QGeoPositionInfoSource * {
        auto *made = new mapscreen::HandFedPositionSource(parent);
        source = made;
        return made;
    });
    {
        // Without stored bounds: a settled camera stores them and sends nothing, so the only
        // bounds request is the fast start's.
        GMapScreenHarness h(false, QSize(800, 600), false);
        h.screen->cleanup(); // the harness's own screen starts nothing more
        auto *first = new KVGMapViewController;
        h.present(first, QSize(800, 600), [first] { return first->gMapView()->canvas(); });
        ASSERT_TRUE(first->isFirstLoad());
        const auto boundsRequests = [&] {
            return std::count_if(h.requests.begin(), h.requests.end(),
                                 [](const QString &r) { return r.contains(QStringLiteral("bounds=")); });
        };

        // Before the fix: the initial camera, the location updates running, no fast start.
        ASSERT_NE(first->locationManager(), nullptr);
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->running);
        platform::GCameraPosition camera = first->gMapView()->camera();
        EXPECT_TRUE(nearCoordinate(camera.target, {KVMarkerCycleRules::kGInitialLatitude,
                                                    KVMarkerCycleRules::kGInitialLongitude}));
        EXPECT_FLOAT_EQ(camera.zoom, KVMarkerCycleRules::kGInitialZoom);
        h.clock->advance(10.0);
        h.executor->runAll();
        EXPECT_EQ(boundsRequests(), 0) << h.requests.join(QLatin1Char('\n')).toStdString();

        // The fix.
        source->deliver({52.37, 4.89});
        h.settle();
        camera = first->gMapView()->camera();
        EXPECT_TRUE(nearCoordinate(camera.target, {52.37, 4.89}));
        EXPECT_FLOAT_EQ(camera.zoom, 8.0f);
        EXPECT_FALSE(source->running) << "updates stop after the first fix";
        h.clock->advance(KVMarkerCycleRules::kGSettleSeconds);
        h.executor->runAll();
        h.requests.clear();
        h.clock->advance(3.9);
        h.executor->runAll();
        EXPECT_EQ(boundsRequests(), 0);
        h.clock->advance(0.2);
        h.executor->runAll();
        EXPECT_EQ(boundsRequests(), 1) << h.requests.join(QLatin1Char('\n')).toStdString();

        first->cleanup();
        delete first;
        h.presented = h.screen;
    }
    platform::LocationManager::setSourceFactory({});
    platform::LocationManager::setAuthorizationStatus(platform::AuthorizationStatus::NotDetermined);
}
