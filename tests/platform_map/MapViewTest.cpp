/*
 * Exercises MapView as a whole: region setting and its change callbacks, annotations and their
 * reusable views, selection and callouts, and overlays and their draw order. It also covers user
 * location tracking, mouse and wheel input, animated moves, marker redraws spread over frames, map
 * types and saved images. Recorder is the delegate for most tests: it logs each callback as a
 * string in calls, makes BoxView views reused through the Box identifier, and builds overlay
 * views. MapViewTest sizes the map to 390 × 844, attaches the recorder, sets a starting region and
 * clears the log before each test, and detaches the delegate afterwards. Input events go to
 * map.canvas(), which also runs the animations.
 */
#include "platform/geo/MapAnnotation.h"
#include "platform/geo/UserLocationAnnotation.h"
#include "platform/map/MapAnnotationView.h"
#include "platform/map/MapCanvas.h"
#include "platform/map/MapLabelPlacement.h"
#include "platform/geo/MapOverlay.h"
#include "platform/map/MapOverlayView.h"
#include "platform/geo/MapPolygon.h"
#include "platform/map/MapPolygonView.h"
#include "platform/map/MapView.h"
#include "platform/map/MapViewDelegate.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <thread>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class Pin : public MapAnnotation {
public:
    // Pin's coordinate can be changed through setCoordinate, so tests can move it and then tell
    // the map.
    Pin(Coordinate c, QString title = {}, QString subtitle = {})
        : m_c(c), m_title(std::move(title)), m_subtitle(std::move(subtitle))
    {
    }
    Coordinate coordinate() const override { return m_c; }
    QString title() const override { return m_title; }
    QString subtitle() const override { return m_subtitle; }
    void setCoordinate(Coordinate c) { m_c = c; }

private:
    Coordinate m_c;
    QString m_title, m_subtitle;
};

std::shared_ptr<Pin> pin(double lat, double lon, const QString &title = QStringLiteral("Pin"),
                         const QString &subtitle = QString())
{
    return std::make_shared<Pin>(Coordinate{lat, lon}, title, subtitle);
}

// A square marker with a label box below it, like an aircraft marker.
class BoxView : public MapAnnotationView {
public:
    using MapAnnotationView::MapAnnotationView;
    int reuses = 0;
    std::chrono::microseconds drawTime{0}; // how long draw() takes (busy, like a heavy marker)
    void prepareForReuse() override
    {
        // Counts reuses, so tests can see that a dequeued view was prepared once before serving a
        // new annotation.
        ++reuses;
        MapAnnotationView::prepareForReuse();
    }

protected:
    void draw(QPainter &p) override
    {
        // Busy-waits for drawTime. The timer starts on the first pass, then the loop spins until
        // the elapsed nanoseconds reach drawTime's microseconds times 1000; a zero drawTime ends
        // after one pass.
        for (QElapsedTimer spent; !spent.isValid() || spent.nsecsElapsed() < drawTime.count() * 1000;) {
            if (!spent.isValid())
                spent.start();
        }
        // The yellow square runs from x 15 to 35, centred in the 50-point view whose centre x is
        // 25; tests sample its colour at (25, 10).
        p.setBrush(QColor(255, 200, 0));
        p.drawRect(QRectF(15, 0, 20, 20));
        p.setBrush(Qt::red);
        p.drawRoundedRect(QRectF(5, 22, 40, 10), 5, 5);
    }
};

class LoggingOverlayView : public MapOverlayView {
public:
    LoggingOverlayView(std::shared_ptr<MapOverlay> o, std::vector<int> *log, int id)
        : MapOverlayView(std::move(o)), m_log(log), m_id(id)
    {
    }
    // Logs its id on each draw, so tests see the order in which overlays were drawn.
    void drawMapRect(const MapRect &, double, QPainter &) override { m_log->push_back(m_id); }

private:
    std::vector<int> *m_log;
    int m_id;
};

struct Recorder : MapViewDelegate {
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<MapAnnotationView>> lastAdded;
    std::vector<int> overlayDraws;
    bool makeBoxViews = true;
    int made = 0;
    int accessoryTaps = 0;
    std::shared_ptr<MapAnnotationView> lastSelected, lastDeselected;
    UserTrackingMode lastMode = UserTrackingMode::None;

