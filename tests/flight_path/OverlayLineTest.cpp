// The flight path line: its overlay, the altitude colours, which segments are drawn, and what
// the view paints.
#include "map/QUILOverlayLine.h"
#include "map/QUILOverlayLineView.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/map/MapView.h"
#include "platform/map/MapViewDelegate.h"
#include "platform/map/MapViewport.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::Coordinate;
using platform::kMapWorldSize;
using platform::MapPoint;
using platform::MapRect;
using Segment = QUILOverlayLineView::Segment;

// Map points per degree of longitude. Segment ends merge or stay by distance in map points, so
// this turns degree distances in the cases below into those units.
constexpr double kDegree = kMapWorldSize / 360.0; // map points per degree of longitude

// Projects through the same platform function the overlay uses, so expected points match stored
// ones exactly.
MapPoint mp(double lat, double lon)
{
    return platform::mapPointForCoordinate({lat, lon});
}

// --- colours ---------------------------------------------------------------------------------

struct ColourCase {
    // The altitude in feet given to colorForHex. The expected colour is built with green fixed at
    // 0, so every band is a red and blue mix.
    double altitude;
    int red;
    int blue;
};

// Each band is checked twice, one foot above its lower bound and at that bound, so an off-by-one
// comparison moves a row into the neighbouring band. Below 6000 ft the checks are 500 ft apart
// instead.
TEST(FlightPathColours, AltitudeBandsFromBlueToRed)
{
    // Each band starts just above its bound; the bound itself belongs to the band below.
    const ColourCase cases[] = {
        {1e9, 255, 0},     {42001, 255, 0},   {42000, 248, 6},   {41001, 248, 6},   {41000, 241, 13},
        {39001, 241, 13},  {39000, 234, 20},  {37001, 234, 20},  {37000, 227, 27},  {36001, 227, 27},
        {36000, 220, 34},  {34001, 220, 34},  {34000, 213, 41},  {32001, 213, 41},  {32000, 206, 48},
        {31001, 206, 48},  {31000, 199, 55},  {29001, 199, 55},  {29000, 192, 62},  {27001, 192, 62},
        {27000, 186, 68},  {26001, 186, 68},  {26000, 179, 75},  {24001, 179, 75},  {24000, 172, 82},
        {22001, 172, 82},  {22000, 165, 89},  {20001, 165, 89},  {20000, 158, 96},  {18001, 158, 96},
        {18000, 151, 103}, {16001, 151, 103}, {16000, 144, 110}, {14001, 144, 110}, {14000, 137, 117},
        {12001, 137, 117}, {12000, 130, 124}, {10001, 130, 124}, {10000, 124, 130}, {9001, 124, 130},
        {9000, 117, 137},  {8001, 117, 137},  {8000, 110, 144},  {7001, 110, 144},  {7000, 103, 151},
        {6001, 103, 151},  {6000, 96, 158},   {5500, 96, 158},   {5000, 89, 165},   {4500, 89, 165},
        {4000, 82, 172},   {3500, 82, 172},   {3000, 68, 186},   {2500, 68, 186},   {2000, 62, 192},
        {1001, 62, 192},   {1000, 55, 199},   {801, 55, 199},    {800, 48, 206},    {601, 48, 206},
        {600, 41, 213},    {501, 41, 213},    {500, 34, 220},    {401, 34, 220},    {400, 27, 227},
        {301, 27, 227},    {300, 20, 234},    {201, 20, 234},    {200, 13, 241},    {101, 13, 241},
        {100.5, 13, 241},  {99.9, 0, 255},    {99, 0, 255},      {0, 0, 255},       {-1500, 0, 255},
        {-INFINITY, 0, 255}, {INFINITY, 255, 0},
    };
    // Compares the whole QColor, so a stray green value fails too. The message prints the three
    // channels because QColor itself has no readable output.
    for (const ColourCase &c : cases) {
        const QColor colour = QUILOverlayLineView::colorForHex(c.altitude);
        EXPECT_EQ(colour, QColor(c.red, 0, c.blue)) << c.altitude << " ft gave " << colour.red() << ","
                                                    << colour.green() << "," << colour.blue();
        EXPECT_EQ(colour.alpha(), 255);
    }
    // Exactly 100 ft and an altitude that compares with nothing are black.
    EXPECT_EQ(QUILOverlayLineView::colorForHex(100.0), QColor(0, 0, 0));
    // NAN fails every comparison, so it gets the same black as exactly 100 ft. 99.9 ft and 100.5
    // ft above still get colours.
    EXPECT_EQ(QUILOverlayLineView::colorForHex(NAN), QColor(0, 0, 0));
}

