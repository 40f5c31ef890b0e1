/*
 * Tests for kvMapView's timed removal of annotations that left the visible map, its zoom level
 * arithmetic, the guard on visible rects near longitude 179, view-to-map rect conversion and the
 * bounds array it shares with KVMapController. The fixture builds a 400 by 400 point view over a
 * fixed region with a FakeMapScreen as delegate on a ManualMainThread. The removal timer fires
 * only when tick() advances virtual time by one removal interval. Removal tests queue annotations
 * with queueAnnotationsForRemoval, tick, then check both the view's annotation set and each
 * object's addedAsAnnotation flag, which the drain clears as it removes.
 */
#include "map/KVMapController.h"
#include "map/kvMapView.h"

#include "tests/map_adapter/MapAdapterTestSupport.h"

#include "platform/foundation/DeviceInfo.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;
using maptest::airport;
using maptest::FakeMapScreen;
using maptest::ManualMainThread;

namespace {

// Center 50 N 10 E with a 2 by 4 degree span, so the plain bounds run 49 to 51 in latitude and 8
// to 12 in longitude.
const CoordinateRegion kEurope{{50.0, 10.0}, {2.0, 4.0}};

// A 400 x 400 point kvMapView over central Europe with a fake screen as its delegate, on
// virtual time.
struct MapViewFixture : ::testing::Test {
    ManualMainThread thread;
    FakeMapScreen screen;
    std::unique_ptr<kvMapView> view;

    void SetUp() override
    {
        // The view is sized before the region is set and updateZoomScale runs last, so zoomScale
        // and zoomLevel describe this region in a 400 point view before any test reads them.
        view = std::make_unique<kvMapView>();
        view->resize(400, 400);
        view->setDelegate(&screen);
        view->setRegion(kEurope, false);
        view->updateZoomScale();
    }
    void TearDown() override
    {
        view->setDelegate(nullptr);
        view.reset();
    }