    std::shared_ptr<MapAnnotationView> viewForAnnotation(MapView &map, const std::shared_ptr<MapAnnotation> &a) override
    {
        // Returning nullptr for the user location, or whenever makeBoxViews is off, leaves the map
        // to make its default view.
        if (!makeBoxViews || std::dynamic_pointer_cast<UserLocationAnnotation>(a))
            return nullptr;
        // A dequeued view still carries its previous annotation, so setAnnotation runs either way;
        // made counts only views built new.
        auto view = map.dequeueReusableAnnotationView(QStringLiteral("Box"));
        if (!view) {
            view = std::make_shared<BoxView>(a, QStringLiteral("Box"));
            ++made;
        }
        view->setAnnotation(a);
        view->setSize(QSizeF(50, 32));
        view->setCanShowCallout(true);
        // The callout test allows for this 5-point offset: the callout's bottom must lie above the
        // view's top plus 5.
        view->setCalloutOffset(QPointF(0, 5));
        view->setRightCalloutAccessory(MapAnnotationView::CalloutAccessory::DetailDisclosure);
        return view;
    }
    void didAddAnnotationViews(MapView &, const std::vector<std::shared_ptr<MapAnnotationView>> &views) override
    {
        calls.push_back("didAdd");
        lastAdded = views;
    }
    void didSelectAnnotationView(MapView &, const std::shared_ptr<MapAnnotationView> &v) override
    {
        calls.push_back("select");
        lastSelected = v;
    }
    void didDeselectAnnotationView(MapView &, const std::shared_ptr<MapAnnotationView> &v) override
    {
        calls.push_back("deselect");
        lastDeselected = v;
    }
    void calloutAccessoryControlTapped(MapView &, const std::shared_ptr<MapAnnotationView> &) override
    {
        ++accessoryTaps;
    }
    std::shared_ptr<MapOverlayView> viewForOverlay(MapView &, const std::shared_ptr<MapOverlay> &o) override
    {
        // Polygons get a real MapPolygonView with a half-transparent grey fill; every other
        // overlay gets a logging view with id 0.
        if (auto polygon = std::dynamic_pointer_cast<MapPolygon>(o)) {
            auto v = std::make_shared<MapPolygonView>(polygon);
            v->setFillColor(QColor(128, 128, 128, 128));
            v->setLineWidth(3.0);
            return v;
        }
        return std::make_shared<LoggingOverlayView>(o, &overlayDraws, 0);
    }
    void regionWillChange(MapView &, bool animated) override { calls.push_back(animated ? "will(1)" : "will(0)"); }
    void regionDidChange(MapView &, bool animated) override { calls.push_back(animated ? "did(1)" : "did(0)"); }
    void didChangeUserTrackingMode(MapView &, UserTrackingMode mode, bool) override
    {
        calls.push_back("tracking");
        lastMode = mode;
    }
};

class WorldOverlay : public MapOverlay {
public:
    Coordinate coordinate() const override { return {}; }
    // Covering the whole world, this overlay is in view wherever the map looks.
    MapRect boundingMapRect() const override { return MapRect::world(); }
};

class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        map.resize(390, 844);
        map.setDelegate(&recorder);
        map.setRegion({{50.0, 10.0}, {2.0, 4.0}}, false);
        // Otherwise the setup's own region change would appear as will(0) and did(0) at the start
        // of each test's log.
        recorder.calls.clear();
    }
    void TearDown() override { map.setDelegate(nullptr); }

    void send(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // Events go straight to the canvas, with global positions taken from the canvas's own
        // mapping.
        QMouseEvent e(type, pos, map.canvas()->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(map.canvas(), &e);
    }
    void drag(QPointF from, QPointF to)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // Ten moves in equal steps along the line to the target.
        for (int i = 1; i <= 10; ++i)
            send(QEvent::MouseMove, from + (to - from) * (i / 10.0), Qt::NoButton, Qt::LeftButton);
        QTest::qWait(200); // no flick: the finger rests before lifting
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    Recorder recorder;
    MapView map;
};

TEST_F(MapViewTest, setRegionFitsTheViewAndReportsTheCallbacks)
{
    const CoordinateRegion wanted{{48.0, 2.0}, {1.0, 1.0}};
    map.setRegion(wanted, false);
    const CoordinateRegion r = map.region();
    EXPECT_NEAR(r.center.latitude, 48.0, 1e-6);
    EXPECT_NEAR(r.center.longitude, 2.0, 1e-6);
    // The region is widened to the view's aspect, so each span is at least the requested degree.
    EXPECT_GE(r.span.latitudeDelta, 1.0 - 1e-9);
    EXPECT_GE(r.span.longitudeDelta, 1.0 - 1e-9);
    EXPECT_NEAR(map.visibleMapRect().width() / map.visibleMapRect().height(), 390.0 / 844.0, 1e-9);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"will(0)", "did(0)"}));
}