// --- the overlay -------------------------------------------------------------------------------

TEST(FlightPathOverlay, HoldsMapPointsAndAltitudesOverTheWholeWorld)
{
    // Three points, the last in the southern hemisphere, so the stored map points span most of the
    // world.
    const std::vector<Coordinate> track{{51.47, -0.45}, {52.0, 1.0}, {-33.9, 151.2}};
    const QUILOverlayLine line(track, {3500, 12000, 35000});
    ASSERT_EQ(line.pointCount(), 3u);
    EXPECT_EQ(line.heightCount(), 3u);
    // Altitudes are kept as given, in the same order as the points.
    EXPECT_EQ(line.heightArray(), (std::vector<double>{3500, 12000, 35000}));
    for (std::size_t i = 0; i < track.size(); ++i)
        EXPECT_EQ(line.points()[i], mp(track[i].latitude, track[i].longitude));
    // The overlay's coordinate is the first track point, here the first of the three.
    EXPECT_NEAR(line.coordinate().latitude, 51.47, 1e-9);
    EXPECT_NEAR(line.coordinate().longitude, -0.45, 1e-9);
    // The whole world, so that the map asks the view for every part it shows; the view culls.
    EXPECT_EQ(line.boundingMapRect(), MapRect::world());

    // Altitude lists of another length are kept as given (the view then draws nothing).
    const QUILOverlayLine uneven(track, {100});
    // The overlay does not check the two lengths. Only the view refuses to draw them.
    EXPECT_EQ(uneven.pointCount(), 3u);
    EXPECT_EQ(uneven.heightCount(), 1u);

    // An empty track: nothing to add, and no coordinate.
    EXPECT_EQ(QUILOverlayLine::create({}, {}), nullptr);
    // The constructor takes an empty track, while create returns nullptr for one.
    const QUILOverlayLine empty({}, {});
    EXPECT_FALSE(platform::isValidCoordinate(empty.coordinate()));
    EXPECT_EQ(empty.boundingMapRect(), MapRect::world());
    // create refuses only an empty track. A single point still gives an overlay, though it has no
    // segment to draw.
    auto one = QUILOverlayLine::create({{10, 20}}, {5});
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->pointCount(), 1u);

    QUILOverlayLineView emptyView(std::make_shared<QUILOverlayLine>(std::vector<Coordinate>{}, std::vector<double>{}));
    // An empty track makes the view decline every rect. A one-point track is accepted here even
    // though no segment will come of it.
    EXPECT_FALSE(emptyView.canDrawMapRect(MapRect::world(), 1e-5));
    QUILOverlayLineView view(one);
    EXPECT_TRUE(view.canDrawMapRect(MapRect::world(), 1e-5));
    // The view hands back the same shared overlay it was built with.
    EXPECT_EQ(view.line(), one);
}