    // Objects on the map (flag set as the adapter does), `outside` of them far from the view.
    std::vector<std::shared_ptr<QUILAnnotation>> shown(const QString &pattern)
    {
        std::vector<std::shared_ptr<QUILAnnotation>> objects;
        for (int i = 0; i < pattern.size(); ++i) {
            const bool inside = pattern.at(i) == QLatin1Char('I');
            // 'I' places an airport just north of the region center, 0.01 degree further per
            // index; any other character places it at 30 S, far outside, 0.1 degree further east
            // per index. For "IOI": I0 at 50.00 N, O1 at -30, -59.9, I2 at 50.02 N.
            auto a = inside ? airport(QStringLiteral("I%1").arg(i), 50.0 + i * 0.01, 10.0)
                            : airport(QStringLiteral("O%1").arg(i), -30.0, -60.0 + i * 0.1);
            // The flag is set before adding, so the drain's clearing of it can be checked.
            a->setAddedAsAnnotation(true);
            objects.push_back(a);
        }
        // addAnnotations takes the MapAnnotation base type, so the list is copied into pointers of
        // that type; the returned vector keeps the derived type for the tests.
        std::vector<std::shared_ptr<MapAnnotation>> list(objects.begin(), objects.end());
        view->addAnnotations(list);
        return objects;
    }
    bool onMap(const std::shared_ptr<QUILAnnotation> &a) const { return view->containsAnnotation(a.get()); }
    // One removal interval of virtual time fires the drain timer once.
    void tick() { thread.clock->advance(kvMapView::kRemovalInterval); }
};

TEST_F(MapViewFixture, DrainRemovesTenOutsideObjectsPerTickNewestFirst)
{
    const auto objects = shown(QString(25, QLatin1Char('O')));
    view->queueAnnotationsForRemoval(objects);

    // The drain takes entries from the back of the queue, ten per tick. With 25 queued, the first
    // tick removes 24 down to 15 and leaves 15 queued, the second removes 14 down to 5, the third
    // removes 4 down to 0.
    const struct { int firstRemoved; int queueLeft; } ticks[] = {{15, 15}, {5, 5}, {0, 0}};
    int stillShown = 25;
    for (const auto &t : ticks) {
        tick();
        // Objects below this index are still shown after this tick.
        stillShown = t.firstRemoved;
        EXPECT_EQ(view->annotationsQueuedForRemoval().size(), std::size_t(t.queueLeft));
        for (int i = 0; i < 25; ++i) {
            const bool expectShown = i < stillShown;
            EXPECT_EQ(onMap(objects[i]), expectShown) << "object " << i << " after removal down to " << stillShown;
            EXPECT_EQ(objects[i]->addedAsAnnotation(), expectShown) << "object " << i;
        }
    }
    // A tick with an empty queue must leave the map as it is.
    tick(); // an empty queue: nothing happens
    EXPECT_EQ(view->annotations().size(), 0u);
}

TEST_F(MapViewFixture, ObjectsBackInsideTheViewAreDroppedFromTheQueueAndStayOnTheMap)
{
    // Three inside, two outside, interleaved: one tick empties the queue.
    const auto objects = shown(QStringLiteral("IOIOI"));
    view->queueAnnotationsForRemoval(objects);
    // The two outside objects fit within one tick's ten, and the three inside ones leave the queue
    // without being removed.
    tick();
    EXPECT_TRUE(view->annotationsQueuedForRemoval().empty());
    for (int i : {0, 2, 4}) {
        EXPECT_TRUE(onMap(objects[i])) << i;
        EXPECT_TRUE(objects[i]->addedAsAnnotation()) << i;
    }
    for (int i : {1, 3}) {
        EXPECT_FALSE(onMap(objects[i])) << i;
        EXPECT_FALSE(objects[i]->addedAsAnnotation()) << i;
    }

    // Inside objects do not count toward the ten: 12 outside queued first, 6 inside last.
    const auto more = shown(QStringLiteral("OOOOOOOOOOOOIIIIII"));
    view->queueAnnotationsForRemoval(more);
    tick();
    // Newest first, outside objects 11 down to 2 are removed, and the six inside ones are dropped
    // without counting toward the ten, leaving objects 0 and 1 queued.
    EXPECT_EQ(view->annotationsQueuedForRemoval().size(), 2u); // the two oldest outside ones
    int removed = 0;
    for (const auto &a : more)
        removed += onMap(a) ? 0 : 1;
    EXPECT_EQ(removed, 10);
    EXPECT_TRUE(onMap(more[0]));
    EXPECT_TRUE(onMap(more[1]));
}

TEST_F(MapViewFixture, AnAircraftIsJudgedByItsLatestFeedPosition)
{
    // Shown inside the view, but the last merge put it far outside: it goes. The other one was
    // shown outside and has flown back in: it stays.
    const auto leaving = maptest::plane(thread, QStringLiteral("ABC001"), 50.0, 10.0);
    const auto returning = maptest::plane(thread, QStringLiteral("ABC002"), -30.0, -60.0);
    for (const auto &p : {leaving, returning}) {
        p->setAddedAsAnnotation(true);
        view->addAnnotation(p);
    }
    // Each row starts as the aircraft's current row, so the merge changes only its position.
    FeedRow row = leaving->snapshot().row;
    row.lat = -30.0;
    row.lon = -60.0;
    leaving->updateFromRow(row);
    row = returning->snapshot().row;
    row.lat = 50.1;
    row.lon = 10.1;
    returning->updateFromRow(row);

    view->queueAnnotationsForRemoval(std::vector{leaving, returning});
    tick();
    EXPECT_FALSE(onMap(leaving));
    EXPECT_FALSE(leaving->addedAsAnnotation());
    EXPECT_TRUE(onMap(returning));
    EXPECT_TRUE(returning->addedAsAnnotation());
}

TEST_F(MapViewFixture, NothingIsReadOrRemovedWhileTheMapMoves)
{
    const auto objects = shown(QStringLiteral("OOOI"));
    view->queueAnnotationsForRemoval(objects);
    // While the map moves, no number of ticks changes the queue or the map.
    screen.moving = true;
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(view->annotationsQueuedForRemoval().size(), 4u);
    for (const auto &a : objects)
        EXPECT_TRUE(onMap(a));

    screen.moving = false;
    // The first tick after the map stops does all the work: three outside objects removed, the
    // inside one dropped from the queue and left shown.
    tick();
    EXPECT_TRUE(view->annotationsQueuedForRemoval().empty());
    EXPECT_EQ(view->annotations().size(), 1u);
}

TEST_F(MapViewFixture, CleanupStopsTheDrain)
{
    const auto objects = shown(QStringLiteral("OO"));
    view->queueAnnotationsForRemoval(objects);
    view->cleanup();
    // After cleanup the timer is no longer valid, so the tick below leaves both queued objects in
    // place.
    EXPECT_FALSE(view->annotationsRemovalTimer()->isValid());
    tick();
    EXPECT_EQ(view->annotationsQueuedForRemoval().size(), 2u);
}

TEST_F(MapViewFixture, DuplicatesInTheQueueAreHarmless)
{
    const auto objects = shown(QStringLiteral("O"));
    view->queueAnnotationsForRemoval(objects);
    view->queueAnnotationsForRemoval(objects);
    // The queue keeps both entries; one tick removes the object and drops the second entry as
    // well.
    EXPECT_EQ(view->annotationsQueuedForRemoval().size(), 2u);
    tick();
    EXPECT_TRUE(view->annotationsQueuedForRemoval().empty());
    EXPECT_FALSE(onMap(objects[0]));
}

// ---- zoom -------------------------------------------------------------------------------------

TEST(kvMapViewZoom, ZoomLevelTable)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Level 20 is one view point per map point, and each halving of the scale drops one level,
    // rounded down: 2^-12 gives 8, and 1.5 * 2^-12 still gives 8. Results are clamped to 0 and
    // kMaxZoomLevel, including zero and infinite scales. A screen scale of 2 leaves these levels
    // as they are, except below the world, where the case's own note applies.
    const struct { const char *name; double zoomScale; double screenScale; unsigned level; } cases[] = {
        {"scale1_2^-12", std::ldexp(1.0, -12), 1.0, 8},
        {"scale2_2^-12", std::ldexp(1.0, -12), 2.0, 8},
        {"scale1_between_levels", 1.5 * std::ldexp(1.0, -12), 1.0, 8},
        {"scale2_between_levels", 1.5 * std::ldexp(1.0, -12), 2.0, 8},
        {"one_point_per_map_point", 1.0, 1.0, 20},
        {"world_level_0", std::ldexp(1.0, -20), 1.0, 0},
        {"below_world_clamped_to_0", std::ldexp(1.0, -25), 1.0, 0},
        {"below_world_scale2", std::ldexp(1.0, -25), 2.0, 1}, // z1 clamped to 0, plus (s - 1)
        {"no_scale_yet", 0.0, 1.0, 0},
        {"beyond_max_clamped", std::ldexp(1.0, 14), 1.0, kvMapView::kMaxZoomLevel},
        {"infinite_clamped", inf, 1.0, kvMapView::kMaxZoomLevel},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kvMapView::zoomLevelFor(float(c.zoomScale), c.screenScale), c.level) << c.name;
}