TEST_F(MapViewTest, animatedRegionReportsItsTargetAtOnce)
{
    // An animated change reports its target centre at once, while the canvas is still animating
    // and only will(1) has been sent.
    map.setCenterCoordinate({40.0, -3.0}, true);
    EXPECT_NEAR(map.centerCoordinate().latitude, 40.0, 1e-6);
    EXPECT_NEAR(map.centerCoordinate().longitude, -3.0, 1e-6);
    EXPECT_TRUE(map.canvas()->isAnimating());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"will(1)"}));
    // finishAnimation jumps to the end and sends did(1); the view centre then converts to the
    // target latitude.
    map.canvas()->finishAnimation();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"will(1)", "did(1)"}));
    const Coordinate now = map.convertPointToCoordinate(QPointF(195, 422));
    EXPECT_NEAR(now.latitude, 40.0, 1e-6);
}

TEST_F(MapViewTest, animationRunsOnTheEventLoop)
{
    // Without finishAnimation, the event loop runs the animation to its end within the 3-second
    // wait.
    map.setCenterCoordinate({40.0, -3.0}, true);
    (void)QTest::qWaitFor([&] { return !map.canvas()->isAnimating(); }, 3000);
    EXPECT_FALSE(map.canvas()->isAnimating());
    EXPECT_EQ(recorder.calls.back(), "did(1)");
}

TEST(MapViewSizing, regionSetBeforeLayoutIsAppliedAtTheFirstSize)
{
    MapView map;
    // A region set at zero size is returned as requested and applied once the map first has a
    // size, keeping its centre and at least its span.
    map.resize(0, 0);
    map.setRegion({{51.5, -0.1}, {0.2, 0.2}}, false);
    EXPECT_NEAR(map.region().center.latitude, 51.5, 1e-9);
    map.resize(390, 844);
    EXPECT_NEAR(map.centerCoordinate().latitude, 51.5, 1e-6);
    EXPECT_GE(map.region().span.longitudeDelta, 0.2 - 1e-9);
}

TEST_F(MapViewTest, addingKeepsAnAnnotationOnceAndRemovingAbsentIsHarmless)
{
    auto a = pin(50, 10), b = pin(50.5, 10.5);
    // a, listed twice, is kept once, and adding present annotations again sends no second didAdd.
    // Removing an annotation never added, or removing one twice, has no effect.
    map.addAnnotations({a, b, a});
    EXPECT_EQ(map.annotations().size(), 2u);
    EXPECT_EQ(recorder.lastAdded.size(), 2u);
    map.addAnnotations({a, b});
    EXPECT_EQ(map.annotations().size(), 2u);
    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "didAdd"), 1);
    map.removeAnnotation(pin(1, 1));
    map.removeAnnotations({a, a});
    EXPECT_EQ(map.annotations(), (std::vector<std::shared_ptr<MapAnnotation>>{b}));
    EXPECT_EQ(map.viewForAnnotation(a.get()), nullptr);
    EXPECT_NE(map.viewForAnnotation(b.get()), nullptr);
}

TEST_F(MapViewTest, viewsAreReusedByIdentifier)
{
    auto a = pin(50, 10), b = pin(50.2, 10.2);
    map.addAnnotation(a);
    auto viewA = map.viewForAnnotation(a.get());
    ASSERT_TRUE(viewA);
    EXPECT_EQ(viewA->mapView(), &map);
    // Removing an annotation detaches its view from the map. The next annotation dequeues that
    // same view, which has prepareForReuse called once and now points at b, so the delegate built
    // only one view.
    map.removeAnnotation(a);
    EXPECT_EQ(viewA->mapView(), nullptr);
    map.addAnnotation(b);
    EXPECT_EQ(map.viewForAnnotation(b.get()), viewA);
    EXPECT_EQ(viewA->annotation().get(), b.get());
    EXPECT_EQ(static_cast<BoxView *>(viewA.get())->reuses, 1);
    EXPECT_EQ(recorder.made, 1);
}

