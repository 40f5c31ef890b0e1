/*
 * Checks the map geometry helpers against fixed expected values. Covered are the projection from
 * latitude and longitude to world map points and back, longitude and map-x wrapping, and rectangle
 * set operations and containment, including rectangles that run past the antimeridian. It also
 * covers fitting a region to a view's aspect, padded geographic bounds, and a viewport's
 * conversion between screen points and coordinates. Most cases are gtest parameter tables, one row
 * per case, each named by its row's name so a failure names the case.
 */
#include "platform/geo/Geometry.h"
#include "platform/map/MapViewport.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

// Half the world's width; the origin coordinate projects to the world's centre, so many expected
// points are built from it.
constexpr double kHalf = kMapWorldSize / 2.0;

// ---- projection --------------------------------------------------------------------------

struct ProjectionRow {
    std::string name;
    Coordinate coordinate;
    MapPoint expected;
};

class ProjectionTable : public ::testing::TestWithParam<ProjectionRow> {};

TEST_P(ProjectionTable, projectsToExpectedMapPoint)
{
    const auto &row = GetParam();
    // Expected x grows linearly with longitude over the full world width: longitude 90 lies three
    // quarters across, 1.5 × kHalf, and ±180 land on the two edges. Latitude runs north to south,
    // so the clamped north pole gives y 0 and the south pole gives the world's height.
    const MapPoint p = mapPointForCoordinate(row.coordinate);
    // A tolerance of a thousandth of a map unit absorbs floating-point error at this world size.
    EXPECT_NEAR(p.x, row.expected.x, 1e-3);
    EXPECT_NEAR(p.y, row.expected.y, 1e-3);
}

// Both poles are clamped: a latitude of 90 projects to the same top edge as kMaxMercatorLatitude.
INSTANTIATE_TEST_SUITE_P(
    Geometry, ProjectionTable,
    ::testing::Values(ProjectionRow{"origin", {0.0, 0.0}, {kHalf, kHalf}},
                      ProjectionRow{"northPoleClamped", {90.0, 0.0}, {kHalf, 0.0}},
                      ProjectionRow{"southPoleClamped", {-90.0, 0.0}, {kHalf, kMapWorldSize}},
                      ProjectionRow{"mercatorLimitNorthWest", {kMaxMercatorLatitude, -180.0}, {0.0, 0.0}},
                      ProjectionRow{"antimeridianEast", {0.0, 180.0}, {kMapWorldSize, kHalf}},
                      ProjectionRow{"antimeridianWest", {0.0, -180.0}, {0.0, kHalf}},
                      ProjectionRow{"quarterEast", {0.0, 90.0}, {kHalf * 1.5, kHalf}}),
    [](const auto &info) { return info.param.name; });

struct RoundTripRow {
    std::string name;
    Coordinate coordinate;
};

class RoundTripTable : public ::testing::TestWithParam<RoundTripRow> {};

