/*
 * Tests surface distance between locations, how polylines project across the antimeridian, how a
 * polyline view clips and thins its strokes, and how a map view draws overlays and pins through
 * its delegate. Each map test gets a 400 by 400 view showing a region around 50° N 10° E, with
 * RouteDelegate set as its delegate, so the map asks it for every pin and line view. Drawing tests
 * compare images rendered before and after a change. Pin tests lay out the annotation views and
 * wait for the drop animation to finish.
 */
#include "platform/geo/Location.h"
#include "platform/geo/MapAnnotation.h"
#include "platform/geo/MapPolyline.h"
#include "platform/map/MapPinAnnotationView.h"
#include "platform/map/MapPolylineView.h"
#include "platform/map/MapView.h"
#include "platform/map/MapViewDelegate.h"

#include "tests/support/TestSupport.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// A bare annotation whose coordinate is fixed when it is built.
class RoutePin : public MapAnnotation {
public:
    explicit RoutePin(Coordinate c) : m_c(c) {}
    Coordinate coordinate() const override { return m_c; }

private:
    Coordinate m_c;
};

// Pins that drop, and a blue polyline.
struct RouteDelegate : MapViewDelegate {
    bool drops = true;
    int made = 0;
    // Takes a queued "Pin" view when the map has one and only builds and counts a new one
    // otherwise. The drop flag is set in both cases, so a reused view follows the current value of
    // drops.
    std::shared_ptr<MapAnnotationView> viewForAnnotation(MapView &map, const std::shared_ptr<MapAnnotation> &a) override
    {
        auto view = std::dynamic_pointer_cast<MapPinAnnotationView>(map.dequeueReusableAnnotationView("Pin"));
        if (!view) {
            view = std::make_shared<MapPinAnnotationView>(a, QStringLiteral("Pin"));
            ++made;
        }
        view->setAnimatesDrop(drops);
        return view;
    }
    // Only polylines get a view; any other overlay gets nullptr. The 4-point blue stroke is what
    // isBlue looks for.
    std::shared_ptr<MapOverlayView> viewForOverlay(MapView &, const std::shared_ptr<MapOverlay> &o) override
    {
        auto line = std::dynamic_pointer_cast<MapPolyline>(o);
        if (!line)
            return nullptr;
        auto view = std::make_shared<MapPolylineView>(line);
        view->setStrokeColor(QColor(0, 0, 255));
        view->setLineWidth(4.0);
        return view;
    }
};

class RouteOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        map.resize(400, 400);
        map.setDelegate(&delegate);
        // The region is centred on {50, 10}, so a line from 8° E to 12° E runs through the view's
        // middle.
        map.setRegion({{50.0, 10.0}, {4.0, 4.0}}, false);
    }
    void TearDown() override { map.setDelegate(nullptr); }

    RouteDelegate delegate;
    MapView map;
};

// Allows for antialiased edges: (30, 30, 220) passes, while a grey such as (120, 120, 200) fails.
bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 180 && qRed(pixel) < 90 && qGreen(pixel) < 90;
}

TEST(Location, DistanceAlongTheSurface)
{
    // One degree of latitude is about 111.2 km on the mean radius.
    EXPECT_NEAR(Location(10.0, 20.0).distanceFromLocation(Location(11.0, 20.0)), 111195.0, 100.0);
    EXPECT_DOUBLE_EQ(Location(10.0, 20.0).distanceFromLocation(Location(10.0, 20.0)), 0.0);
    // The short way across the antimeridian.
    EXPECT_NEAR(Location(0.0, 179.5).distanceFromLocation(Location(0.0, -179.5)), 111195.0, 100.0);
    // A latitude beyond 90 is out of range, so the distance is NaN rather than a number.
    EXPECT_TRUE(std::isnan(Location(95.0, 0.0).distanceFromLocation(Location(0.0, 0.0))));
    EXPECT_TRUE(std::isnan(Location(NAN, 0.0).distanceFromLocation(Location(0.0, 0.0))));
}

TEST(MapPolyline, StepsTakeTheShortWayRoundTheWorld)
{
    const MapPolyline line = MapPolyline::fromCoordinates({{50.0, 178.0}, {50.0, -178.0}, {51.0, -170.0}});
    ASSERT_EQ(line.pointCount(), 3u);
    // The second point continues east past the antimeridian rather than jumping west.
    EXPECT_GT(line.points()[1].x, line.points()[0].x);
    // Going east from 178° to -178° spans 4 degrees of longitude, so the x step is 4/360 of the
    // world's width.
    EXPECT_NEAR(line.points()[1].x - line.points()[0].x, kMapWorldSize * 4.0 / 360.0, 1.0);
    // The east end is not wrapped back, so the bounding rect reaches past the world's east edge.
    EXPECT_GT(line.boundingMapRect().maxX(), kMapWorldSize);
    EXPECT_LT(line.boundingMapRect().width(), kMapWorldSize / 10.0);
    // A line going west over it keeps its west end inside the world.
    const MapPolyline west = MapPolyline::fromCoordinates({{50.0, -178.0}, {50.0, 178.0}});
    EXPECT_GE(west.boundingMapRect().minX(), 0.0);
    EXPECT_LT(west.boundingMapRect().width(), kMapWorldSize / 10.0);
    EXPECT_TRUE(MapPolyline::fromCoordinates({}).boundingMapRect().isNull());
}

