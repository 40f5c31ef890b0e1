/*
 * Tests for KVMapController, which drives either a platform map view (kvMapView) or a package map
 * view (GMapView) through one interface, picking the engine from whatever view it was last given.
 * The fixture builds a widget root, a fake screen that acts as view delegate and as controller,
 * and a fresh adapter, then attaches one engine. The tests check four things: how annotations
 * become view entries or markers, how rects, bounds, zoom and map types translate per engine, and
 * what removing a selected aircraft posts. A spy counts the remove-path notification, and a table
 * test traces the zoom formula with worked numbers.
 */
#include "map/KVMapController.h"
#include "map/kvMapView.h"

#include "tests/map_adapter/MapAdapterTestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/map/GMapView.h"
#include "platform/map/GPolyline.h"
#include "platform/map/MapView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

using namespace platform;
using maptest::airport;
using maptest::FakeMapScreen;
using maptest::ManualMainThread;

namespace {

using Annotations = KVMapController::Annotations;

// Counts "com.quillmere.removepath" while alive.
struct RemovePathSpy {
    // Incremented once per delivered notification, so tests can compare exact totals.
    int count = 0;
    // The observer is registered as the member initialises, so counting starts only from the spy's
    // construction, after the test's annotations are already added.
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("com.quillmere.removepath"), nullptr, [this](const Notification &n) {
            // Each remove-path post is expected to carry no object.
            EXPECT_FALSE(n.object.isValid());
            ++count;
        });
    // Unregistering here matters because the lambda captures this and would otherwise run against
    // a destroyed spy.
    ~RemovePathSpy() { NotificationCenter::defaultCenter().removeObserver(token); }
};

// Matches by pointer identity after upcasting, so a different object with equal data does not
// count as held.
bool holds(const KVMapController::MapAnnotations &list, const std::shared_ptr<QUILAnnotation> &object)
{
    return std::find(list.begin(), list.end(), std::static_pointer_cast<MapAnnotation>(object)) != list.end();
}

// An adapter on either engine, 400 x 400 points over central Europe, owned by a fake screen.
struct AdapterFixture : ::testing::Test {
    // maptest::plane needs this thread object to build aircraft.
    ManualMainThread thread;
    // Serves as the platform view's delegate and as the adapter's controller, and records
    // selection and deselections.
    FakeMapScreen screen;
    // Parents every view the fixture creates, so widgets left behind go with the fixture.
    QWidget root;
    // QPointer turns null once the view is deleted, which the teardown test uses to see deferred
    // deletion happen.
    QPointer<kvMapView> appleView;
    QPointer<GMapView> googleView;
    std::unique_ptr<KVMapController> adapter = std::make_unique<KVMapController>();

    void useApple()
    {
        // The view is fully set up (size, delegate, region) before the adapter sees it, then the
        // controller is attached last.
        appleView = new kvMapView(&root);
        appleView->resize(400, 400);
        appleView->setDelegate(&screen);
        // A region centred on 50N 10E spanning 2 degrees of latitude by 4 of longitude, set
        // without animation.
        appleView->setRegion({{50.0, 10.0}, {2.0, 4.0}}, false);
        adapter->setMapView(appleView);
        adapter->setController(&screen);
    }
    void useGoogle()
    {
        // Same centre as the platform view, at zoom 8.
        googleView = new GMapView(&root, GCameraPosition::camera(50.0, 10.0, 8.0f));
        googleView->resize(400, 400);
        adapter->setMapView(googleView);
        adapter->setController(&screen);
    }
    std::shared_ptr<GMarker> markerOf(const std::shared_ptr<QUILAnnotation> &object)
    {
        // Markers are held weakly by the object; lock yields null once the marker is gone, which
        // callers assert against.
        return object->gMapMarker().lock();
    }
    void TearDown() override
    {
        // The controller is detached before the adapter is destroyed, so destruction runs with no
        // controller attached.
        adapter->setController(nullptr);
        adapter.reset();
    }
};

