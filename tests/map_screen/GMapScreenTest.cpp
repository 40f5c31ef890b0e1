// The second engine's live marker cycle, driven by hand (see GMapScreenHarness): the marker
// sync and its generation rule, the fill's caps and airports, the move gate, the camera settle
// with its bounds check and removal, the batched relocation and the purge.
#include "core/clock/kvTimeManager.h"

#include "platform/foundation/NotificationCenter.h"

#include "tests/map_screen/GMapScreenHarness.h"
#include "tests/map_screen/MapScreenTestSupport.h"

#include <gtest/gtest.h>

using namespace mapscreen;
using platform::Coordinate;

namespace {

class GMapScreen : public ::testing::Test, protected GMapScreenHarness
{
};

} // namespace

// --- marker sync -----------------------------------------------------------------------------------

TEST_F(GMapScreen, SyncUpdatesTheIndexRemovesLeftMarkersAtOnceAndLeavesAddingToTheFill)
{
    merge({rowAt("a1", {50.0, 10.0}), rowAt("b2", {50.2, 10.3})});
    EXPECT_TRUE(inIndex("a1"));
    EXPECT_TRUE(inIndex("b2"));
    EXPECT_FALSE(onMap("a1")) << "the sync puts no marker on the map";
    fillTick();
    ASSERT_TRUE(onMap("a1"));
    ASSERT_TRUE(onMap("b2"));
    const auto b2 = feed.getPlaneObject("b2");
    ASSERT_TRUE(b2->hasGMapMarker());

    merge({rowAt("a1", {50.0, 10.0}), rowAt("c3", {49.8, 9.7})});
    EXPECT_FALSE(inIndex("b2"));
    EXPECT_FALSE(onMap("b2")) << "a dropped aircraft's marker goes at once";
    EXPECT_FALSE(b2->addedAsAnnotation());
    EXPECT_FALSE(b2->hasGMapMarker());
    EXPECT_TRUE(inIndex("c3"));
    EXPECT_FALSE(onMap("c3"));
    EXPECT_TRUE(onMap("a1"));
    fillTick();
    EXPECT_TRUE(onMap("c3"));
    EXPECT_EQ(screen->countLabelOverlay()->textLabel()->text(), KVMapBaseViewController::planeCountText(2, 2));
}

// The selected aircraft leaving the list loses its marker, its selection and its path line.
TEST_F(GMapScreen, SelectedAircraftLeavingTheListIsDeselectedAndItsPathRemoved)
{
    merge({rowAt("a1", {50.0, 10.0}), rowAt("b2", {50.2, 10.3})});
    fillTick();
    const auto a1 = feed.getPlaneObject("a1");
    screen->selectPlane(a1);
    settleCamera();
    replyPath("a1");
    ASSERT_TRUE(screen->flightPathPolyLine());
    ASSERT_EQ(map()->polylines().size(), 1u);

    merge({rowAt("b2", {50.2, 10.3})});
    EXPECT_EQ(screen->selectedMarker(), nullptr);
    EXPECT_FALSE(screen->flightPathPolyLine());
    EXPECT_TRUE(map()->polylines().empty());
    EXPECT_EQ(map()->selectedMarker(), nullptr);
    EXPECT_FALSE(a1->isObservingUpdates());
}

// The filter screen closes while a diff computed against the old index waits for the main
// queue: the late diff is dropped, a fresh one runs, and the filtered aircraft stays out.
TEST_F(GMapScreen, APurgeRacingADiffDoesNotBringFilteredAircraftBack)
{
    merge({rowAt("a1", {50.0, 10.0})});
    FeedRow low = rowAt("b2", {50.1, 10.1});
    low.altitude = 3000.0;
    merge({rowAt("a1", {50.0, 10.0}), low}, false);
    runUpToTheDiffApply(*executor);
    ASSERT_GT(executor->pending(kMainQueueLabel), 0u) << "the diff's apply is waiting";
    const quint64 appliedBefore = screen->appliedDiffCount();

    kvFilterManager::sharedInstance().setKvMinHeight(QStringLiteral("10000"));
    kvFilterManager::sharedInstance().setKvFilterSet(true);
    screen->purgeOldPlanes();
    EXPECT_FALSE(inIndex("b2"));
    executor->runAll(); // the late diff is dropped; a fresh one runs in its place
    EXPECT_FALSE(inIndex("b2")) << "a filtered aircraft came back through a late diff";
    EXPECT_TRUE(inIndex("a1"));
    EXPECT_EQ(screen->appliedDiffCount(), appliedBefore + 2); // the purge and the fresh diff
    fillTick();
    EXPECT_FALSE(onMap("b2"));
    EXPECT_TRUE(onMap("a1"));
}