TEST(MapPolylineView, StrokesOnlyTheStretchInTheRectAndMergesTinySteps)
{
    std::vector<Coordinate> track;
    for (int i = 0; i <= 2000; ++i)
        track.push_back({40.0 + i * 0.005, -70.0 + i * 0.035});
    auto line = std::make_shared<MapPolyline>(MapPolyline::fromCoordinates(track));
    MapPolylineView view(line);
    view.setLineWidth(2.0);
    // A negative inset grows the rect by 1000 map units on each side, keeping both end points
    // inside it.
    const MapRect all = line->boundingMapRect().inset(-1000, -1000);
    // Zoomed out to the whole line at 400 points wide: far fewer than 2000 steps are stroked.
    const double zoomedOut = 400.0 / all.width();
    const auto runs = view.runsForMapRect(all, zoomedOut);
    ASSERT_EQ(runs.size(), 1u);
    // The track has 2001 points; merging steps too small to see must leave fewer than 900.
    EXPECT_LT(runs.front().size(), 900u);
    EXPECT_EQ(runs.front().front(), view.pointForMapPoint(line->points().front()));
    EXPECT_EQ(runs.front().back(), view.pointForMapPoint(line->points().back()));
    // Zoomed in on a part: only the segments meeting that part.
    const MapRect part = MapRect::fromPoints(line->points()[1000], line->points()[1010]);
    const auto near = view.runsForMapRect(part, 1.0);
    ASSERT_EQ(near.size(), 1u);
    // Points 1000 to 1010 make 11. Up to 15 allows for segments that cross the rect's edges at
    // either end.
    EXPECT_GE(near.front().size(), 11u);
    EXPECT_LE(near.front().size(), 15u);
    // A rect at the world's origin lies far from a track between 40° and 50° N, so no run meets
    // it.
    EXPECT_TRUE(view.runsForMapRect(MapRect{{0, 0}, {10, 10}}, 1.0).empty());
}

TEST_F(RouteOverlayTest, TheLineIsDrawnInItsColour)
{
    auto line = std::make_shared<MapPolyline>(MapPolyline::fromCoordinates({{50.0, 8.0}, {50.0, 12.0}}));
    const QImage bare = map.renderImage();
    map.addOverlay(line);
    const QImage drawn = map.renderImage();
    const QPointF middle = map.convertCoordinateToPoint({50.0, 10.0});
    EXPECT_FALSE(isBlue(bare.pixel(middle.toPoint())));
    EXPECT_TRUE(isBlue(drawn.pixel(middle.toPoint())));
    // Off the line nothing changes.
    const QPoint away = map.convertCoordinateToPoint({51.5, 10.0}).toPoint();
    EXPECT_EQ(bare.pixel(away), drawn.pixel(away));
}

TEST_F(RouteOverlayTest, APinDropsOntoItsPlace)
{
    auto a = std::make_shared<RoutePin>(Coordinate{50.0, 10.0});
    map.addAnnotation(a);
    auto pin = std::dynamic_pointer_cast<MapPinAnnotationView>(map.viewForAnnotation(a));
    ASSERT_TRUE(pin);
    ASSERT_TRUE(pin->isDropping());
    map.layoutAnnotationViews();
    const QPointF tip = map.convertCoordinateToPoint(a->coordinate());
    // At the start the pin hangs above the map's top edge.
    EXPECT_LT(pin->frame().bottom(), 0.0);
    // Fails the test if the drop never finishes.
    ASSERT_TRUE(korvane::test::spinUntil([&] { return !pin->isDropping(); }));
    // Lays the views out again so the frame shows the pin's resting place.
    map.layoutAnnotationViews();
    EXPECT_EQ(pin->centerOffset(), pin->restingOffset());
    // Its needle's tip stands on the coordinate.
    EXPECT_NEAR(pin->frame().bottom(), tip.y(), 0.5);
    EXPECT_NEAR(pin->frame().center().x(), tip.x(), 0.5);
}

TEST_F(RouteOverlayTest, APinWithoutDropStandsAtOnceAndShowsItsColour)
{
    delegate.drops = false;
    auto a = std::make_shared<RoutePin>(Coordinate{50.0, 10.0});
    map.addAnnotation(a);
    auto pin = std::dynamic_pointer_cast<MapPinAnnotationView>(map.viewForAnnotation(a));
    ASSERT_TRUE(pin);
    EXPECT_FALSE(pin->isDropping());
    EXPECT_EQ(pin->centerOffset(), pin->restingOffset());
    for (const auto colour : {MapPinAnnotationView::PinColor::Green, MapPinAnnotationView::PinColor::Red}) {
        pin->setPinColor(colour);
        const QImage image = map.renderImage();
        // The frame used to find the head is taken from this layout.
        map.layoutAnnotationViews();
        // The head's centre, half-way across, seven points below the top.
        const QPointF head(pin->frame().center().x(), pin->frame().top() + 7.5);
        const QColor drawn(image.pixel(head.toPoint()));
        const QColor expected = MapPinAnnotationView::colorOf(colour);
        // Only the hue is compared, within 0.06, so shading on the head does not matter.
        EXPECT_NEAR(drawn.hueF(), expected.hueF(), 0.06);
    }
}

TEST_F(RouteOverlayTest, AReusedPinDropsAgain)
{
    auto a = std::make_shared<RoutePin>(Coordinate{50.0, 10.0});
    map.addAnnotation(a);
    map.removeAnnotation(a);
    auto b = std::make_shared<RoutePin>(Coordinate{49.0, 9.0});
    map.addAnnotation(b);
    // Adding b reuses the view that removing a gave back, so only one view was ever built.
    EXPECT_EQ(delegate.made, 1);
    auto pin = std::dynamic_pointer_cast<MapPinAnnotationView>(map.viewForAnnotation(b));
    ASSERT_TRUE(pin);
    // The reused view drops again because viewForAnnotation sets the drop flag on every call.
    EXPECT_TRUE(pin->isDropping());
}

} // namespace