// With no view neither engine is reported; each view type then selects its own engine, and any
// other widget selects none.
TEST_F(AdapterFixture, TheVisibleViewFixesTheEngine)
{
    EXPECT_FALSE(adapter->isAppleMap());
    EXPECT_FALSE(adapter->isGoogleMap());
    useApple();
    EXPECT_TRUE(adapter->isAppleMap());
    EXPECT_FALSE(adapter->isGoogleMap());
    EXPECT_EQ(adapter->appleMapView(), appleView.data());
    useGoogle();
    EXPECT_FALSE(adapter->isAppleMap());
    EXPECT_TRUE(adapter->isGoogleMap());
    EXPECT_EQ(adapter->mapView(), googleView.data());
    QWidget other;
    adapter->setMapView(&other);
    EXPECT_FALSE(adapter->isAppleMap() || adapter->isGoogleMap());
    adapter->setMapView(nullptr);
    EXPECT_EQ(adapter->mapView(), nullptr);
}

// Destroying the adapter clears the view's delegate and unparents it, but deletion is deferred
// until posted events run.
TEST_F(AdapterFixture, TeardownTakesTheVisibleViewOffTheScreen)
{
    useApple();
    adapter.reset();
    ASSERT_FALSE(appleView.isNull());
    EXPECT_EQ(appleView->delegate(), nullptr);
    EXPECT_EQ(appleView->parentWidget(), nullptr);
    // Flushing DeferredDelete events is what actually destroys the view, so the QPointer reads
    // null afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(appleView.isNull());
    // A new adapter is needed because TearDown dereferences it.
    adapter = std::make_unique<KVMapController>();
}

// ---- platform engine --------------------------------------------------------------------------

TEST_F(AdapterFixture, PlatformEngineAddsAndRemovesWithTheShownFlag)
{
    useApple();
    const auto a = airport(QStringLiteral("FRA"), 50.03, 8.57);
    const auto b = airport(QStringLiteral("JFK"), 40.64, -73.78);
    const auto p = maptest::plane(thread, QStringLiteral("4CA123"), 50.2, 10.1);

    adapter->addAnnotations(Annotations{a, b});
    // On the platform engine addAnnotation returns the object itself; the package engine returns
    // nullptr instead.
    EXPECT_EQ(adapter->addAnnotation(p), p);
    for (const auto &o : Annotations{a, b, p}) {
        EXPECT_TRUE(o->addedAsAnnotation());
        EXPECT_TRUE(holds(adapter->annotations(), o));
    }
    // Only what lies in the rect, whatever its kind.
    const auto inView = adapter->annotationsInMapRect(adapter->visibleMapRect());
    EXPECT_TRUE(holds(inView, p));
    EXPECT_FALSE(holds(inView, b));

    adapter->selectAnnotation(p, false);
    ASSERT_EQ(appleView->selectedAnnotations().size(), 1u);
    EXPECT_EQ(appleView->selectedAnnotations().front(), p);

    adapter->removeAnnotation(p);
    EXPECT_FALSE(p->addedAsAnnotation());
    EXPECT_FALSE(appleView->containsAnnotation(p.get()));
    adapter->removeAnnotations(Annotations{a, b});
    EXPECT_FALSE(a->addedAsAnnotation());
    EXPECT_FALSE(b->addedAsAnnotation());
    EXPECT_TRUE(adapter->annotations().empty());
}

// clearMap and setZoom are expected to do nothing here: annotations stay and the visible rect is
// unchanged.
TEST_F(AdapterFixture, PlatformEngineLeavesPackageOnlyOperationsAlone)
{
    useApple();
    const auto a = airport(QStringLiteral("FRA"), 50.03, 8.57);
    adapter->addAnnotation(a);
    const MapRect before = appleView->MapView::visibleMapRect();

    adapter->clearMap();
    adapter->setZoom(15.0f);
    EXPECT_TRUE(a->addedAsAnnotation());
    EXPECT_EQ(adapter->annotations().size(), 1u);
    EXPECT_EQ(appleView->MapView::visibleMapRect(), before);

    // mapRectForRect gives an empty rect on this engine rather than converting screen points.
    EXPECT_EQ(adapter->mapRectForRect(QRectF(0, 0, 100, 100)), MapRect{});
    EXPECT_EQ(adapter->getMapOrientation(), 0.0f);
    EXPECT_EQ(adapter->visibleMapRect(), appleView->visibleMapRect());
    // Unlike the package engine, which reports 0, the platform engine derives a positive level
    // from its region.
    EXPECT_GT(adapter->getZoomLevel(), 0);

    adapter->setCenterCoordinate({48.0, 11.0});
    EXPECT_NEAR(adapter->centerCoordinate().latitude, 48.0, 1e-6);
    EXPECT_NEAR(adapter->centerCoordinate().longitude, 11.0, 1e-6);

    adapter->setShowUserLocation(true);
    EXPECT_TRUE(appleView->showsUserLocation());
    adapter->setShowUserLocation(false);
    EXPECT_FALSE(appleView->showsUserLocation());
}