// The purge clears every marker, airports included, and the fill shows the new list.
TEST_F(GMapScreen, PurgeClearsEveryMarkerAndTheNextTickShowsTheNewList)
{
    moveCamera({50.03, 8.57}, 8.0f); // Frankfurt: airports in view
    merge({rowAt("a1", {50.0, 8.6}), rowAt("b2", {50.1, 8.7})});
    fillTick();
    ASSERT_TRUE(onMap("a1"));
    ASSERT_GT(airportsOnMap(), 0u);
    const auto a1 = feed.getPlaneObject("a1");
    screen->selectPlane(a1);
    settleCamera();

    // The filter screen's close.
    platform::NotificationCenter::defaultCenter().post(kvLiveDataManager::kPurgePlanesNotification);
    executor->runAll();
    EXPECT_TRUE(map()->markers().empty());
    EXPECT_EQ(airportsOnMap(), 0u);
    EXPECT_EQ(screen->selectedMarker(), nullptr);
    EXPECT_FALSE(a1->addedAsAnnotation());
    EXPECT_FALSE(a1->hasGMapMarker());
    EXPECT_TRUE(inIndex("a1"));
    fillTick();
    EXPECT_TRUE(onMap("a1"));
    EXPECT_TRUE(onMap("b2"));
    EXPECT_GT(airportsOnMap(), 0u);
}

// --- fill ------------------------------------------------------------------------------------------

// The fill takes aircraft not shown yet until the shown aircraft in view reach the cap, even in
// the middle of the index's list, and at most 40 (20) a tick; airports never count and are
// added at the cap too.
TEST(GMapScreenFill, StopsAtTheCapOfShownAircraftInView)
{
    struct Case {
        const char *name;
        bool slow;
        int shown;
        int unshown;
        int added;
    };
    const Case cases[] = {
        {"below the cap, all taken", false, 0, 25, 25},
        {"100 waiting: 40 a tick", false, 0, 100, 40},
        {"260 shown, 60 waiting: 40", false, 260, 60, 40},
        {"slow: 100 waiting: 20 a tick", true, 0, 100, 20},
        {"290 shown, 40 waiting: 10", false, 290, 40, 10},
        {"exactly at the cap", false, 300, 20, 0},
        {"slow: 140 shown, 30 waiting: 10", true, 140, 30, 10},
        {"slow: at its cap of 150", true, 150, 10, 0},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        GMapScreenHarness h(tc.slow);
        h.moveCamera({50.03, 8.57}, 8.0f); // Frankfurt: airports in view
        const auto rows = h.rowsInView(tc.shown + tc.unshown);
        h.merge(rows);
        KVMapController::Annotations before;
        for (int i = 0; i < tc.shown; ++i)
            before.push_back(h.feed.getPlaneObject(rows[std::size_t(i)].adsHex));
        h.mc()->addAnnotations(before);
        ASSERT_EQ(h.planesOnMap(), std::size_t(tc.shown));

        h.screen->addAdditionalAnnotations();
        EXPECT_EQ(h.planesOnMap(), std::size_t(tc.shown + tc.added));
        EXPECT_GT(h.airportsOnMap(), 0u) << "airports are added whatever the aircraft count";
    }
}

TEST_F(GMapScreen, AirportsFromZoomFiveRemovedOnceBelowAndOnEveryTickWhileHidden)
{
    moveCamera({50.03, 8.57}, 5.0f);
    fillTick();
    EXPECT_GT(airportsOnMap(), 0u) << "zoom exactly 5.0 shows the airports in view";
    EXPECT_FLOAT_EQ(screen->previousMapZoom(), 5.0f);

    moveCamera({50.03, 8.57}, 4.9f);
    fillTick();
    EXPECT_EQ(airportsOnMap(), 0u);

    // Hidden: never added, and an airport shown by a selection goes at the next tick.
    kvSettingsManager::sharedInstance().setHideAirports(1);
    moveCamera({50.03, 8.57}, 8.0f);
    fillTick();
    EXPECT_EQ(airportsOnMap(), 0u);
    const auto airports = screen->airports();
    ASSERT_FALSE(airports.isEmpty());
    screen->selectAirport(airports.front());
    settle();
    ASSERT_EQ(airportsOnMap(), 1u);
    screen->mapDidMove(); // the settle keeps airports
    ASSERT_EQ(airportsOnMap(), 1u);
    screen->addAdditionalAnnotations();
    EXPECT_EQ(airportsOnMap(), 0u);
    EXPECT_EQ(screen->selectedMarker(), nullptr);
}

// --- moves -------------------------------------------------------------------------------------------