TEST_F(MapViewTest, defaultViewsWithoutADelegateView)
{
    // Without a delegate view, the map makes a default one with a non-empty size and the reuse
    // identifier Pin.
    recorder.makeBoxViews = false;
    auto a = pin(50, 10);
    map.addAnnotation(a);
    auto v = map.viewForAnnotation(a.get());
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->size().isEmpty());
    EXPECT_EQ(v->reuseIdentifier(), QStringLiteral("Pin"));
}

TEST_F(MapViewTest, annotationViewsSitOnTheirCoordinates)
{
    auto a = pin(50, 10);
    map.addAnnotation(a);
    // layoutAnnotationViews centres each view's frame on its annotation's point, at the size the
    // delegate gave.
    map.layoutAnnotationViews();
    const QRectF f = map.viewForAnnotation(a.get())->frame();
    const QPointF at = map.convertCoordinateToPoint({50, 10});
    EXPECT_NEAR(f.center().x(), at.x(), 1e-6);
    EXPECT_NEAR(f.center().y(), at.y(), 1e-6);
    EXPECT_EQ(f.size(), QSizeF(50, 32));
    // Moving the annotation moves its view at the next layout.
    a->setCoordinate({50.5, 10});
    map.layoutAnnotationViews();
    EXPECT_LT(map.viewForAnnotation(a.get())->frame().center().y(), at.y());
}

TEST_F(MapViewTest, annotationsInMapRectUseTheirCoordinates)
{
    // Latitude 10 lies far outside the starting region around 50 N, so only the inside pin is
    // returned.
    auto inside = pin(50, 10), outside = pin(10, 10);
    map.addAnnotations({inside, outside});
    EXPECT_EQ(map.annotationsInMapRect(map.visibleMapRect()), (std::vector<std::shared_ptr<MapAnnotation>>{inside}));
}

TEST_F(MapViewTest, selectionShowsACalloutWhoseAccessoryReachesTheDelegate)
{
    auto a = pin(50, 10, QStringLiteral("BAW123"), QStringLiteral("LHR - JFK"));
    map.addAnnotation(a);
    // Selecting without animation shows the callout with the annotation's title and subtitle and
    // the delegate's detail accessory.
    map.selectAnnotation(a, false);
    EXPECT_EQ(map.selectedAnnotations(), (std::vector<std::shared_ptr<MapAnnotation>>{a}));
    EXPECT_TRUE(map.viewForAnnotation(a.get())->isSelected());
    ASSERT_TRUE(map.isCalloutShown());
    EXPECT_EQ(map.calloutTitle(), QStringLiteral("BAW123"));
    EXPECT_EQ(map.calloutSubtitle(), QStringLiteral("LHR - JFK"));
    const QRectF accessory = map.calloutAccessoryRect();
    ASSERT_TRUE(accessory.isValid());
    EXPECT_TRUE(map.calloutRect().contains(accessory));
    map.layoutAnnotationViews();
    // The callout's bottom stays above the view's top plus the 5-point callout offset.
    EXPECT_LT(map.calloutRect().bottom(), map.viewForAnnotation(a.get())->frame().top() + 5.0);
    // A click on the accessory calls the delegate once and leaves the callout and selection in
    // place: the log ends with select and has no deselect.
    QTest::mouseClick(map.canvas(), Qt::LeftButton, Qt::NoModifier, accessory.center().toPoint());
    EXPECT_EQ(recorder.accessoryTaps, 1);
    EXPECT_TRUE(map.isCalloutShown());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"didAdd", "select"}));
}