TEST(FlightPathOverlay, LineIsHalfTheRoadWidthOnScaleOneScreens)
{
    // Zoom scales from far out to close in. The relation to road width must hold at each.
    for (double zs : {1e-6, 1.0 / 1024.0, 0.05}) {
        const double road = platform::roadWidthAtZoomScale(zs);
        EXPECT_DOUBLE_EQ(QUILOverlayLineView::lineWidth(zs, 1.0), road / 2.0);
        EXPECT_DOUBLE_EQ(QUILOverlayLineView::lineWidth(zs, 2.0), road);
        // A screen scale of 3 gives the same width as 2, so only scale 1 halves the line.
        EXPECT_DOUBLE_EQ(QUILOverlayLineView::lineWidth(zs, 3.0), road);
    }
}

// --- segment selection -------------------------------------------------------------------------

// Zoom scale at which 5 view points are half a degree of longitude.
constexpr double kHalfDegreeScale = 5.0 / (0.5 * kDegree);

struct SelectionCase {
    const char *name;
    std::vector<Coordinate> points;
    std::vector<double> heights;
    MapRect rect;
    // Widens the test. A line on the equator is 10 map points above the southOfEquator rect: width
    // 20 reaches it, width 5 does not.
    double lineWidth;
    // Each expected segment is from, to and the altitude that picks its colour.
    std::vector<Segment> expected;
};

// The y of the antimeridian crossing of a segment from (lat1, 179) to (lat2, -179) or back:
// half way in x, so half way between the two map y values.
double midY(double lat1, double lat2)
{
    // Longitude 0 stands in for any longitude since only y is used. A 179 to -179 hop is cut at
    // its middle, so the y there is the mean of the map y values, not of the latitudes.
    return (mp(lat1, 0).y + mp(lat2, 0).y) / 2.0;
}