// The move timer dead-reckons the aircraft in and near the view while the map is still, the
// screen visible, MoveShips on and no more than 100 (50) aircraft in view.
TEST(GMapScreenMoves, MoveTimerGate)
{
    struct Case {
        const char *name;
        bool slow;
        int inView;
        bool visible;
        int moveShips;
        bool moves;
    };
    const Case cases[] = {
        {"100 in view", false, 100, true, 1, true},
        {"101 in view", false, 101, true, 1, false},
        {"slow: 50 in view", true, 50, true, 1, true},
        {"slow: 51 in view", true, 51, true, 1, false},
        {"hidden", false, 10, false, 1, false},
        {"MoveShips off", false, 10, true, 0, false},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        GMapScreenHarness h(tc.slow);
        kvSettingsManager::sharedInstance().setMoveShips(tc.moveShips);
        auto rows = h.rowsInView(tc.inView);
        for (FeedRow &r : rows)
            r.mtime = kvTimeManager::localTime() - 120.0; // two minutes of flight to reckon
        h.merge(rows);
        h.screen->updatePlaneCountLabel();
        ASSERT_EQ(h.screen->visiblePlaneCount(), tc.inView);
        if (!tc.visible)
            h.screen->viewDidDisappear(false);
        // Back at its feed position (the merge's relocation has reckoned it already).
        const auto plane = h.feed.getPlaneObject(rows.front().adsHex);
        const Coordinate fed{rows.front().lat, rows.front().lon};
        plane->updateLocation(fed);
        h.screen->movePlanes();
        EXPECT_EQ(!nearCoordinate(plane->coordinate(), fed, 1e-9), tc.moves);
    }
}

// --- camera settle -----------------------------------------------------------------------------------

// A long drag keeps the map moving; one settle 1.0 s after the last change ends it, and only
// then does the fill add markers and the bounds check run.
TEST_F(GMapScreen, ADragOfSeveralSecondsSettlesOnce1SecondAfterItsLastChange)
{
    feed.setMainBoundsArray(platform::GeoBounds{50.5, 49.5, 10.5, 9.5});
    merge({rowAt("a1", {47.0, 2.0})});
    for (int i = 1; i <= 8; ++i) {
        map()->setCamera(platform::GCameraPosition::camera(50.0 - 0.4 * i, 10.0 - 1.0 * i, 8.0f));
        clock->advance(0.5);
        executor->runAll();
        ASSERT_TRUE(screen->mapIsMoving()) << "still moving at step " << i;
    }
    EXPECT_FALSE(onMap("a1")) << "the fill waits for the camera";
    EXPECT_TRUE(requests.isEmpty());
    clock->advance(0.45);
    executor->runAll();
    EXPECT_TRUE(screen->mapIsMoving());
    clock->advance(0.1);
    executor->runAll();
    EXPECT_FALSE(screen->mapIsMoving());
    ASSERT_EQ(requests.size(), 1) << "one bounds poll after the settle";
    EXPECT_TRUE(requests[0].contains(QStringLiteral("bounds=")));
    fillTick();
    EXPECT_TRUE(onMap("a1"));
}

TEST_F(GMapScreen, SettledCameraChecksTheStoredBounds)
{
    struct Case {
        const char *name;
        std::optional<platform::GeoBounds> stored;
        bool polls;
        bool stores;
    };
    const Case cases[] = {
        {"centre inside", platform::GeoBounds{51.0, 49.0, 11.0, 9.0}, false, false},
        {"centre outside", platform::GeoBounds{45.0, 44.0, 2.0, 1.0}, true, true},
    };
    double step = 0.0;
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        feed.setMainBoundsArray(tc.stored);
        requests.clear();
        step += 0.01;
        moveCamera({50.0 + step, 10.0}, 8.0f);
        EXPECT_EQ(requests.size(), tc.polls ? 1 : 0);
        const auto now = feed.mainBoundsArray();
        ASSERT_TRUE(now);
        if (tc.stores) {
            const auto view = mc()->currentMapBounds(true);
            EXPECT_NEAR(now->north, view->north, 1e-9);
            EXPECT_NEAR(now->west, view->west, 1e-9);
        } else {
            EXPECT_EQ(*now, *tc.stored);
        }
    }
}

// Without stored bounds the first settle stores the view's bounds and asks for nothing.
TEST(GMapScreenBounds, WithoutStoredBoundsTheFirstSettleStoresThemAndSendsNothing)
{
    GMapScreenHarness h(false, QSize(800, 600), false);
    EXPECT_TRUE(h.requests.isEmpty());
    const auto stored = h.feed.mainBoundsArray();
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, *h.mc()->currentMapBounds(true));
    EXPECT_GT(stored->north, 50.0);
    EXPECT_LT(stored->south, 50.0);
}