// Worked example: span 180*w/2^28*4096 makes the log argument 4096 = 2^12, so zoom = 20 - 12 = 8;
// at 0.75 of that span zoom is about 8.42 and truncates to 8, at 1.01 it is about 7.99 and
// truncates to 7.
TEST(KVMapControllerZoom, ZoomFormulaTable)
{
    // zoom = 20 - log2(span * 2^28 / (width * 180)), truncated toward zero, at least 0.
    const double w = 1000.0;
    const double level8 = 180.0 * w / 268435456.0 * 4096.0; // span giving exactly 8
    const struct { const char *name; double span; double width; int level; } cases[] = {
        {"exact_8", level8, w, 8},
        {"between_8_and_9", level8 * 0.75, w, 8},
        {"just_below_8", level8 * 1.01, w, 7},
        {"whole_world_1024", 360.0, 1024.0, 1},
        {"whole_world_512", 360.0, 512.0, 0},
        {"negative_clamped", 360.0, 256.0, 0},
        {"no_width", 10.0, 0.0, 0},
        {"no_span", 0.0, 400.0, 0},
        {"tiny_span_capped", 1e-12, 400.0, KVMapController::kMaxZoomLevel},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KVMapController::zoomLevelForSpan(c.span, c.width), c.level) << c.name;
}

// ---- map types ----------------------------------------------------------------------------------

TEST_F(AdapterFixture, MapTypesOfBothEngines)
{
    useApple();
    // Platform table: negative settings fall to Hybrid while large ones fall to Standard.
    const struct { int setting; MapType type; } apple[] = {
        {1, MapType::Satellite}, {2, MapType::Hybrid}, {3, MapType::Hybrid}, {-1, MapType::Hybrid},
        {0, MapType::Standard}, {7, MapType::Standard},
    };
    for (const auto &c : apple) {
        adapter->setMapType(c.setting);
        EXPECT_EQ(appleView->mapType(), c.type) << "platform setting " << c.setting;
    }
    useGoogle();
    // Package table: 3 and above give Terrain and negatives give Normal, so the two engines map
    // the same integers differently.
    const struct { int setting; GMapType type; } google[] = {
        {1, GMapType::Satellite}, {2, GMapType::Hybrid}, {3, GMapType::Terrain}, {4, GMapType::Terrain},
        {0, GMapType::Normal}, {-2, GMapType::Normal},
    };
    for (const auto &c : google) {
        adapter->setMapType(c.setting);
        EXPECT_EQ(googleView->mapType(), c.type) << "package setting " << c.setting;
    }
}

// ---- map-view package engine ----------------------------------------------------------------