TEST_F(MapViewTest, tapSelectsTheFrontViewAndTapOnWaterDeselects)
{
    // Two pins share one point. b's view is added later and lies in front, so the first tap
    // selects b.
    auto a = pin(50, 10), b = pin(50, 10);
    map.addAnnotations({a, b});
    map.layoutAnnotationViews();
    const QPointF at = map.viewForAnnotation(a.get())->frame().center();
    QTest::mouseClick(map.canvas(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    EXPECT_EQ(map.selectedAnnotations().front(), b);
    // Bringing a's view to the front makes it last in drawing order, and the same tap now selects
    // a and deselects b.
    map.bringAnnotationViewToFront(map.viewForAnnotation(a.get()));
    EXPECT_EQ(map.annotationViewsInDrawingOrder().back(), map.viewForAnnotation(a.get()));
    map.tapAt(at);
    EXPECT_EQ(map.selectedAnnotations().front(), a);
    EXPECT_EQ(recorder.lastDeselected, map.viewForAnnotation(b.get()));
    // A tap at (10, 800) hits no view, which clears the selection.
    map.tapAt(QPointF(10, 800));
    EXPECT_TRUE(map.selectedAnnotations().empty());
    EXPECT_EQ(recorder.lastDeselected, map.viewForAnnotation(a.get()));
}

TEST_F(MapViewTest, removingTheSelectedAnnotationDeselectsIt)
{
    auto a = pin(50, 10);
    map.addAnnotation(a);
    map.selectAnnotation(a, false);
    auto view = map.viewForAnnotation(a.get());
    // Removing a selected annotation deselects it, hides the callout and reports its view to
    // didDeselect.
    map.removeAnnotations({a});
    EXPECT_TRUE(map.selectedAnnotations().empty());
    EXPECT_FALSE(map.isCalloutShown());
    EXPECT_EQ(recorder.lastDeselected, view);
    // Selecting an annotation that is not on the map does nothing.
    map.selectAnnotation(a, false);
    EXPECT_TRUE(map.selectedAnnotations().empty());
}

TEST_F(MapViewTest, overlaysAreDrawnInTheOrderAdded)
{
    auto first = std::make_shared<WorldOverlay>();
    auto second = std::make_shared<WorldOverlay>();
    auto third = std::make_shared<WorldOverlay>();
    std::vector<int> log;
    // Numbers each overlay view as it is made, so the draw log shows which view drew when.
    struct OrderDelegate : Recorder {
        std::vector<int> *log = nullptr;
        int next = 1;
        std::shared_ptr<MapOverlayView> viewForOverlay(MapView &, const std::shared_ptr<MapOverlay> &o) override
        {
            return std::make_shared<LoggingOverlayView>(o, log, next++);
        }
    } delegate;
    delegate.log = &log;
    map.setDelegate(&delegate);
    map.addOverlays({first, second});
    map.addOverlay(third);
    // Adding first again is ignored, so the list stays first, second, third and the views draw in
    // that order with ids 1, 2, 3.
    map.addOverlay(first);
    EXPECT_EQ(map.overlays(), (std::vector<std::shared_ptr<MapOverlay>>{first, second, third}));
    map.renderImage();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    // A removed overlay is no longer drawn and has no view.
    map.removeOverlay(second);
    log.clear();
    map.renderImage();
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
    EXPECT_EQ(map.viewForOverlay(second.get()), nullptr);
    map.setDelegate(&recorder);
}

TEST_F(MapViewTest, overlayViewAsksForRedrawFromAnyThread)
{
    auto overlay = std::make_shared<WorldOverlay>();
    map.addOverlay(overlay);
    auto view = map.viewForOverlay(overlay.get());
    ASSERT_TRUE(view);
    // Asking from another thread only queues the rect; the next render consumes the queue and
    // draws at least once.
    std::thread([&] { view->setNeedsDisplayInMapRect(MapRect::world(), 1.0); }).join();
    EXPECT_EQ(view->pendingDisplayRects().size(), 1u);
    map.renderImage();
    EXPECT_TRUE(view->pendingDisplayRects().empty());
    EXPECT_GE(view->drawCount(), 1);
}

TEST_F(MapViewTest, anOverlayReachingPastTheAntimeridianDrawsOnBothSidesOfIt)
{
    // An area from 178 E to 174 W drawn the short way: its points run past the world's east edge.
    std::vector<MapPoint> points;
    // Longitude 186 is 174 W written past 180, so the polygon's east points lie past kMapWorldSize
    // instead of wrapping.
    for (const Coordinate c : {Coordinate{50.0, 178.0}, Coordinate{50.0, 186.0}, Coordinate{54.0, 186.0},
                               Coordinate{54.0, 178.0}})
        points.push_back(mapPointForCoordinate(c));
    ASSERT_GT(points[1].x, kMapWorldSize);
    const auto area = std::make_shared<MapPolygon>(points);

    struct View {
        Coordinate centre;
        const char *side;
    };
    for (const View &v : {View{{52.0, -176.0}, "west of the antimeridian only"},
                          View{{52.0, 179.0}, "east of the antimeridian only"},
                          View{{52.0, 180.0}, "across the antimeridian"}}) {
        // For each view the middle pixel must change when the polygon is added, so it is drawn
        // whether the view sits east of, west of or across the seam.
        SCOPED_TRACE(v.side);
        map.setRegion({v.centre, {1.0, 1.0}}, false);
        const QImage bare = map.renderImage();
        map.addOverlay(area);
        const QImage shaded = map.renderImage();
        map.removeOverlay(area);
        const QPoint middle(bare.width() / 2, bare.height() / 2);
        EXPECT_NE(bare.pixel(middle), shaded.pixel(middle));
    }
}

TEST_F(MapViewTest, userLocationAndTrackingMode)
{
    map.setShowsUserLocation(true);
    EXPECT_FALSE(map.containsAnnotation(map.userLocation().get())); // no fix yet
    // The first fix adds the user location as an annotation, in view.
    map.updateUserLocation({50.2, 10.1});
    EXPECT_TRUE(map.containsAnnotation(map.userLocation().get()));
    EXPECT_TRUE(map.isUserLocationVisible());
    // Follow centres the map on the user at once and again on each update.
    map.setUserTrackingMode(UserTrackingMode::Follow, false);
    EXPECT_EQ(recorder.lastMode, UserTrackingMode::Follow);
    EXPECT_NEAR(map.centerCoordinate().latitude, 50.2, 1e-6);
    map.updateUserLocation({50.4, 10.1});
    EXPECT_NEAR(map.centerCoordinate().latitude, 50.4, 1e-6);
    map.canvas()->finishAnimation();
    // A drag by the user ends tracking.
    drag(QPointF(200, 400), QPointF(100, 300));
    EXPECT_EQ(map.userTrackingMode(), UserTrackingMode::None);
    EXPECT_EQ(recorder.lastMode, UserTrackingMode::None);
    // Hiding the user location removes its annotation.
    map.setShowsUserLocation(false);
    EXPECT_FALSE(map.containsAnnotation(map.userLocation().get()));
}

TEST_F(MapViewTest, dragPansAndReportsOneChangePair)
{
    const Coordinate before = map.centerCoordinate();
    // Dragging 100 points left moves the centre east and leaves the latitude alone. The whole drag
    // sends a single non-animated will/did pair.
    drag(QPointF(200, 400), QPointF(100, 400));
    EXPECT_GT(map.centerCoordinate().longitude, before.longitude);
    EXPECT_NEAR(map.centerCoordinate().latitude, before.latitude, 1e-6);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"will(0)", "did(0)"}));
}