// At kHalfDegreeScale a point closer than half a degree to the last kept end is merged away. Each
// segment takes the altitude of its far end, and the last segment takes the one before it.
TEST(FlightPathSegments, SelectionColoursAndAntimeridian)
{
    const MapRect world = MapRect::world();
    // A rect around longitudes 9.5 to 12.5 near the equator.
    const MapRect around11{{mp(1, 9.5).x, mp(1, 9.5).y}, {3 * kDegree, mp(-1, 0).y - mp(1, 0).y}};
    // A rect just south of the equator: its top edge 10 map points below latitude 0.
    const MapRect southOfEquator{{0.0, kMapWorldSize / 2.0 + 10.0}, {kMapWorldSize, 1000.0}};

    // Worked merges: 0.2 degrees is under 0.5, so 0 to 10 becomes one segment at 8000, and the
    // last takes 8000 rather than 9000. 0.6 is kept. 10.1 is only 0.1 away but still ends the
    // track. A lone segment carries altitude 0 whatever the heights. Westward from -175 to 179
    // meets the edge after 5 of its 6 degrees, hence the 5/6. In the last case the rect spans
    // longitudes -180 to -170, so only the western piece remains.
    const SelectionCase cases[] = {
        {"twoPointsOneBlueSegment", {{0, 0}, {0, 10}}, {30000, 30000}, world, 0.0,
         {{mp(0, 0), mp(0, 10), 0.0}}},
        {"farEndColoursEachSegmentLastTakesTheOneBefore",
         {{0, 0}, {0, 10}, {0, 20}, {0, 30}},
         {1000, 20000, 35000, 500},
         world,
         0.0,
         {{mp(0, 0), mp(0, 10), 20000}, {mp(0, 10), mp(0, 20), 35000}, {mp(0, 20), mp(0, 30), 35000}}},
        {"closePointMergedIntoNextSegment",
         {{0, 0}, {0, 0.2}, {0, 10}, {0, 20}},
         {0, 500, 8000, 9000},
         world,
         0.0,
         {{mp(0, 0), mp(0, 10), 8000}, {mp(0, 10), mp(0, 20), 8000}}},
        {"pointJustFarEnoughIsKept",
         {{0, 0}, {0, 0.6}, {0, 10}},
         {0, 500, 8000},
         world,
         0.0,
         {{mp(0, 0), mp(0, 0.6), 500}, {mp(0, 0.6), mp(0, 10), 500}}},
        {"closeLastPointStillEndsTheTrack",
         {{0, 0}, {0, 10}, {0, 10.1}},
         {0, 5000, 7000},
         world,
         0.0,
         {{mp(0, 0), mp(0, 10), 5000}, {mp(0, 10), mp(0, 10.1), 5000}}},
        {"onePoint", {{0, 0}}, {5000}, world, 0.0, {}},
        {"fewerAltitudesThanPoints", {{0, 0}, {0, 10}, {0, 20}}, {1, 2}, world, 0.0, {}},
        {"moreAltitudesThanPoints", {{0, 0}, {0, 10}, {0, 20}}, {1, 2, 3, 4}, world, 0.0, {}},
        {"trackOutsideTheRect", {{40, -80}, {41, -70}, {42, -60}}, {1, 2, 3}, around11, 0.0, {}},
        {"onlySegmentsMeetingTheRect",
         {{0, 0}, {0, 5}, {0, 11}, {0, 20}, {0, 30}},
         {100, 200, 300, 400, 500},
         around11,
         0.0,
         {{mp(0, 5), mp(0, 11), 300}, {mp(0, 11), mp(0, 20), 400}}},
        {"lineWidthGrowsTheRect", {{0, 0}, {0, 10}}, {0, 0}, southOfEquator, 20.0, {{mp(0, 0), mp(0, 10), 0.0}}},
        {"lineWidthTooThinToReach", {{0, 0}, {0, 10}}, {0, 0}, southOfEquator, 5.0, {}},
        {"crossingEastwardIsSplitAtTheEdges",
         {{10, 170}, {10, 179}, {12, -179}, {12, -170}},
         {1000, 2000, 3000, 4000},
         world,
         0.0,
         {{mp(10, 170), mp(10, 179), 2000},
          {mp(10, 179), {kMapWorldSize, midY(10, 12)}, 3000},
          {{0.0, midY(10, 12)}, mp(12, -179), 3000},
          {mp(12, -179), mp(12, -170), 3000}}},
        {"crossingWestwardIsSplitAtTheEdges",
         {{-20, -175}, {-30, 179}},
         {0, 0},
         world,
         0.0,
         {{mp(-20, -175), {0.0, mp(-20, 0).y + (mp(-30, 0).y - mp(-20, 0).y) * (5.0 / 6.0)}, 0.0},
          {{kMapWorldSize, mp(-20, 0).y + (mp(-30, 0).y - mp(-20, 0).y) * (5.0 / 6.0)}, mp(-30, 179), 0.0}}},
        {"shortHopAcrossTheAntimeridianIsMerged",
         {{0, 179.9}, {0, -179.9}, {0, -170}, {0, -160}},
         {100, 200, 300, 400},
         world,
         0.0,
         {{mp(0, 179.9), {kMapWorldSize, mp(0, 0).y}, 300},
          {{0.0, mp(0, 0).y}, mp(0, -170), 300},
          {mp(0, -170), mp(0, -160), 300}}},
        {"onlyThePartOfACrossingInTheRect",
         {{10, 179}, {12, -179}},
         {0, 0},
         MapRect{{0.0, 0.0}, {kDegree * 10.0, kMapWorldSize}},
         0.0,
         {{{0.0, midY(10, 12)}, mp(12, -179), 0.0}}},
    };
    // Every case runs the same selection. The SCOPED_TRACE names which case and which segment
    // failed.
    for (const SelectionCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QUILOverlayLine line(c.points, c.heights);
        // Arguments are the overlay, the map rect asked for, the zoom scale and the line width.
        const auto segments = QUILOverlayLineView::segmentsForMapRect(line, c.rect, kHalfDegreeScale, c.lineWidth);
        // ASSERT stops a case whose count differs before the loop indexes past either list.
        ASSERT_EQ(segments.size(), c.expected.size());
        for (std::size_t i = 0; i < segments.size(); ++i) {
            SCOPED_TRACE(i);
            // Crossing points are interpolated, so coordinates get a small tolerance in map
            // points.
            EXPECT_NEAR(segments[i].from.x, c.expected[i].from.x, 1e-3);
            EXPECT_NEAR(segments[i].from.y, c.expected[i].from.y, 1e-3);
            EXPECT_NEAR(segments[i].to.x, c.expected[i].to.x, 1e-3);
            EXPECT_NEAR(segments[i].to.y, c.expected[i].to.y, 1e-3);
            // Altitudes are compared exactly since they are taken from the heights, not computed.
            EXPECT_EQ(segments[i].altitude, c.expected[i].altitude);
        }
    }
}

