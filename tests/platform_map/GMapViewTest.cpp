/*
 * Drives GMapView the way an app would and checks the results through view getters and a recording
 * delegate. The tests set and animate the camera, send mouse events to the canvas, and add markers
 * and polylines. GRecorder counts camera reports and stores each tapped marker, info window and
 * map coordinate, while its handleMarkerTaps flag decides whether a marker tap is consumed. The
 * fixture sizes the view to 390 by 844 and sets a London camera at zoom 6. It then attaches the
 * recorder and zeroes its counter, and TearDown detaches it so the view keeps no pointer to it. A
 * parametrised table checks projection round trips, and a final test writes one image per map
 * type.
 */
#include "platform/geo/GMarker.h"
#include "platform/map/GMapView.h"
#include "platform/map/GMapViewDelegate.h"
#include "platform/map/GPolyline.h"
#include "platform/map/MapCanvas.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct GRecorder : GMapViewDelegate {
    int cameraChanges = 0;
    GCameraPosition lastCamera;
    bool handleMarkerTaps = false;
    std::vector<std::shared_ptr<GMarker>> tappedMarkers;
    std::vector<std::shared_ptr<GMarker>> tappedInfoWindows;
    std::vector<Coordinate> mapTaps;

    void didChangeCameraPosition(GMapView &, const GCameraPosition &camera) override
    {
        ++cameraChanges;
        lastCamera = camera;
    }
    bool didTapMarker(GMapView &, const std::shared_ptr<GMarker> &marker) override
    {
        tappedMarkers.push_back(marker);
        // Returning true marks the tap as handled, so the view selects nothing. Returning false
        // lets the view select the marker and show its info window.
        return handleMarkerTaps;
    }
    void didTapInfoWindowOfMarker(GMapView &, const std::shared_ptr<GMarker> &marker) override
    {
        tappedInfoWindows.push_back(marker);
    }
    void didTapAtCoordinate(GMapView &, Coordinate c) override { mapTaps.push_back(c); }
};

// Allocates twice the requested pixels with a device pixel ratio of 2, so the logical size is w by
// h. A 60-pixel bitmap therefore gives a 30 by 30 marker frame.
QImage icon(int w, int h, QColor colour)
{
    QImage img(w * 2, h * 2, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2.0);
    img.fill(colour);
    return img;
}

std::shared_ptr<GMarker> marker(double lat, double lon, const QString &title = QStringLiteral("KVR1"))
{
    auto m = std::make_shared<GMarker>();
    m->setPosition({lat, lon});
    m->setTitle(title);
    m->setSnippet(QStringLiteral("B738"));
    m->setIcon(icon(30, 30, QColor(255, 200, 0)));
    // A ground anchor of (0.5, 0.5) centres the icon on its coordinate. The info window anchor
    // sits a quarter of the icon height below its top.
    m->setGroundAnchor({0.5, 0.5});
    m->setInfoWindowAnchor({0.5, 0.25});
    return m;
}

class GMapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        map.resize(390, 844);
        map.setCamera(GCameraPosition::camera(51.5, -0.127, 6.0f));
        map.setDelegate(&recorder);
        // Zeroing after the delegate is attached leaves each test counting only its own camera
        // changes.
        recorder.cameraChanges = 0;
    }
    void TearDown() override { map.setDelegate(nullptr); }

    GRecorder recorder;
    // Built without a parent and with an initial camera; SetUp applies the same camera again after
    // resizing.
    GMapView map{nullptr, GCameraPosition::camera(51.5, -0.127, 6.0f)};
};