TEST_P(RoundTripTable, coordinateSurvivesProjection)
{
    const auto &c = GetParam().coordinate;
    // Projecting and unprojecting must recover the coordinate to 1e-9 degrees. This includes
    // longitudes just inside ±180, next to the world's x edges, and a latitude near the northern
    // limit.
    const Coordinate back = coordinateForMapPoint(mapPointForCoordinate(c));
    EXPECT_NEAR(back.latitude, c.latitude, 1e-9);
    EXPECT_NEAR(back.longitude, c.longitude, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Geometry, RoundTripTable,
                         ::testing::Values(RoundTripRow{"london", {51.47, -0.4543}},
                                           RoundTripRow{"sydney", {-33.9461, 151.1772}},
                                           RoundTripRow{"nearAntimeridianEast", {-17.7, 179.99}},
                                           RoundTripRow{"nearAntimeridianWest", {-17.7, -179.99}},
                                           RoundTripRow{"nearNorthLimit", {85.0, 10.0}}),
                         [](const auto &info) { return info.param.name; });

TEST(Geometry, worldConstantMatchesTheZoomFormula)
{
    // 85445659.44705395 is 2^28 / pi: the zoom formula's constant for this world size.
    EXPECT_NEAR(kMapWorldSize / M_PI, 85445659.44705395, 1e-6);
}

TEST(Geometry, wrapsLongitudesAndMapX)
{
    // Wrapping shifts by a whole turn: 190 − 360 = −170 and −190 + 360 = 170.
    EXPECT_DOUBLE_EQ(wrapLongitude(190.0), -170.0);
    EXPECT_DOUBLE_EQ(wrapLongitude(-190.0), 170.0);
    // Map x wraps by the world width in the same way: −1 becomes kMapWorldSize − 1 and
    // kMapWorldSize + 5 becomes 5.
    EXPECT_DOUBLE_EQ(wrapMapX(-1.0), kMapWorldSize - 1.0);
    EXPECT_DOUBLE_EQ(wrapMapX(kMapWorldSize + 5.0), 5.0);
}

// ---- rect operations -------------------------------------------------------------------------

MapRect R(double x, double y, double w, double h) { return {{x, y}, {w, h}}; }

struct RectOpRow {
    std::string name;
    MapRect a;
    MapRect b;
    MapRect intersection; // null when disjoint
    MapRect united;
};

class RectOpTable : public ::testing::TestWithParam<RectOpRow> {};

TEST_P(RectOpTable, intersectsAndUnites)
{
    const auto &row = GetParam();
    // The intersection column doubles as the expectation for intersects(): a null intersection
    // means the rects do not intersect.
    EXPECT_EQ(row.a.intersection(row.b), row.intersection);
    EXPECT_EQ(row.a.intersects(row.b), !row.intersection.isNull());
    EXPECT_EQ(row.a.united(row.b), row.united);
}

// The touchingEdges row shows that rects sharing only the edge x = 10 have a null intersection.
// The union of disjoint rects is their bounding box, (0, 0, 25, 10), and uniting with a null rect
// returns the other rect unchanged.
INSTANTIATE_TEST_SUITE_P(
    Geometry, RectOpTable,
    ::testing::Values(RectOpRow{"overlapping", R(0, 0, 10, 10), R(5, 5, 10, 10), R(5, 5, 5, 5), R(0, 0, 15, 15)},
                      RectOpRow{"nested", R(0, 0, 10, 10), R(2, 3, 4, 5), R(2, 3, 4, 5), R(0, 0, 10, 10)},
                      RectOpRow{"disjoint", R(0, 0, 10, 10), R(20, 0, 5, 5), MapRect::null(), R(0, 0, 25, 10)},
                      RectOpRow{"touchingEdges", R(0, 0, 10, 10), R(10, 0, 5, 5), MapRect::null(), R(0, 0, 15, 10)},
                      RectOpRow{"withNull", R(0, 0, 10, 10), MapRect::null(), MapRect::null(), R(0, 0, 10, 10)}),
    [](const auto &info) { return info.param.name; });

struct ContainsRow {
    std::string name;
    MapRect rect;
    MapPoint point;
    bool contains;
    bool containsWrapped;
};

class ContainsTable : public ::testing::TestWithParam<ContainsRow> {};

TEST_P(ContainsTable, containsPoint)
{
    const auto &row = GetParam();
    // The onOrigin and onFarEdge rows show that containment includes the min edge and excludes the
    // max edge.
    EXPECT_EQ(row.rect.contains(row.point), row.contains);
    EXPECT_EQ(row.rect.containsWrapped(row.point), row.containsWrapped);
}

// The antimeridian rows use a rect from kMapWorldSize − 100 to kMapWorldSize + 100. Only
// containsWrapped also tests the point shifted by a world width: x = 50 becomes kMapWorldSize +
// 50, which is inside, while x = 150 becomes kMapWorldSize + 150, past the rect's right edge.
INSTANTIATE_TEST_SUITE_P(
    Geometry, ContainsTable,
    ::testing::Values(ContainsRow{"inside", R(0, 0, 10, 10), {5, 5}, true, true},
                      ContainsRow{"onOrigin", R(0, 0, 10, 10), {0, 0}, true, true},
                      ContainsRow{"onFarEdge", R(0, 0, 10, 10), {10, 5}, false, false},
                      ContainsRow{"outside", R(0, 0, 10, 10), {11, 5}, false, false},
                      ContainsRow{"crossingAntimeridianWestSide", R(kMapWorldSize - 100, 0, 200, 10), {50, 5}, false, true},
                      ContainsRow{"crossingAntimeridianEastSide", R(kMapWorldSize - 100, 0, 200, 10),
                                  {kMapWorldSize - 50, 5}, true, true},
                      ContainsRow{"crossingAntimeridianBeyond", R(kMapWorldSize - 100, 0, 200, 10), {150, 5}, false, false}),
    [](const auto &info) { return info.param.name; });

TEST(Geometry, insetShrinksAndNegativeInsetGrows)
{
    // inset(dx, dy) moves each side inward: 10 − 2·2 = 6 wide and 10 − 2·3 = 4 high. A negative
    // inset grows the rect by the same rule.
    EXPECT_EQ(R(0, 0, 10, 10).inset(2, 3), R(2, 3, 6, 4));
    EXPECT_EQ(R(0, 0, 10, 10).inset(-1, -1), R(-1, -1, 12, 12));
    EXPECT_TRUE(R(0, 0, 10, 10).contains(R(2, 2, 3, 3)));
    // A rect contains another only if the other lies wholly inside: (8, 8, 3, 3) reaches 11, past
    // the edge at 10.
    EXPECT_FALSE(R(0, 0, 10, 10).contains(R(8, 8, 3, 3)));
}

TEST(Geometry, rectAcrossAntimeridianSplitsIntoTwoParts)
{
    const MapRect r = R(kMapWorldSize - 100, 10, 300, 20);
    EXPECT_TRUE(r.spansAntimeridian());
    // The part past the world's east edge, kMapWorldSize + 200 − kMapWorldSize = 200 wide, comes
    // back as a rect starting at x 0.
    EXPECT_EQ(r.remainder(), R(0, 10, 200, 20));
    std::array<MapRect, 2> parts;
    ASSERT_EQ(r.wrappedParts(parts), 2);
    // The first part stays east of the seam with 100 of the width; the second part holds the other
    // 200.
    EXPECT_EQ(parts[0], R(kMapWorldSize - 100, 10, 100, 20));
    EXPECT_EQ(parts[1], R(0, 10, 200, 20));
    // A rect starting west of x = 0 wraps the other way.
    ASSERT_EQ(R(-50, 10, 100, 20).wrappedParts(parts), 2);
    // For a rect from −50 to 50, the west 50 units move to the world's east end and the east 50
    // stay at x 0.
    EXPECT_EQ(parts[0], R(kMapWorldSize - 50, 10, 50, 20));
    EXPECT_EQ(parts[1], R(0, 10, 50, 20));
    EXPECT_FALSE(R(0, 0, 10, 10).spansAntimeridian());
    // A rect inside the world has no remainder, which is reported as a null rect.
    EXPECT_TRUE(R(0, 0, 10, 10).remainder().isNull());
}

// ---- regions ----------------------------------------------------------------------------------

struct FitRow {
    std::string name;
    CoordinateRegion region;
    double width;
    double height;
};

class RegionFitTable : public ::testing::TestWithParam<FitRow> {};

TEST_P(RegionFitTable, fittedRegionHoldsTheRequestAndTheViewAspect)
{
    const auto &row = GetParam();
    // mapRectThatFits grows the region's rect to the view's aspect ratio. The checks below require
    // it to cover the wanted rect on all four sides, within 1e-6, and to stay centred on the
    // region's centre.
    const MapRect fitted = mapRectThatFits(row.region, row.width, row.height);
    const MapRect wanted = mapRectForRegion(row.region);
    EXPECT_NEAR(fitted.width() / fitted.height(), row.width / row.height, 1e-9);
    EXPECT_LE(fitted.minX(), wanted.minX() + 1e-6);
    EXPECT_GE(fitted.maxX(), wanted.maxX() - 1e-6);
    EXPECT_LE(fitted.minY(), wanted.minY() + 1e-6);
    EXPECT_GE(fitted.maxY(), wanted.maxY() - 1e-6);
    const MapPoint c = mapPointForCoordinate(row.region.center);
    EXPECT_NEAR(fitted.midX(), c.x, 1e-6);
    EXPECT_NEAR(fitted.midY(), c.y, 1e-6);
    // The coordinate form of the fit keeps the centre latitude and never narrows the longitude
    // span.
    const CoordinateRegion r = regionThatFits(row.region, row.width, row.height);
    EXPECT_GE(r.span.longitudeDelta, row.region.span.longitudeDelta - 1e-9);
    EXPECT_NEAR(r.center.latitude, row.region.center.latitude, 1e-9);
}

// The rows cover both aspect mismatches, a square view, the southern hemisphere and a region whose
// east half lies past longitude 180.
INSTANTIATE_TEST_SUITE_P(
    Geometry, RegionFitTable,
    ::testing::Values(FitRow{"tallViewWideRegion", {{50.0, 10.0}, {2.0, 4.0}}, 390, 844},
                      FitRow{"wideViewTallRegion", {{50.0, 10.0}, {10.0, 1.0}}, 1024, 300},
                      FitRow{"equator", {{0.0, 0.0}, {10.0, 20.0}}, 400, 400},
                      FitRow{"southern", {{-33.9, 151.2}, {1.0, 1.0}}, 390, 844},
                      FitRow{"crossingAntimeridian", {{-17.0, 179.0}, {4.0, 6.0}}, 390, 844}),
    [](const auto &info) { return info.param.name; });

TEST(Geometry, regionOfAMapRectRoundTrips)
{
    const CoordinateRegion r{{50.0, 10.0}, {2.0, 4.0}};
    const CoordinateRegion back = regionForMapRect(mapRectForRegion(r));
    EXPECT_NEAR(back.span.latitudeDelta, 2.0, 1e-9);
    EXPECT_NEAR(back.span.longitudeDelta, 4.0, 1e-9);
    EXPECT_NEAR(back.center.longitude, 10.0, 1e-9);
}

struct BoundsRow {
    std::string name;
    CoordinateRegion region;
    double pad;
    std::array<double, 4> expected;
};

class BoundsTable : public ::testing::TestWithParam<BoundsRow> {};

TEST_P(BoundsTable, boundsOfRegion)
{
    const auto &row = GetParam();
    // toArray() yields north, south, east and west in that order, and the pad is added to each
    // half-span in degrees. For centre (50, 10), span (2, 4) and pad 1: 50 ± (1 + 1) gives 52 and
    // 48, and 10 ± (2 + 1) gives 13 and 7.
    const auto got = GeoBounds::fromRegion(row.region, row.pad).toArray();
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], row.expected[i], 1e-12) << i;
}