TEST(FlightPathSegments, FewerSegmentsAsTheMapZoomsOut)
{
    // A track of a point every 0.05 degrees: every point is a segment end close in, and the
    // ends thin out as the 5-point threshold grows in map points.
    std::vector<Coordinate> points;
    std::vector<double> heights;
    // 201 points 0.05 degrees apart give 200 gaps spanning 10 degrees, all at one altitude.
    for (int i = 0; i <= 200; ++i) {
        points.push_back({45.0, i * 0.05});
        heights.push_back(30000);
    }
    const QUILOverlayLine line(points, heights);
    // A threshold of 0.01 degrees is under every gap, so no point merges and all 200 segments
    // stay.
    const auto near = QUILOverlayLineView::segmentsForMapRect(line, MapRect::world(), 5.0 / (0.01 * kDegree), 0.0);
    // At 0.47 degrees, 0.45 merges and 0.5 is kept, so every tenth point survives: 200 / 10 = 20.
    // The value avoids a distance exactly at the threshold.
    const auto mid = QUILOverlayLineView::segmentsForMapRect(line, MapRect::world(), 5.0 / (0.47 * kDegree), 0.0);
    // At 6 degrees the first kept point is at 6.05. The next would need 12.1, past the end at 10,
    // so the last point closes a second segment.
    const auto far = QUILOverlayLineView::segmentsForMapRect(line, MapRect::world(), 5.0 / (6.0 * kDegree), 0.0);
    EXPECT_EQ(near.size(), 200u);
    EXPECT_EQ(mid.size(), 20u);
    EXPECT_EQ(far.size(), 2u);
    // Merged or not, the drawn line still runs from the first point to the last.
    for (const auto *segments : {&near, &mid, &far}) {
        // The first segment must start on the first point and the last end on the last, with each
        // start on the previous end.
        EXPECT_EQ(segments->front().from, line.points().front());
        EXPECT_EQ(segments->back().to, line.points().back());
        for (std::size_t i = 1; i < segments->size(); ++i)
            EXPECT_EQ((*segments)[i].from, (*segments)[i - 1].to);
    }
}

// --- drawing -----------------------------------------------------------------------------------

// Draws the view as the platform map view does for one copy of the world: one unit is one map
// point from the overlay's origin, scaled by the zoom scale.
QImage drawLine(QUILOverlayLineView &view, const platform::MapViewport &vp)
{
    // The image is sized from the viewport, one pixel per view point.
    QImage image(vp.size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // A white background lets the helpers treat any non-white pixel as line.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The map origin is moved to its view position and then scaled by the zoom scale, so the view
    // draws in map points.
    painter.translate(vp.pointForMapPoint({0.0, 0.0}));
    painter.scale(vp.zoomScale(), vp.zoomScale());
    // Limits the rect to the single world copy that the translation places on screen.
    const MapRect rect = vp.visibleMapRectUnwrapped().intersection(MapRect::world());
    // The view is asked first, as the map view does, so a view that declines paints nothing.
    if (view.canDrawMapRect(rect, vp.zoomScale()))
        view.drawMapRect(rect, vp.zoomScale(), painter);
    painter.end();
    return image;
}

// Compares channels within a tolerance and ignores alpha, so antialiased edges still match.
bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

::testing::AssertionResult pixelIs(const QImage &image, QPointF at, QColor expected)
{
    // Fractional positions are truncated to the pixel they fall in.
    const QColor got = image.pixelColor(int(at.x()), int(at.y()));
    if (near(got, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel at " << at.x() << "," << at.y() << " is " << got.red() << ","
                                         << got.green() << "," << got.blue() << ", expected " << expected.red() << ","
                                         << expected.green() << "," << expected.blue();
}

// True if any non-white pixel lies in the square of the given radius. Parts of the square outside
// the image are skipped.
bool coloured(const QImage &image, int x, int y, int radius = 2)
{
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < image.width() && py < image.height()
                && image.pixelColor(px, py) != QColor(Qt::white))
                return true;
        }
    }
    return false;
}