TEST_F(GMapViewTest, cameraIsSetAtOnce)
{
    map.setCamera(GCameraPosition::camera(40.0, -3.5, 8.0f));
    const GCameraPosition c = map.camera();
    EXPECT_NEAR(c.target.latitude, 40.0, 1e-6);
    EXPECT_NEAR(c.target.longitude, -3.5, 1e-6);
    EXPECT_FLOAT_EQ(c.zoom, 8.0f);
    // A direct set reports exactly once.
    EXPECT_EQ(recorder.cameraChanges, 1);
    // World = 256 * 2^zoom points.
    const GProjection proj = map.projection();
    // One degree of longitude at zoom 8 spans worldPoints, and 360 times that is the full world
    // width: 256 * 2^8 = 65536 points.
    const double worldPoints = proj.pointForCoordinate({40.0, -3.5 + 1.0}).x() - proj.pointForCoordinate({40.0, -3.5}).x();
    EXPECT_NEAR(worldPoints * 360.0, 256.0 * 256.0, 1e-6);
}

TEST_F(GMapViewTest, cameraIsKeptWhileTheViewHasNoSize)
{
    // A view that was never resized keeps its construction camera, and growing it to 390 by 844
    // changes neither the target nor the zoom.
    GMapView zero(nullptr, GCameraPosition::camera(51.5, -0.127, 6.0f));
    EXPECT_NEAR(zero.camera().target.latitude, 51.5, 1e-6);
    EXPECT_FLOAT_EQ(zero.camera().zoom, 6.0f);
    zero.resize(390, 844);
    EXPECT_NEAR(zero.camera().target.latitude, 51.5, 1e-6);
    EXPECT_FLOAT_EQ(zero.camera().zoom, 6.0f);
}

TEST_F(GMapViewTest, animatedCameraMovesReportRepeatedly)
{
    // animateToLocation changes only the target and keeps zoom 6. qWaitFor runs the event loop for
    // up to 3000 ms, and more than two reports show the camera was reported during the animation,
    // not only at its end.
    map.animateToLocation({48.0, 2.0});
    EXPECT_TRUE(map.isCameraAnimating());
    (void)QTest::qWaitFor([&] { return !map.isCameraAnimating(); }, 3000);
    EXPECT_GT(recorder.cameraChanges, 2);
    EXPECT_NEAR(map.camera().target.latitude, 48.0, 1e-6);
    EXPECT_FLOAT_EQ(map.camera().zoom, 6.0f);
    map.animateToZoom(9.5f);
    // finishAnimation jumps straight to the end state, and by then the delegate's last reported
    // camera already holds the final target.
    map.canvas()->finishAnimation();
    EXPECT_FLOAT_EQ(map.camera().zoom, 9.5f);
    EXPECT_NEAR(recorder.lastCamera.target.latitude, 48.0, 1e-6);
    map.animateToCameraPosition(GCameraPosition::camera(10.0, 10.0, 3.0f));
    map.canvas()->finishAnimation();
    EXPECT_NEAR(map.camera().target.longitude, 10.0, 1e-6);
}

TEST_F(GMapViewTest, dragMovesTheCameraAndReportsDuringTheGesture)
{
    // Each event carries a global position derived from the canvas and is delivered synchronously,
    // so its effect is visible as soon as send returns.
    auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButton b, Qt::MouseButtons bs) {
        QMouseEvent e(type, pos, map.canvas()->mapToGlobal(pos), b, bs, Qt::NoModifier);
        QApplication::sendEvent(map.canvas(), &e);
    };
    const double before = map.camera().target.longitude;
    send(QEvent::MouseButtonPress, {200, 400}, Qt::LeftButton, Qt::LeftButton);
    // Five 20-point steps drag the map 100 points left, and at least four camera reports must
    // arrive before release. Dragging the content left moves the camera east, so longitude
    // increases.
    for (int i = 1; i <= 5; ++i)
        send(QEvent::MouseMove, {200.0 - 20 * i, 400}, Qt::NoButton, Qt::LeftButton);
    EXPECT_GE(recorder.cameraChanges, 4);
    QTest::qWait(200);
    send(QEvent::MouseButtonRelease, {100, 400}, Qt::LeftButton, Qt::NoButton);
    EXPECT_GT(map.camera().target.longitude, before);
    // With scrolling switched off a drag does nothing.
    map.setScrollGestures(false);
    const GCameraPosition fixed = map.camera();
    send(QEvent::MouseButtonPress, {200, 400}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {100, 400}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {100, 400}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(map.camera(), fixed);
}