// The last row shows the east bound left at 181 rather than wrapped to −179.
INSTANTIATE_TEST_SUITE_P(
    Geometry, BoundsTable,
    ::testing::Values(BoundsRow{"widened", {{50.0, 10.0}, {2.0, 4.0}}, 1.0, {52.0, 48.0, 13.0, 7.0}},
                      BoundsRow{"plain", {{50.0, 10.0}, {2.0, 4.0}}, 0.0, {51.0, 49.0, 12.0, 8.0}},
                      BoundsRow{"equatorWidened", {{0.0, 0.0}, {10.0, 20.0}}, 1.0, {6.0, -6.0, 11.0, -11.0}},
                      BoundsRow{"notWrappedPastAntimeridian", {{0.0, 179.0}, {2.0, 4.0}}, 0.0, {1.0, -1.0, 181.0, 177.0}}),
    [](const auto &info) { return info.param.name; });

TEST(Geometry, boundsMapRectRunsFromNorthWestToSouthEast)
{
    // Same north, south, east, west order as toArray(). The map rect runs from the north-west
    // corner to the south-east one, so (50, 10) lies inside and latitude 53 lies north of it.
    const GeoBounds b{52.0, 48.0, 13.0, 7.0};
    const MapRect r = b.mapRect();
    EXPECT_TRUE(r.contains(mapPointForCoordinate({50.0, 10.0})));
    EXPECT_FALSE(r.contains(mapPointForCoordinate({53.0, 10.0})));
}