class FlightPathDrawing : public ::testing::Test
{
protected:
    // Every drawing test starts on a scale 2 screen, which gives the full road width.
    void SetUp() override { platform::DeviceInfo::setScreenScale(2.0); }
    // Resets the device state so a scale set here does not leak into other tests.
    void TearDown() override { platform::DeviceInfo::reset(); }
};

TEST_F(FlightPathDrawing, SegmentsTakeTheirAltitudeColours)
{
    // Zoom 14 on the equator: the line is 4.8 points wide, the track about 2,200 points long.
    platform::MapViewport vp;
    // Centred on the middle of a track running from 0 to 0.02 degrees.
    vp.center = mp(0.0, 0.01);
    vp.zoom = 14.0;
    vp.size = QSizeF(400, 200);
    // The far-end rule gives 12,500, 35,000 and 2,500, and the last segment repeats 2,500. The
    // first altitude, 500, colours nothing.
    auto line = QUILOverlayLine::create({{0, 0.0}, {0, 0.005}, {0, 0.010}, {0, 0.015}, {0, 0.020}},
                                        {500, 12500, 35000, 2500, 45000});
    QUILOverlayLineView view(line);
    const QImage image = drawLine(view, vp);
    // Kept as an artifact so the drawing can be looked at.
    image.save(QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("flight_path_segments.png")));

    // The middle of a segment in view points, half a point up, before pixelIs truncates it to a
    // pixel.
    auto mid = [&](double lonA, double lonB) {
        const QPointF p = vp.pointForMapPoint(mp(0, (lonA + lonB) / 2.0));
        return QPointF(p.x(), p.y() - 0.5);
    };
    EXPECT_TRUE(pixelIs(image, mid(0.0, 0.005), QColor(137, 0, 117)));   // 12,500 ft
    EXPECT_TRUE(pixelIs(image, mid(0.005, 0.010), QColor(220, 0, 34)));  // 35,000 ft
    EXPECT_TRUE(pixelIs(image, mid(0.010, 0.015), QColor(68, 0, 186)));  // 2,500 ft
    EXPECT_TRUE(pixelIs(image, mid(0.015, 0.020), QColor(68, 0, 186)));  // the last point but one
    // Round caps: the line stops about half its width past its ends.
    const QPointF start = vp.pointForMapPoint(mp(0, 0.0));
    // 8 points west of the start is beyond half the 4.8-point width plus the round cap.
    EXPECT_TRUE(pixelIs(image, QPointF(start.x() - 8.0, start.y() - 0.5), Qt::white));
    // 12 points above the line is well outside a 4.8-point stroke.
    EXPECT_TRUE(pixelIs(image, QPointF(start.x() + 20.0, start.y() - 12.0), Qt::white));

    // On a screen of scale 1 the line is half as wide.
    platform::DeviceInfo::setScreenScale(1.0);
    // Same view, redrawn after the scale changed, so the width comes from the screen scale at draw
    // time.
    const QImage thin = drawLine(view, vp);
    const QPointF p = mid(0.005, 0.010);
    // Counts non-white rows in the column through the middle of the second segment.
    auto rowsCovered = [&](const QImage &img) {
        int rows = 0;
        for (int y = 0; y < img.height(); ++y)
            rows += img.pixelColor(int(p.x()), y) != QColor(Qt::white) ? 1 : 0;
        return rows;
    };
    EXPECT_LT(rowsCovered(thin), rowsCovered(image));
    // The thin line must still cover some rows, not vanish.
    EXPECT_GE(rowsCovered(thin), 2);

    // Altitudes that do not match the points: nothing at all.
    QUILOverlayLineView uneven(std::make_shared<QUILOverlayLine>(
        std::vector<Coordinate>{{0, 0.0}, {0, 0.005}, {0, 0.010}}, std::vector<double>{500, 12500}));
    // Three points with two altitudes. The view must draw none of them.
    const QImage blank = drawLine(uneven, vp);
    // Checks every third pixel, enough to catch any stroke.
    for (int y = 0; y < blank.height(); y += 3)
        for (int x = 0; x < blank.width(); x += 3)
            ASSERT_EQ(blank.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

TEST_F(FlightPathDrawing, TrackAcrossTheAntimeridianIsNotDrawnAcrossTheWorld)
{
    // The whole world at zoom 2 (1024 points wide).
    platform::MapViewport vp;
    // Centred on the middle of the world.
    vp.center = {kMapWorldSize / 2.0, kMapWorldSize / 2.0};
    vp.zoom = 2.0;
    // At zoom 2 the world is 1024 points wide, so one copy fills the width exactly.
    vp.size = QSizeF(1024, 600);
    // Crosses from 179 to -179 between the second and third points.
    QUILOverlayLineView view(QUILOverlayLine::create({{20, 160}, {20, 179}, {22, -179}, {22, -160}},
                                                     {30000, 30000, 30000, 30000}));
    const QImage image = drawLine(view, vp);
    image.save(QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("flight_path_antimeridian_world.png")));

    // Latitude 21 is about where the crossing meets the world's edges.
    const double y = vp.pointForMapPoint(mp(21, 0)).y();
    // Both ends of the track are drawn, up to the world's edges...
    EXPECT_TRUE(coloured(image, int(vp.pointForMapPoint(mp(20, 170)).x()), int(vp.pointForMapPoint(mp(20, 170)).y())));
    EXPECT_TRUE(coloured(image, int(vp.pointForMapPoint(mp(22, -170)).x()), int(vp.pointForMapPoint(mp(22, -170)).y())));
    EXPECT_TRUE(coloured(image, 1022, int(y)));
    // Points 1 and 1022 lie just inside the left and right edges where the split pieces end. A
    // stroke from 179 to -179 drawn straight would cover the columns checked next.
    EXPECT_TRUE(coloured(image, 1, int(y)));
    // ...and nothing runs through the rest of the world at that latitude.
    for (int x = 80; x < 940; x += 10)
        ASSERT_FALSE(coloured(image, x, int(y), 3)) << "line drawn across the world at x " << x;
}