TEST_F(AdapterFixture, PackageEngineMakesOneMarkerPerObject)
{
    useGoogle();
    const auto a = airport(QStringLiteral("FRA"), 50.03, 8.57);
    const auto p = maptest::plane(thread, QStringLiteral("4CA123"), 50.2, 10.1);
    // The feed has moved the aircraft since the main thread last placed it.
    p->updateFromRow([&] { FeedRow r = p->snapshot().row; r.lat = 50.4; r.lon = 10.6; return r; }());
    p->updateTitles();

    EXPECT_EQ(adapter->addAnnotation(p), nullptr);
    EXPECT_TRUE(p->addedAsAnnotation());
    const auto pm = markerOf(p);
    ASSERT_TRUE(pm);
    EXPECT_EQ(pm->position(), p->threadedCoordinate());
    EXPECT_EQ(pm->title(), p->threadedTitle());
    EXPECT_EQ(pm->snippet(), p->threadedSubtitle());
    // Centre ground anchor and info window a quarter down from the top.
    EXPECT_EQ(pm->groundAnchor(), QPointF(0.5, 0.5));
    EXPECT_EQ(pm->infoWindowAnchor(), QPointF(0.5, 0.25));
    // The marker maps back to its object through annotationForMarker.
    EXPECT_EQ(KVMapController::annotationForMarker(*pm), p);

    const auto b = airport(QStringLiteral("MUC"), 48.35, 11.78);
    // p already has a marker and a appears twice, so only a and b add markers: three in all.
    adapter->addAnnotations(Annotations{p, a, b, a});
    EXPECT_EQ(googleView->markers().size(), 3u);
    EXPECT_EQ(markerOf(p), pm);
    const auto am = markerOf(a);
    ASSERT_TRUE(am);
    EXPECT_EQ(am->position(), a->coordinate());
    EXPECT_EQ(am->title(), a->title());
    EXPECT_EQ(am->snippet(), a->subtitle());

    // Adding an object again directly never leaves a second marker behind.
    adapter->addAnnotation(a);
    EXPECT_EQ(googleView->markers().size(), 3u);
    EXPECT_EQ(markerOf(a), am);

    // In the map's marker order.
    const auto listed = adapter->annotations();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], p);
    EXPECT_EQ(listed[1], a);
    EXPECT_EQ(listed[2], b);
}

TEST_F(AdapterFixture, PackageRectQueryReadsTheBackingIndexForShownAircraftOnly)
{
    // Only shownPlane is both in the backing aircraft index, added to the map, and inside the
    // view: hiddenPlane is never added and farPlane lies near Sydney.
    useGoogle();
    const auto shownPlane = maptest::plane(thread, QStringLiteral("AAA001"), 50.1, 10.1);
    const auto hiddenPlane = maptest::plane(thread, QStringLiteral("AAA002"), 50.2, 10.2);
    const auto farPlane = maptest::plane(thread, QStringLiteral("AAA003"), -33.9, 151.2);
    const auto fra = airport(QStringLiteral("FRA"), 50.03, 9.9);

    adapter->backingMapView().addObjects(std::vector{shownPlane, hiddenPlane, farPlane});
    adapter->backingAirportMapView().addObject(fra);
    // fra is added and indexed but is not returned, so the rect query yields aircraft only.
    adapter->addAnnotations(Annotations{shownPlane, fra, farPlane});

    const auto found = adapter->annotationsInMapRect(adapter->visibleMapRect());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front(), shownPlane);

    // The index follows moves once told.
    shownPlane->updateLocation({-33.8, 151.1});
    // Without positionsChanged the index would still place the aircraft at its old spot.
    adapter->backingMapView().positionsChanged();
    EXPECT_TRUE(adapter->annotationsInMapRect(adapter->visibleMapRect()).empty());
    // Moving an object out of view leaves the index size unchanged.
    EXPECT_EQ(adapter->backingMapView().count(), 3u);
    // The airport index still finds fra in the rect, even though the adapter's query left it out.
    EXPECT_EQ(adapter->backingAirportMapView().objectsInMapRect(adapter->visibleMapRect()).size(), 1u);
}

TEST_F(AdapterFixture, PackageRemovalDeselectsAndPostsRemovePathForTheSelectedAircraftOnly)
{
    useGoogle();
    const auto p = maptest::plane(thread, QStringLiteral("4CA123"), 50.2, 10.1);
    const auto q = maptest::plane(thread, QStringLiteral("4CA124"), 50.3, 10.2);
    const auto a = airport(QStringLiteral("FRA"), 50.03, 8.57);
    adapter->addAnnotations(Annotations{p, q, a});
    RemovePathSpy spy;

    // Not selected: no deselection, no notification.
    screen.selected = p;
    adapter->removeAnnotation(q);
    EXPECT_EQ(spy.count, 0);
    EXPECT_TRUE(screen.deselected.empty());
    EXPECT_FALSE(q->addedAsAnnotation());
    EXPECT_FALSE(q->hasGMapMarker());

    // The selected aircraft: deselected, the path goes, once.
    adapter->removeAnnotations(Annotations{p});
    EXPECT_EQ(spy.count, 1);
    ASSERT_EQ(screen.deselected.size(), 1u);
    EXPECT_EQ(screen.deselected[0], p);
    EXPECT_FALSE(p->addedAsAnnotation());
    EXPECT_FALSE(p->hasGMapMarker());

    // A selected airport: deselected without the notification.
    screen.selected = a;
    adapter->removeAnnotation(a);
    EXPECT_EQ(spy.count, 1);
    EXPECT_EQ(screen.deselected.size(), 2u);
    EXPECT_TRUE(googleView->markers().empty());

    // Removing an object that has no marker is harmless.
    adapter->removeAnnotation(a);
    EXPECT_EQ(spy.count, 1);
}