TEST(Geometry, viewportConvertsPointsBothWays)
{
    MapViewport vp;
    vp.center = mapPointForCoordinate({50.0, 10.0});
    vp.zoom = 6.0;
    vp.size = QSizeF(390, 844);
    // worldPoints is the 256-point tile times 2^zoom: 256 · 64 = 16384 points at zoom 6.
    EXPECT_DOUBLE_EQ(vp.worldPoints(), 256.0 * 64.0);
    const QPointF centre = vp.pointForCoordinate({50.0, 10.0});
    // The viewport's centre coordinate lands at half the view size, (195, 422).
    EXPECT_NEAR(centre.x(), 195.0, 1e-6);
    EXPECT_NEAR(centre.y(), 422.0, 1e-6);
    const QPointF outside(-500.0, 2000.0);
    // Conversion round-trips even for a point far outside the view.
    const QPointF back = vp.pointForCoordinate(vp.coordinateForPoint(outside));
    EXPECT_NEAR(back.x(), outside.x(), 1e-6);
    EXPECT_NEAR(back.y(), outside.y(), 1e-6);
    // A view spanning the antimeridian reports an origin inside the world and a rect past it.
    vp.center = mapPointForCoordinate({0.0, 179.9});
    // With the centre at 179.9 east, the visible rect reaches past the world's east edge while its
    // origin stays at or beyond x 0.
    EXPECT_TRUE(vp.visibleMapRect().spansAntimeridian());
    EXPECT_GE(vp.visibleMapRect().minX(), 0.0);
}

} // namespace