// Shows a QUILOverlayLineView for every QUILOverlayLine, as the platform-map screen does.
class LineDelegate : public platform::MapViewDelegate
{
public:
    // Gives a line view to QUILOverlayLine overlays and nullptr to any other overlay.
    std::shared_ptr<platform::MapOverlayView> viewForOverlay(platform::MapView &,
                                                             const std::shared_ptr<platform::MapOverlay> &overlay) override
    {
        if (auto line = std::dynamic_pointer_cast<QUILOverlayLine>(overlay))
            return std::make_shared<QUILOverlayLineView>(line);
        return nullptr;
    }
};

// A flight that climbs out, cruises and descends along a great-circle-ish arc.
void flight(Coordinate from, Coordinate to, int samples, double cruise, std::vector<Coordinate> &points,
            std::vector<double> &heights)
{
    // samples + 1 points, from t = 0 at the origin to t = 1 at the destination.
    for (int i = 0; i <= samples; ++i) {
        const double t = double(i) / samples;
        double lon = from.longitude + (to.longitude - from.longitude) * t;
        // A destination given past 180 wraps back into range, so such a flight crosses the
        // antimeridian.
        lon = platform::wrapLongitude(lon);
        // The sine bump adds up to 6 degrees of latitude at mid flight and nothing at either end.
        const double lat = from.latitude + (to.latitude - from.latitude) * t + 6.0 * std::sin(M_PI * t);
        points.push_back({lat, lon});
        // Full cruise from 15% of the way until the last 20%. At t = 0.5 it is min(1, 3.33, 2.5) =
        // 1, so the altitude is cruise.
        const double climb = std::min({1.0, t / 0.15, (1.0 - t) / 0.2});
        heights.push_back(std::max(0.0, cruise * climb));
    }
}