TEST_F(MapViewTest, wheelAndDoubleClickZoomIn)
{
    const double before = map.zoomScale();
    // A wheel angle delta of 240 doubles the zoom scale at once. did(0) only arrives later, so the
    // test waits up to 3 seconds for it.
    QWheelEvent wheel(QPointF(195, 422), map.canvas()->mapToGlobal(QPointF(195, 422)), QPoint(), QPoint(0, 240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(map.canvas(), &wheel);
    EXPECT_NEAR(map.zoomScale() / before, 2.0, 1e-6);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"will(0)"}));
    (void)QTest::qWaitFor([&] { return recorder.calls.size() == 2; }, 3000);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"will(0)", "did(0)"}));
    // A double click doubles the scale again, to four times the starting scale.
    QTest::mouseDClick(map.canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(195, 422));
    EXPECT_NEAR(map.zoomScale() / before, 4.0, 1e-6);
    map.canvas()->finishAnimation();
}

TEST_F(MapViewTest, scrollAndZoomSwitches)
{
    // With both switches off, neither a drag nor a double click changes the centre or the zoom.
    map.setScrollEnabled(false);
    map.setZoomEnabled(false);
    const Coordinate before = map.centerCoordinate();
    const double zoom = map.zoomScale();
    drag(QPointF(200, 400), QPointF(100, 400));
    QTest::mouseDClick(map.canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(195, 422));
    EXPECT_EQ(map.centerCoordinate(), before);
    EXPECT_EQ(map.zoomScale(), zoom);
}

TEST_F(MapViewTest, animatedAnnotationMovesGlide)
{
    auto a = pin(50, 10);
    map.addAnnotation(a);
    map.layoutAnnotationViews();
    const QPointF start = map.viewForAnnotation(a.get())->frame().center();
    // The move glides over the given duration: a layout right after shows the view between start
    // and target, and one after 1.1 seconds shows it at the target.
    map.animateAnnotationMoves(1.0, [&] { a->setCoordinate({50, 10.5}); });
    map.layoutAnnotationViews();
    const QPointF early = map.viewForAnnotation(a.get())->frame().center();
    EXPECT_LT(early.x(), map.convertCoordinateToPoint({50, 10.5}).x());
    EXPECT_GE(early.x(), start.x());
    QTest::qWait(1100);
    map.layoutAnnotationViews();
    EXPECT_NEAR(map.viewForAnnotation(a.get())->frame().center().x(), map.convertCoordinateToPoint({50, 10.5}).x(), 1e-6);
}