TEST_F(MapViewFixture, ZoomScaleAndLevelFollowTheVisibleRect)
{
    // zoomScale is the view's width in points over the visible rect's width in map points.
    EXPECT_FLOAT_EQ(view->zoomScale(), float(400.0 / view->visibleMapRect().width()));
    DeviceInfo::setScreenScale(1.0);
    const unsigned level1 = view->zoomLevel();
    DeviceInfo::setScreenScale(2.0);
    // For the same visible rect, the view's level does not depend on the device screen scale.
    EXPECT_EQ(view->zoomLevel(), level1);
    // The adapter's own formula reports one level less for the same map, by design.
    KVMapController adapter;
    adapter.setMapView(view.get());
    EXPECT_EQ(adapter.getZoomLevel() + 1, int(level1));

    // Zooming in one level (half the span) raises both by one.
    view->setRegion({kEurope.center, {1.0, 2.0}}, false);
    // Run again so that zoomLevel reflects the halved span.
    view->updateZoomScale();
    EXPECT_EQ(view->zoomLevel(), level1 + 1);
    // The adapter is detached from the view before either is destroyed.
    adapter.setMapView(nullptr);
}

// ---- visible rect guard, conversions, bounds ------------------------------------------------

TEST(kvMapViewGuard, OriginAtOrPastLongitude179IsMovedToX0)
{
    // Origins at longitude 179.0 or more get x = 0 with y and size kept; 178.9 and below,
    // including -179.5, pass through unchanged.
    const struct { const char *name; double originLongitude; bool guarded; } cases[] = {
        {"lon_179_5", 179.5, true}, {"lon_179_exact", 179.0, true}, {"lon_178_9", 178.9, false},
        {"lon_0", 0.0, false}, {"lon_minus_179_5", -179.5, false},
    };
    for (const auto &c : cases) {
        const MapPoint origin = mapPointForCoordinate({10.0, c.originLongitude});
        const MapRect rect{origin, {5000.0, 7000.0}};
        const MapRect out = kvMapView::guardedMapRect(rect);
        EXPECT_EQ(out.origin.x, c.guarded ? 0.0 : origin.x) << c.name;
        EXPECT_EQ(out.origin.y, origin.y) << c.name;
        EXPECT_EQ(out.size, rect.size) << c.name;
    }
}

TEST_F(MapViewFixture, GuardAppliesToTheViewButNotToItsRegion)
{
    view->setRegion({{0.0, 179.7}, {0.4, 0.4}}, false);
    // The qualified call bypasses kvMapView's override and returns the unguarded rect.
    const MapRect raw = view->MapView::visibleMapRect();
    // The checks below only mean something if the raw origin lies in the guarded band.
    ASSERT_GE(coordinateForMapPoint(raw.origin).longitude, 179.0);
    const MapRect guarded = view->visibleMapRect();
    EXPECT_EQ(guarded.origin.x, 0.0);
    EXPECT_EQ(guarded.size, raw.size);
    // The region (and so the bounds array) still describes the place actually shown.
    EXPECT_NEAR(view->region().center.longitude, 179.7, 1e-6);
    // East bound is the center longitude plus half the span: for the 0.4 degree span asked for,
    // 179.7 + 0.2 = 179.9.
    EXPECT_NEAR(view->getCurrentMapBounds(false).east, view->region().center.longitude
                    + view->region().span.longitudeDelta / 2.0, 1e-9);
}