// One named screen point; the lambda in the instantiation below turns the name into the test
// suffix.
struct ProjectionRow {
    std::string name;
    QPointF point;
};

class GProjectionTable : public ::testing::TestWithParam<ProjectionRow> {};

TEST_P(GProjectionTable, pointsRoundTripInsideAndOutsideTheView)
{
    GMapView map(nullptr, GCameraPosition::camera(51.5, -0.127, 6.0f));
    map.resize(390, 844);
    const GProjection proj = map.projection();
    // Converting point to coordinate and back must return the point within 1e-6, including points
    // far outside the 390 by 844 view.
    const QPointF back = proj.pointForCoordinate(proj.coordinateForPoint(GetParam().point));
    EXPECT_NEAR(back.x(), GetParam().point.x(), 1e-6);
    EXPECT_NEAR(back.y(), GetParam().point.y(), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(GMapView, GProjectionTable,
                         ::testing::Values(ProjectionRow{"topLeft", {0, 0}}, ProjectionRow{"bottomRight", {390, 844}},
                                           ProjectionRow{"centre", {195, 422}},
                                           ProjectionRow{"outsideAboveLeft", {-300, -200}},
                                           ProjectionRow{"outsideBelowRight", {900, 1500}}),
                         [](const auto &info) { return info.param.name; });

TEST_F(GMapViewTest, projectionCorners)
{
    const GProjection proj = map.projection();
    const Coordinate tl = proj.coordinateForPoint({0, 0});
    const Coordinate br = proj.coordinateForPoint({390, 844});
    // Screen y grows downward and x eastward, so the top-left corner lies north-west of the centre
    // and the bottom-right corner south-east.
    EXPECT_GT(tl.latitude, 51.5);
    EXPECT_LT(br.latitude, 51.5);
    EXPECT_LT(tl.longitude, -0.127);
    EXPECT_GT(br.longitude, -0.127);
    EXPECT_TRUE(proj.containsCoordinate({51.5, -0.127}));
    EXPECT_FALSE(proj.containsCoordinate({10.0, -0.127}));
    const GVisibleRegion r = proj.visibleRegion();
    // The visible region's farLeft and nearRight corners match the top-left and bottom-right
    // screen corners.
    EXPECT_NEAR(r.farLeft.latitude, tl.latitude, 1e-9);
    EXPECT_NEAR(r.nearRight.longitude, br.longitude, 1e-9);
}

TEST_F(GMapViewTest, markersAreAddedOnceAndAnchored)
{
    auto m = marker(51.5, -0.127);
    map.addMarker(m);
    // Adding the same marker again leaves a single entry, and the marker's map() points back to
    // the view.
    map.addMarker(m);
    ASSERT_EQ(map.markers().size(), 1u);
    EXPECT_EQ(m->map(), &map);
    const QRectF f = map.markerFrame(*m);
    // With the camera on the marker and a centred anchor, the 30 by 30 frame centres on the view
    // centre (195, 422). An anchor y of 1.0 instead puts the frame bottom there.
    EXPECT_NEAR(f.center().x(), 195.0, 1e-6);
    EXPECT_NEAR(f.center().y(), 422.0, 1e-6);
    EXPECT_EQ(f.size(), QSizeF(30, 30));
    m->setGroundAnchor({0.5, 1.0});
    EXPECT_NEAR(map.markerFrame(*m).bottom(), 422.0, 1e-6);
    std::weak_ptr<GMarker> weak = m;
    m.reset();
    EXPECT_FALSE(weak.expired()); // the view owns it
    // Removal drops the view's reference, which is the last one left, so the weak pointer expires.
    map.removeMarker(weak.lock());
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(map.markers().empty());
}

TEST_F(GMapViewTest, tappedMarkerIsSelectedUnlessTheDelegateHandlesIt)
{
    auto m = marker(51.5, -0.127);
    map.addMarker(m);
    const QPointF at = map.markerFrame(*m).center();
    // With handleMarkerTaps true the delegate consumes the click and nothing is selected. tapAt
    // then takes the same path without a mouse event, and with the flag false it selects m and
    // opens its info window.
    recorder.handleMarkerTaps = true;
    QTest::mouseClick(map.canvas(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    EXPECT_EQ(recorder.tappedMarkers, (std::vector<std::shared_ptr<GMarker>>{m}));
    EXPECT_EQ(map.selectedMarker(), nullptr);
    recorder.handleMarkerTaps = false;
    map.tapAt(at);
    EXPECT_EQ(map.selectedMarker(), m);
    ASSERT_TRUE(map.isInfoWindowShown());
    const QRectF info = map.infoWindowRect();
    // The info window must end no lower than the info window anchor, which is 0.25 of the 30-point
    // height below the frame top.
    EXPECT_LT(info.bottom(), map.markerFrame(*m).top() + 0.25 * 30 + 1e-6);
    map.tapAt(info.center());
    EXPECT_EQ(recorder.tappedInfoWindows, (std::vector<std::shared_ptr<GMarker>>{m}));
    // A tap on the map closes the info window and reports the coordinate.
    map.canvas()->finishAnimation();
    // Point (20, 820) lies near the bottom-left corner, clear of the marker and its window. The
    // reported coordinate must equal the projection of that point.
    map.tapAt({20, 820});
    EXPECT_EQ(map.selectedMarker(), nullptr);
    ASSERT_EQ(recorder.mapTaps.size(), 1u);
    const Coordinate expected = map.projection().coordinateForPoint({20, 820});
    EXPECT_NEAR(recorder.mapTaps[0].latitude, expected.latitude, 1e-9);
}

TEST_F(GMapViewTest, removingTheSelectedMarkerClearsTheSelection)
{
    auto m = marker(51.5, -0.127);
    map.addMarker(m);
    map.setSelectedMarker(m);
    map.removeMarker(m);
    EXPECT_EQ(map.selectedMarker(), nullptr);
    EXPECT_EQ(m->map(), nullptr);
    // Selecting a marker that is not on this map does nothing.
    map.setSelectedMarker(m);
    EXPECT_EQ(map.selectedMarker(), nullptr);
}

TEST_F(GMapViewTest, clearRemovesEveryMarkerAndLine)
{
    auto a = marker(51, 0), b = marker(52, 1);
    map.addMarker(a);
    map.addMarker(b);
    auto line = std::make_shared<GPolyline>(std::vector<Coordinate>{{51, 0}, {52, 1}});
    map.addPolyline(line);
    map.clear();
    EXPECT_TRUE(map.markers().empty());
    EXPECT_TRUE(map.polylines().empty());
    EXPECT_EQ(a->map(), nullptr);
    EXPECT_EQ(line->map(), nullptr);
}

TEST(GPolyline, geodesicFollowsTheGreatCircle)
{
    // London to New York with two points; without geodesic, only the two endpoints are drawn.
    GPolyline line({{51.47, -0.45}, {40.64, -73.78}});
    EXPECT_EQ(line.drawnMapPoints().size(), 2u);
    line.setGeodesic(true);
    const auto pts = line.drawnMapPoints();
    EXPECT_GT(pts.size(), 40u);
    // The great circle from London to New York bends north of both ends.
    double northMost = 1e18;
    for (const auto &p : pts)
        northMost = std::min(northMost, p.y);
    EXPECT_LT(northMost, mapPointForCoordinate({51.47, -0.45}).y);
}

TEST(GPolyline, staysShortAcrossTheAntimeridian)
{
    GPolyline line({{-17.0, 178.0}, {-17.0, -178.0}});
    const auto pts = line.drawnMapPoints();
    ASSERT_EQ(pts.size(), 2u);
    // From 178 to -178 the short way is 4 degrees east across the antimeridian, so the second x
    // sits 4/360 of kMapWorldSize past the first instead of 356 degrees back.
    EXPECT_NEAR(pts[1].x - pts[0].x, 4.0 / 360.0 * kMapWorldSize, 1.0);
}

TEST_F(GMapViewTest, mapTypesMyLocationGesturesAndLicence)
{
    map.setMapType(GMapType::Terrain);
    EXPECT_EQ(map.canvas()->renderer().style(), BaseMapStyle::Terrain);
    map.setMapType(GMapType::Hybrid);
    EXPECT_EQ(map.canvas()->renderer().style(), BaseMapStyle::Hybrid);
    // The numeric values 1 to 4 are fixed here; the image test below names its files by them.
    EXPECT_EQ(int(GMapType::Normal), 1);
    EXPECT_EQ(int(GMapType::Satellite), 2);
    EXPECT_EQ(int(GMapType::Terrain), 3);
    EXPECT_EQ(int(GMapType::Hybrid), 4);
    map.setMyLocationEnabled(true);
    // Enabling my-location without a fix reports no location until updateMyLocation supplies one.
    EXPECT_FALSE(map.myLocation().has_value());
    map.updateMyLocation({51.5, -0.1});
    EXPECT_TRUE(map.myLocation().has_value());
    map.setRotateGestures(false);
    map.setTiltGestures(false);
    EXPECT_FALSE(map.rotateGestures());
    map.setZoomGestures(false);
    const float zoom = map.camera().zoom;
    // With zoom gestures off, a double click at the view centre leaves the zoom unchanged.
    QTest::mouseDClick(map.canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(195, 422));
    EXPECT_FLOAT_EQ(map.camera().zoom, zoom);
    EXPECT_TRUE(GMapView::openSourceLicenseInfo().contains(QLatin1String("Natural Earth")));
    EXPECT_TRUE(GMapView::openSourceLicenseInfo().contains(QLatin1Char('\n')));
    EXPECT_FALSE(GMapView::productName().isEmpty());
}

TEST(GMapViewImages, savesTerrainAndMarkersWithAnInfoWindow)
{
    // For each of the four map types, the map is cleared and gets 20 markers stepping 0.5 degrees
    // north and 0.7 degrees east, plus a three-point geodesic line. The eighth marker is selected
    // so its info window is drawn.
    GMapView map(nullptr, GCameraPosition::camera(51.0, 5.0, 5.0f));
    map.resize(390, 844);
    for (GMapType type : {GMapType::Normal, GMapType::Satellite, GMapType::Hybrid, GMapType::Terrain}) {
        map.setMapType(type);
        map.clear();
        for (int i = 0; i < 20; ++i)
            map.addMarker(marker(46.0 + i * 0.5, -2.0 + i * 0.7, QStringLiteral("KVR%1").arg(i)));
        auto line = std::make_shared<GPolyline>(std::vector<Coordinate>{{51.47, -0.45}, {48.0, 11.0}, {41.8, 12.25}});
        line->setGeodesic(true);
        line->setStrokeWidth(3.0);
        line->setStrokeColor(QColor(0, 0, 255));
        map.addPolyline(line);
        map.setSelectedMarker(map.markers()[7]);
        // A scale of 2.0 renders the 390 by 844 view at 780 by 1688 pixels.
        const QImage image = map.renderImage(2.0);
        EXPECT_EQ(image.size(), QSize(780, 1688));
        EXPECT_TRUE(image.save(QDir(korvane::test::artifactsDir()).filePath(
            QStringLiteral("gmapview_type%1.png").arg(int(type)))));
    }
}

} // namespace