// Moves told to the view are drawn with no input: the view asks for a frame, which lays the
// views out at their new places.
TEST_F(MapViewTest, movesToldToTheViewAreDrawnWithNoInput)
{
    map.show();
    // The window is shown, so these views are laid out only on frames the view itself asks for.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    auto a = pin(50, 10), b = pin(50.2, 10.2);
    map.addAnnotations({a, b});
    // True when p's view is centred on c's point to within 1e-6.
    const auto drawnAt = [&](const std::shared_ptr<Pin> &p, Coordinate c) {
        const QPointF at = map.viewForAnnotation(p.get())->frame().center();
        const QPointF want = map.convertCoordinateToPoint(c);
        return std::abs(at.x() - want.x()) < 1e-6 && std::abs(at.y() - want.y()) < 1e-6;
    };
    // The base map's names are all placed and drawn first: the frames asked for later are the
    // view's own.
    const auto baseMapStill = [&] {
        const auto stats = map.canvas()->renderer().lastStats();
        return !stats.labelsPending && !stats.labelsDeferred;
    };
    ASSERT_TRUE(korvane::test::spinUntil(
        [&] { return baseMapStill() && drawnAt(a, {50, 10}) && drawnAt(b, {50.2, 10.2}); }));
    // Processing leftover events once more must not make the base map busy again before the moves.
    QCoreApplication::processEvents();
    ASSERT_TRUE(baseMapStill());

    a->setCoordinate({49.5, 9.5});
    b->setCoordinate({50.5, 10.5});
    // annotationMoved asks for a frame, and spinUntil runs the loop until both views sit at their
    // new points, with no input sent.
    map.annotationMoved(a.get());
    map.annotationMoved(b.get());
    EXPECT_TRUE(korvane::test::spinUntil([&] { return drawnAt(a, {49.5, 9.5}) && drawnAt(b, {50.5, 10.5}); }));
    // Moves in a later turn of the event loop are drawn as well.
    a->setCoordinate({49.8, 9.8});
    map.annotationMoved(a.get());
    EXPECT_TRUE(korvane::test::spinUntil([&] { return drawnAt(a, {49.8, 9.8}); }));
    // An annotation the view does not show is none of its business.
    const auto away = pin(10, 10);
    map.annotationMoved(away.get());
    map.annotationMoved(nullptr);
}

// When many markers change at once, a frame on screen draws its share (at least
// kRedrawsPerFrame, then up to the time budget) and the others follow in the next frames, showing
// their previous drawing meanwhile; an image of the map always has every marker drawn.
TEST_F(MapViewTest, manyChangedMarkersAreDrawnOverSeveralFrames)
{
    constexpr int kCount = 40;
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    // The base map settles first (its names are placed on a worker), so that the only frames
    // asked for later are the map view's own.
    ASSERT_TRUE(korvane::test::spinUntil([&] { return !map.canvas()->renderer().lastStats().labelsPending; }));
    QTest::qWait(100);
    std::vector<std::shared_ptr<MapAnnotation>> pins;
    for (int i = 0; i < kCount; ++i) // eight columns of five, apart
        pins.push_back(pin(49.4 + 0.3 * (i / 8), 8.4 + 0.45 * (i % 8)));
    map.addAnnotations(pins);
    std::vector<std::shared_ptr<BoxView>> views;
    for (const auto &a : pins) {
        views.push_back(std::dynamic_pointer_cast<BoxView>(map.viewForAnnotation(a.get())));
        ASSERT_TRUE(views.back());
        // Together over the budget after the first frame's share.
        views.back()->drawTime = MapView::kRedrawBudget / 4;
    }
    const auto drawn = [&] {
        int n = 0;
        for (const auto &v : views)
            n += v->drawCount();
        return n;
    };
    // A synchronous repaint draws at least kRedrawsPerFrame views, then stops at the time budget
    // before all 40 are drawn; later frames draw the rest.
    map.canvas()->repaint();
    const int first = drawn();
    EXPECT_GE(first, MapView::kRedrawsPerFrame);
    EXPECT_LT(first, kCount);
    ASSERT_TRUE(korvane::test::spinUntil([&] { return drawn() == kCount; })) << drawn();

    // All changed again: the frame on screen still shows every marker, the waiting ones as they
    // were drawn before.
    for (const auto &v : views)
        v->setNeedsDisplay();
    // A grab shows the frame on screen: not every view has redrawn, yet each square's centre still
    // shows yellow from its earlier drawing.
    const QImage frame = map.canvas()->grab().toImage();
    EXPECT_LT(drawn(), 2 * kCount);
    for (const auto &v : views) {
        const QPoint box = (v->frame().topLeft() + QPointF(25, 10)).toPoint();
        EXPECT_EQ(frame.pixelColor(box), QColor(255, 200, 0)) << box.x() << "," << box.y();
    }
    // An image of the map draws the rest at once.
    map.renderImage(1.0);
    // renderImage draws every waiting view at once, 80 draws in all, and leaves none needing a
    // redraw at scale 1.
    EXPECT_EQ(drawn(), 2 * kCount);
    for (const auto &v : views)
        EXPECT_FALSE(v->needsBackingRedraw(1.0));
}