TEST_F(AdapterFixture, ClearMapDropsEveryMarkerLineAndFlag)
{
    useGoogle();
    const auto p = maptest::plane(thread, QStringLiteral("4CA123"), 50.2, 10.1);
    const auto a = airport(QStringLiteral("FRA"), 50.03, 8.57);
    adapter->addAnnotations(Annotations{p, a});
    // Markers and polylines that belong to no map object are cleared too.
    googleView->addMarker(std::make_shared<GMarker>()); // a marker of no map object
    googleView->addPolyline(std::make_shared<GPolyline>());
    ASSERT_EQ(googleView->markers().size(), 3u);

    adapter->clearMap();
    EXPECT_TRUE(googleView->markers().empty());
    EXPECT_TRUE(googleView->polylines().empty());
    for (const auto &o : Annotations{p, a}) {
        EXPECT_FALSE(o->addedAsAnnotation());
        EXPECT_FALSE(o->hasGMapMarker());
    }
    // A later add makes fresh markers.
    adapter->addAnnotations(Annotations{p, a});
    EXPECT_EQ(googleView->markers().size(), 2u);
}

// The second engine's rects run east from the west corner for the width the view shows, as the
// platform map's do: across the antimeridian the east corner's longitude is the smaller one, and
// the rect reaches past the world's east edge instead of running round the rest of the world.
// A view wider than the world (zoomed out in a wide window) gives a rect wider than the world.
TEST_F(AdapterFixture, PackageRectsRunEastFromTheWestCornerAlsoAcrossTheAntimeridian)
{
    struct Case {
        const char *name;
        Coordinate centre;
        float zoom;
        QSize size;
        bool across;
    };
    const Case cases[] = {
        {"central Europe, zoom 8", {50.0, 10.0}, 8.0f, {400, 400}, false},
        {"Fiji, zoom 8", {-17.5, 179.9}, 8.0f, {390, 844}, true},
        {"Fiji, zoom 5", {-17.5, 180.0}, 5.0f, {768, 1024}, true},
        {"east of the meridian, zoom 6", {-17.5, -170.0}, 6.0f, {390, 844}, false},
        {"wider than the world, zoom 2", {0.0, 0.0}, 2.0f, {1400, 600}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        googleView = new GMapView(&root, GCameraPosition::camera(c.centre.latitude, c.centre.longitude, c.zoom));
        googleView->resize(c.size);
        // Each iteration builds its own adapter; its destruction takes that iteration's view down
        // before the next is created.
        KVMapController engine; // takes the view down when it goes
        engine.setMapView(googleView);
        const MapViewport vp = googleView->projection().viewport();
        const MapRect expected = vp.visibleMapRect();
        // Tolerance is relative to rect width so the wide zoom-2 case is not judged by a tiny
        // absolute bound.
        const double tolerance = 1e-6 * expected.width();

        const MapRect visible = engine.visibleMapRect();
        EXPECT_NEAR(visible.minX(), expected.minX(), tolerance);
        EXPECT_NEAR(visible.width(), expected.width(), tolerance);
        EXPECT_NEAR(visible.minY(), expected.minY(), tolerance);
        EXPECT_NEAR(visible.height(), expected.height(), tolerance);
        EXPECT_EQ(visible.spansAntimeridian(), c.across);

        // With the margin the screens scan for moves: 100 points on every side.
        const MapRect grown =
            engine.mapRectForRect(QRectF(-100.0, -100.0, c.size.width() + 200.0, c.size.height() + 200.0));
        // A 100-point margin on both sides scales width by (w + 200)/w; for 400 points wide that
        // is 600/400 = 1.5 times.
        EXPECT_NEAR(grown.width(), expected.width() * (c.size.width() + 200.0) / c.size.width(), tolerance);
        // The west edge moves 100 points west in map units and is wrapped back into the world's
        // range.
        EXPECT_NEAR(grown.minX(), wrapMapX(expected.minX() - 100.0 / vp.zoomScale()), tolerance);
        // A 12-point box at the top centre must be 12 points' worth of map width wherever the view
        // sits.
        const MapRect box = engine.mapRectForRect(QRectF(c.size.width() / 2.0 - 6.0, 0.0, 12.0, 12.0));
        EXPECT_NEAR(box.width(), 12.0 / vp.zoomScale(), tolerance);
    }
}

TEST_F(AdapterFixture, PackageBoundsRectsAndCamera)
{
    useGoogle();
    const auto wide = adapter->currentMapBounds(true);
    const auto plain = adapter->currentMapBounds(false);
    ASSERT_TRUE(plain);
    // On this engine the wide and plain bounds come out equal.
    EXPECT_EQ(wide, plain);
    const GProjection proj = googleView->projection();
    const Coordinate tl = proj.coordinateForPoint({0, 0});
    const Coordinate br = proj.coordinateForPoint({400, 400});
    EXPECT_EQ(adapter->getMapOrientation(), 0.0f); // the engine stays north-up
    // Bounds are built from the corners as north, south, east, west: top-left gives north and
    // west, bottom-right south and east.
    EXPECT_EQ(*plain, (GeoBounds{tl.latitude, br.latitude, br.longitude, tl.longitude}));
    EXPECT_GT(plain->north, 50.0);
    EXPECT_LT(plain->south, 50.0);
    EXPECT_GT(plain->east, 10.0);
    EXPECT_LT(plain->west, 10.0);

    const MapRect visible = adapter->visibleMapRect();
    EXPECT_EQ(visible.origin, mapPointForCoordinate(tl));
    EXPECT_NEAR(visible.maxX(), mapPointForCoordinate(br).x, 1e-6);
    EXPECT_NEAR(visible.maxY(), mapPointForCoordinate(br).y, 1e-6);
    // A 12 by 12 point box is 12/400 of the 400-point-wide view, and square in map units.
    const MapRect box = adapter->mapRectForRect(QRectF(0, 0, 12, 12));
    EXPECT_NEAR(box.width(), visible.width() * 12.0 / 400.0, 1e-6 * visible.width());
    EXPECT_NEAR(box.height(), box.width(), 1e-6 * visible.width());

    // Rotation by a bearing of 0 keeps the coordinate (to single precision).
    const Coordinate r = adapter->rotateCoordinateForMapProjectionWithCoord({51.5, 9.25});
    EXPECT_NEAR(r.latitude, 51.5, 1e-4);
    EXPECT_NEAR(r.longitude, 9.25, 1e-4);

    // The package engine reports 0 for the zoom level even at camera zoom 8.
    EXPECT_EQ(adapter->getZoomLevel(), 0);
    adapter->setCenterCoordinate({48.0, 11.0});
    EXPECT_FALSE(googleView->isCameraAnimating());
    EXPECT_NEAR(adapter->centerCoordinate().latitude, 48.0, 1e-6);
    EXPECT_NEAR(adapter->centerCoordinate().longitude, 11.0, 1e-6);
    // Recentering without animation keeps the camera's zoom.
    EXPECT_FLOAT_EQ(googleView->camera().zoom, 8.0f);
    adapter->setCenterCoordinate({40.0, -74.0}, true);
    EXPECT_TRUE(googleView->isCameraAnimating());
    adapter->setZoom(10.0f);
    EXPECT_TRUE(googleView->isCameraAnimating());

    adapter->setShowUserLocation(true);
    EXPECT_TRUE(googleView->isMyLocationEnabled());
    // Selection is ignored on this engine, so no marker becomes selected.
    adapter->selectAnnotation(airport(QStringLiteral("FRA"), 50.03, 8.57), false); // not used here
    EXPECT_EQ(googleView->selectedMarker(), nullptr);
}

} // namespace