TEST_F(MapViewFixture, MapRectForRectConvertsViewPointsSigned)
{
    const MapRect visible = view->visibleMapRect();
    // Map points per view point across the 400 point width.
    const double perPoint = visible.width() / 400.0;
    // A 12 point square at the view's top-left corner starts at the visible rect's origin.
    const MapRect box = view->mapRectForRect(QRectF(0, 0, 12, 12));
    EXPECT_NEAR(box.origin.x, visible.origin.x, 1e-3 * perPoint);
    EXPECT_NEAR(box.origin.y, visible.origin.y, 1e-3 * perPoint);
    EXPECT_NEAR(box.width(), 12 * perPoint, 1e-3 * perPoint);
    EXPECT_NEAR(box.height(), 12 * perPoint, 1e-3 * perPoint);

    // A rect given right-to-left and bottom-to-top keeps its sign.
    const MapRect back = view->mapRectForRect(QRectF(100, 100, -50, -20));
    EXPECT_NEAR(back.width(), -50 * perPoint, 1e-3 * perPoint);
    EXPECT_NEAR(back.height(), -20 * perPoint, 1e-3 * perPoint);
}

TEST(MapBoundsArray, RegionTable)
{
    // Bounds are north, south, east and west: the center plus or minus half the span, with
    // widening adding one degree on each side. For europe_plain, north is 50 + 2 / 2 = 51 and east
    // is 10 + 4 / 2 = 12; widened, 52 and 13. The last two cases show values neither clamped to 90
    // degrees nor wrapped past 180 (95 north, 190 east, -186 west).
    const struct { const char *name; CoordinateRegion region; bool widen; GeoBounds bounds; } cases[] = {
        {"europe_widened", {{50, 10}, {2, 4}}, true, {52.0, 48.0, 13.0, 7.0}},
        {"europe_plain", {{50, 10}, {2, 4}}, false, {51.0, 49.0, 12.0, 8.0}},
        {"origin_widened", {{0, 0}, {10, 20}}, true, {6.0, -6.0, 11.0, -11.0}},
        {"not_clamped_or_wrapped", {{80, 170}, {30, 40}}, false, {95.0, 65.0, 190.0, 150.0}},
        {"not_clamped_widened", {{-85, -175}, {20, 20}}, true, {-74.0, -96.0, -164.0, -186.0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KVMapController::boundsForRegion(c.region, c.widen), c.bounds) << c.name;
}

TEST_F(MapViewFixture, BoundsArrayOfTheViewMatchesTheAdapter)
{
    KVMapController adapter;
    adapter.setMapView(view.get());
    for (bool widen : {false, true}) {
        const GeoBounds mine = view->getCurrentMapBounds(widen);
        EXPECT_EQ(mine, KVMapController::boundsForRegion(view->region(), widen));
        EXPECT_EQ(mine, adapter.currentMapBounds(widen));
        // The view shows at least the region asked for.
        EXPECT_GE(mine.north, 51.0 - 1e-9);
        EXPECT_LE(mine.south, 49.0 + 1e-9);
    }
    // Both arrays use the same order, so each widened entry differs from the plain one by exactly
    // one degree.
    const auto plain = view->getCurrentMapBounds(false).toArray();
    const auto wide = view->getCurrentMapBounds(true).toArray();
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(std::abs(wide[i] - plain[i]), 1.0, 1e-9) << i;
    adapter.setMapView(nullptr);
}

TEST_F(MapViewFixture, AnOversizedRegionShowsTheWholeWorldInsteadOfBeingRejected)
{
    DeviceInfo::setScreenScale(1.0);
    // A 200 by 400 degree span is more than the world holds; the view must still accept it and
    // show the whole world.
    view->setRegion({{0.0, 0.0}, {200.0, 400.0}}, false);
    view->updateZoomScale();
    const MapRect visible = view->visibleMapRect();
    // Either a point far from the center inside the rect, or a rect almost the world's width,
    // counts as showing the whole world.
    EXPECT_TRUE(visible.contains(mapPointForCoordinate({60.0, -170.0})) || visible.width() >= kMapWorldSize * 0.99);
    EXPECT_EQ(view->zoomLevel(), 0u);
    // The region the view reports afterwards is near world size, not the region it had before.
    EXPECT_GT(view->region().span.longitudeDelta, 300.0);
}

} // namespace