TEST_F(MapViewTest, mapTypesChangeTheBaseMapStyle)
{
    // Each map type sets the matching base map style on the renderer.
    map.setMapType(MapType::Satellite);
    EXPECT_EQ(map.canvas()->renderer().style(), BaseMapStyle::Satellite);
    map.setMapType(MapType::Hybrid);
    EXPECT_EQ(map.canvas()->renderer().style(), BaseMapStyle::Hybrid);
    map.setMapType(MapType::Standard);
    EXPECT_EQ(map.canvas()->renderer().style(), BaseMapStyle::Standard);
}

TEST(MapViewImages, savesTheBaseMapInEachMapType)
{
    // The place names are placed before the first frame, so that every picture shows them.
    MapLabelPlacement::shared()->prepareAll();
    Recorder recorder;
    MapView map;
    map.resize(390, 844);
    map.setDelegate(&recorder);
    map.setRegion({{48.0, 8.0}, {16.0, 16.0}}, false);
    // Some annotations and an ash-cloud-like polygon, selected with a callout.
    std::vector<std::shared_ptr<MapAnnotation>> pins;
    for (int i = 0; i < 12; ++i)
        pins.push_back(pin(44.0 + i * 0.8, 2.0 + i * 1.1, QStringLiteral("KVR%1").arg(100 + i), QStringLiteral("Subtitle")));
    map.addAnnotations(pins);
    map.addOverlay(std::make_shared<MapPolygon>(MapPolygon::fromCoordinates({{52, 14}, {54, 18}, {50, 20}, {48, 16}})));
    // Selecting one pin puts a callout into every picture.
    map.selectAnnotation(pins[5], false);
    const QString dir = korvane::test::artifactsDir();
    for (auto [type, name] : {std::pair{MapType::Standard, "standard"}, std::pair{MapType::Satellite, "satellite"},
                              std::pair{MapType::Hybrid, "hybrid"}}) {
        map.setMapType(type);
        const QImage image = map.renderImage(2.0);
        // Scale 2 doubles the 390 × 844 view to 780 × 1688 pixels.
        EXPECT_EQ(image.size(), QSize(780, 1688));
        EXPECT_GT(map.canvas()->renderer().lastStats().landItems, 0);
        EXPECT_TRUE(image.save(QDir(dir).filePath(QStringLiteral("mapview_%1.png").arg(QLatin1String(name)))));
    }
    EXPECT_GT(map.canvas()->renderer().lastStats().labels, 0);
    // A region spanning 360 degrees of longitude shows the whole world, where graticule lines are
    // drawn.
    map.setRegion({{20.0, 0.0}, {150.0, 360.0}}, false);
    map.setMapType(MapType::Standard);
    EXPECT_TRUE(map.renderImage(2.0).save(QDir(dir).filePath(QStringLiteral("mapview_world.png"))));
    EXPECT_GT(map.canvas()->renderer().lastStats().graticuleLines, 0);
    // Across the antimeridian: Chukotka, Alaska and the Pacific islands, both world copies.
    map.setRegion({{30.0, 180.0}, {80.0, 60.0}}, false);
    EXPECT_TRUE(map.renderImage(2.0).save(QDir(dir).filePath(QStringLiteral("mapview_antimeridian.png"))));
    // A view centred on 180 with a 60-degree span draws two world copies.
    EXPECT_EQ(map.canvas()->renderer().lastStats().worldCopies, 2);
    map.setDelegate(nullptr);
}

} // namespace