// After a settle the markers outside the view go at once, except the selected aircraft's and
// the airports'.
TEST_F(GMapScreen, SettleRemovesMarkersOutsideTheViewButKeepsTheSelectionAndAirports)
{
    moveCamera({50.03, 8.57}, 8.0f);
    merge({rowAt("a1", {50.0, 8.6}), rowAt("b2", {50.1, 8.7})});
    fillTick();
    const auto a1 = feed.getPlaneObject("a1");
    screen->selectPlane(a1);
    settleCamera();
    const std::size_t airportsBefore = airportsOnMap();
    ASSERT_GT(airportsBefore, 0u);
    ASSERT_TRUE(onMap("b2"));

    map()->setCamera(platform::GCameraPosition::camera(40.0, -3.0, 8.0f));
    settle();
    clock->advance(KVMarkerCycleRules::kGSettleSeconds - 0.05);
    executor->runAll();
    ASSERT_TRUE(onMap("b2")) << "nothing goes before the settle";
    // The move ends; the fill of the same tick is checked separately.
    screen->mapDidMove();
    executor->runAll();
    EXPECT_FALSE(onMap("b2"));
    EXPECT_TRUE(onMap("a1"));
    EXPECT_EQ(screen->selectedMarker(), a1);
    EXPECT_EQ(airportsOnMap(), airportsBefore);
}

// A settled camera repositions the shown aircraft in view only below 500 of them.
TEST_F(GMapScreen, SettleRelocatesTheShownAircraftOnlyBelowFiveHundredInView)
{
    const auto rows = rowsInView(500);
    merge(rows);
    KVMapController::Annotations all;
    for (const auto &p : feed.getPlaneArray())
        all.push_back(p);
    mc()->addAnnotations(all);
    for (std::size_t shown : {500u, 499u}) {
        SCOPED_TRACE(shown);
        if (shown == 499u)
            mc()->removeAnnotations({all.back()});
        for (const auto &p : feed.getPlaneArray())
            p->setThreadedCoordinate({p->coordinate().latitude + 0.001, p->coordinate().longitude});
        screen->mapDidMove();
        int relocated = 0;
        for (const auto &p : feed.getPlaneArray())
            relocated += p->addedAsAnnotation() && nearCoordinate(p->coordinate(), p->actualCoord(), 1e-9) ? 1 : 0;
        EXPECT_EQ(relocated, shown == 500u ? 0 : 499);
        executor->runAll();
    }
}

// --- relocation --------------------------------------------------------------------------------------

// The scan queues one task for all the aircraft in and near the view (positions worked out
// off the main thread, then one main-queue task moves them); unforced it
// moves the aircraft not shown, forced every one; an aircraft that left the index before the
// task ran, or lies far away, stays where it is.
TEST_F(GMapScreen, RelocationIsOneBatchAndSkipsAircraftThatLeftTheIndex)
{
    merge({rowAt("a1", {50.0, 10.0}), rowAt("b2", {50.1, 10.1}), rowAt("c3", {49.9, 9.9}),
           rowAt("far", {20.0, 60.0})});
    const auto a1 = feed.getPlaneObject("a1");
    mc()->addAnnotations(KVMapController::Annotations{a1});
    const auto b2 = feed.getPlaneObject("b2");
    const auto c3 = feed.getPlaneObject("c3");
    const auto far = feed.getPlaneObject("far");

    struct Case {
        const char *name;
        bool force;
        bool a1Moves;
    };
    for (const Case tc : {Case{"unforced", false, false}, Case{"forced", true, true}}) {
        SCOPED_TRACE(tc.name);
        executor->runAll();
        for (const auto &p : {a1, b2, c3, far})
            p->setThreadedCoordinate({p->coordinate().latitude + 0.01, p->coordinate().longitude});
        screen->updatePlaneLocationsUsingThreadedCoord(tc.force);
        EXPECT_EQ(screen->pendingRelocations(), 1);
        EXPECT_EQ(executor->pending(), 1u) << "one background task for the whole batch";
        executor->runAll(kGlobalQueueLabel);
        EXPECT_EQ(executor->pending(kMainQueueLabel), 1u) << "one main-queue task for the whole batch";
        mc()->backingMapView().removeObject(c3); // c3 leaves meanwhile
        executor->runAll();
        EXPECT_EQ(screen->pendingRelocations(), 0);
        EXPECT_TRUE(nearCoordinate(b2->coordinate(), b2->actualCoord()));
        EXPECT_EQ(nearCoordinate(a1->coordinate(), a1->actualCoord()), tc.a1Moves);
        EXPECT_FALSE(nearCoordinate(c3->coordinate(), c3->actualCoord()));
        EXPECT_FALSE(nearCoordinate(far->coordinate(), far->actualCoord()));
        mc()->backingMapView().addObject(c3);
    }
}