TEST_F(FlightPathDrawing, MapViewShowsTheColouredTrack)
{
    LineDelegate delegate;
    platform::MapView map;
    map.setDelegate(&delegate);
    map.resize(900, 600);

    std::vector<Coordinate> points;
    std::vector<double> heights;
    // 161 points. The heights ramp from 0 up to 39,000 and back down.
    flight({51.47, -0.45}, {40.64, -73.78}, 160, 39000, points, heights); // climbs through every band
    auto line = QUILOverlayLine::create(points, heights);
    map.addOverlay(line);
    map.setRegion({{48.0, -37.0}, {30.0, 90.0}}, false);
    // The delegate must have given the map a view for the line.
    ASSERT_NE(map.viewForOverlay(line.get()), nullptr);
    // Rendered at scale 2, so image pixels are view points times 2, as the pixel lookups below
    // use.
    const QImage atlantic = map.renderImage(2.0);
    ASSERT_FALSE(atlantic.isNull());
    EXPECT_TRUE(atlantic.save(QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("flight_path_track.png"))));
    // The middle of the flight is drawn in the cruise colour.
    const QPointF cruisePoint = map.convertCoordinateToPoint(points[80]);
    bool found = false;
    for (int dy = -3; dy <= 3 && !found; ++dy)
        for (int dx = -3; dx <= 3 && !found; ++dx)
            found = near(atlantic.pixelColor(int(cruisePoint.x() * 2.0) + dx, int(cruisePoint.y() * 2.0) + dy),
                         QColor(234, 0, 20), 6);
    EXPECT_TRUE(found) << "no cruise-coloured pixel near the middle of the flight";
    map.removeOverlay(line);

    // A Pacific crossing seen around the antimeridian: one short line, no stroke across the map.
    points.clear();
    heights.clear();
    // 360 is added to the destination's longitude so the track goes east across the antimeridian
    // rather than back west.
    flight({35.55, 139.78}, {37.62, -122.38 + 360.0}, 160, 37000, points, heights);
    auto pacific = QUILOverlayLine::create(points, heights);
    map.addOverlay(pacific);
    // Centred on longitude 180, so both sides of the antimeridian are on screen.
    map.setRegion({{40.0, 180.0}, {40.0, 120.0}}, false);
    const QImage image = map.renderImage(2.0);
    EXPECT_TRUE(image.save(
        QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("flight_path_antimeridian_map.png"))));
    // Only the latitude of points[80] is used, which is near but not at the crossing, so the
    // search runs 24 pixels up and down.
    const QPointF dateLine = map.convertCoordinateToPoint({points[80].latitude, 180.0});
    found = false;
    for (int dy = -24; dy <= 24 && !found; ++dy)
        for (int dx = -3; dx <= 3 && !found; ++dx)
            found = near(image.pixelColor(int(dateLine.x() * 2.0) + dx, int(dateLine.y() * 2.0) + dy),
                         QColor(227, 0, 27), 6);
    EXPECT_TRUE(found) << "the track is not drawn where it crosses the antimeridian";
    // Detaches the delegate so the map no longer refers to it.
    map.setDelegate(nullptr);
}

} // namespace
