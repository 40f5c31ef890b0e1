// What both engines' map screens do for the selected aircraft at each feed update, in one table
// over the two engines: following it with the camera, and asking for its track again. Driven by
// hand (see AppleMapScreenHarness, GMapScreenHarness).
#include "core/clock/kvTimeManager.h"
#include "core/feed/kvFeedParser.h"
#include "core/geodesy/LocationGeodesy.h"
#include "core/settings/kvSettingsManager.h"

#include "platform/geo/UserLocationAnnotation.h"
#include "platform/map/MapAnnotationView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/LocationManager.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

#include "tests/map_screen/AppleMapScreenHarness.h"
#include "tests/map_screen/GMapScreenHarness.h"
#include "tests/map_screen/MapScreenTestSupport.h"
#include "tests/support/ScopedFeedSim.h"
#include "tests/support/TestSupport.h"

#include "tools/feedsim/src/Render.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QGeoPositionInfoSource>
#include <QLineF>
#include <QPointer>
#include <QRectF>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

using namespace mapscreen;
using platform::Coordinate;

namespace {

enum class Engine { Platform, Second };

const char *engineName(Engine e)
{
    return e == Engine::Platform ? "platform map" : "second engine";
}

// One engine's screen with the few steps the table needs.
class EngineScreen
{
public:
    virtual ~EngineScreen() = default;
    virtual MapScreenHarnessBase &harness() = 0;
    // Shows the area around `c` and lets the map settle.
    virtual void showArea(Coordinate c) = 0;
    // Shows the area around `c` at a zoom level (the world 256 * 2^zoom points wide) and lets
    // the map settle.
    virtual void showAreaAtZoom(Coordinate c, double zoom) = 0;
    // The coordinate under a point of the map, in view points (also outside the view), and the
    // point of a coordinate.
    virtual Coordinate coordinateAt(QPointF point) = 0;
    virtual QPointF pointFor(Coordinate c) = 0;
    // Selects the aircraft through the screen, as a search result does.
    virtual void select(const std::shared_ptr<QUILPlane> &plane) = 0;
    // Ends every animation and settle time.
    virtual void settleAll() = 0;
    // The map's size in view points.
    virtual QRectF viewRect() = 0;
    // The centre of the aircraft's marker as drawn now, in view points; none without a marker.
    virtual std::optional<QPointF> drawnMarker(const std::shared_ptr<QUILPlane> &plane) = 0;
    // The selection's callout (information window) as drawn now; none when none is shown.
    virtual std::optional<QRectF> callout() = 0;

    Coordinate centre() { return harness().mc()->centerCoordinate(); }

    // A merged aircraft on the map, selected.
    std::shared_ptr<QUILPlane> selectedOnMap(const FeedRow &row)
    {
        showArea({row.lat, row.lon});
        harness().merge({row});
        harness().fillTick();
        auto plane = harness().feed.getPlaneObject(row.adsHex);
        select(plane);
        settleAll();
        return plane;
    }
    // A feed update of this row, and everything that follows it.
    void update(const FeedRow &row)
    {
        harness().merge({row});
        settleAll();
    }
    // A click of the mouse on the aircraft's marker, as drawn now; false without a marker.
    bool click(const std::shared_ptr<QUILPlane> &plane)
    {
        const std::optional<QPointF> at = drawnMarker(plane);
        if (!at)
            return false;
        platform::MapCanvas *canvas = harness().canvas;
        QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->mapFrom(mapWidget(), at->toPoint()));
        settleAll();
        return true;
    }

protected:
    // The map view that drawnMarker() measures in.
    virtual QWidget *mapWidget() = 0;
};

class PlatformScreen : public EngineScreen
{
public:
    explicit PlatformScreen(bool storeBounds = true, bool firstLoad = false, QSize size = QSize(800, 600))
        : h(size, storeBounds, firstLoad)
    {
    }
    MapScreenHarnessBase &harness() override { return h; }
    void showArea(Coordinate c) override
    {
        h.map()->setRegion({c, {1.0, 1.0}}, false);
        h.settle();
    }
    void showAreaAtZoom(Coordinate c, double zoom) override
    {
        // The region's width decides; its height only has to fit.
        const double span = h.map()->width() / (256.0 * std::exp2(zoom)) * 360.0;
        h.map()->setRegion({c, {1e-3, span}}, false);
        h.settle();
    }
    Coordinate coordinateAt(QPointF point) override { return h.map()->convertPointToCoordinate(point); }
    QPointF pointFor(Coordinate c) override { return h.map()->convertCoordinateToPoint(c); }
    void select(const std::shared_ptr<QUILPlane> &plane) override { h.screen->selectPlane(plane); }
    void settleAll() override { h.settle(); }
    QRectF viewRect() override { return QRectF(QPointF(0.0, 0.0), QSizeF(h.map()->size())); }
    std::optional<QPointF> drawnMarker(const std::shared_ptr<QUILPlane> &plane) override
    {
        h.map()->layoutAnnotationViews();
        const auto view = h.map()->viewForAnnotation(plane.get());
        if (!view || view->frame().isNull())
            return std::nullopt;
        return view->frame().center();
    }
    std::optional<QRectF> callout() override
    {
        if (!h.map()->isCalloutShown())
            return std::nullopt;
        return h.map()->calloutRect();
    }
    QWidget *mapWidget() override { return h.map(); }
    AppleMapScreenHarness h;
};

class SecondScreen : public EngineScreen
{
public:
    explicit SecondScreen(bool storeBounds = true, bool firstLoad = false, QSize size = QSize(800, 600))
        : h(false, size, storeBounds, firstLoad)
    {
    }
    MapScreenHarnessBase &harness() override { return h; }
    void showArea(Coordinate c) override { h.moveCamera(c, 8.0f); }
    void showAreaAtZoom(Coordinate c, double zoom) override { h.moveCamera(c, float(zoom)); }
    Coordinate coordinateAt(QPointF point) override { return h.map()->projection().coordinateForPoint(point); }
    QPointF pointFor(Coordinate c) override { return h.map()->projection().pointForCoordinate(c); }
    void select(const std::shared_ptr<QUILPlane> &plane) override { h.screen->selectPlane(plane); }
    void settleAll() override { h.settleCamera(); }
    QRectF viewRect() override { return QRectF(QPointF(0.0, 0.0), QSizeF(h.map()->size())); }
    std::optional<QPointF> drawnMarker(const std::shared_ptr<QUILPlane> &plane) override
    {
        const auto marker = plane->gMapMarker().lock();
        if (!marker)
            return std::nullopt;
        return h.map()->projection().pointForCoordinate(marker->position());
    }
    std::optional<QRectF> callout() override
    {
        if (!h.map()->isInfoWindowShown())
            return std::nullopt;
        return h.map()->infoWindowRect();
    }
    QWidget *mapWidget() override { return h.map(); }
    GMapScreenHarness h;
};

std::unique_ptr<EngineScreen> makeScreen(Engine e, bool storeBounds = true, bool firstLoad = false,
                                         QSize size = QSize(800, 600))
{
    if (e == Engine::Platform)
        return std::make_unique<PlatformScreen>(storeBounds, firstLoad, size);
    return std::make_unique<SecondScreen>(storeBounds, firstLoad, size);
}

// The size of the window on a phone, the size Korvane opens at.
constexpr QSize kPhoneSize(390, 844);

QString countText(const EngineScreen &screen)
{
    auto &s = const_cast<EngineScreen &>(screen);
    KVMapLabelOverlay *label = s.harness().presented->countLabelOverlay();
    return label ? label->textLabel()->text() : QString();
}

// The local clock, standing where the simulator's frozen world does (no server offset is known)
// until moved on; the real clock again when it goes.
class FrozenClock
{
public:
    FrozenClock() : m_now(std::make_shared<double>(double(korvane::test::ScopedFeedSim::kFrozenAt) + 0.5))
    {
        kvTimeManager::setClock([now = m_now] { return *now; });
    }
    ~FrozenClock() { kvTimeManager::setClock({}); }
    FrozenClock(const FrozenClock &) = delete;
    FrozenClock &operator=(const FrozenClock &) = delete;
    double now() const { return *m_now; }
    void advance(double seconds) { *m_now += seconds; }

private:
    std::shared_ptr<double> m_now;
};

// The rows of the simulator's whole-world feed, as the feed parser reads them; with
// `scheduled`, also the scheduled (FAA) rows.
std::vector<FeedRow> servedRows(korvane::test::ScopedFeedSim &sim, bool scheduled = false)
{
    const auto snapshot = sim->snapshot();
    if (!snapshot)
        return {};
    feedsim::FeedQuery world;
    world.faa = scheduled;
    const std::string served = feedsim::renderFeed(*snapshot, world);
    const auto reply = kvFeedParser::parse(QByteArrayView(served.data(), qsizetype(served.size()))).planes;
    return reply ? reply->rows : std::vector<FeedRow>{};
}

// The delayed aircraft (scheduled data, its row minutes old) that dead reckoning carries
// furthest from its feed position at `now`, and how far, in metres.
struct DelayedRow {
    FeedRow row;
    double metresAhead = 0.0;
};
std::optional<DelayedRow> furthestDelayedRow(const std::vector<FeedRow> &rows, double now)
{
    std::optional<DelayedRow> furthest;
    for (const FeedRow &row : rows) {
        if (row.dataType != 1 || int(row.altitude) < 10000 || int(row.speed) < 130 || row.planeFlightNo.isEmpty()
            || std::abs(row.lat) > 60.0)
            continue;
        const double d = (std::floor(now) - row.mtime + 5.0) * row.speed * 0.514444444;
        if (!furthest || d > furthest->metresAhead)
            furthest = DelayedRow{row, d};
    }
    return furthest;
}

// The simulator's frozen world with the local clock standing there, and its delayed aircraft
// that dead reckoning carries furthest (tens of miles) from its feed position.
class DelayedAircraftOnBothEngines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        const auto found = furthestDelayedRow(servedRows(sim, true), clock.now());
        ASSERT_TRUE(found);
        delayed = found->row;
        metresAhead = found->metresAhead;
        ASSERT_GT(metresAhead, 30.0 * 1852.0) << "a row minutes old";
    }
    void TearDown() override { kvSettingsManager::sharedInstance().setMoveShips(0); }

    korvane::test::ScopedFeedSim sim{korvane::test::ScopedFeedSim::frozenWorld(3000, 5)};
    FrozenClock clock;
    FeedRow delayed;
    double metresAhead = 0.0;
};

// The path requests the simulator has answered, in order.
std::vector<std::string> pathRequests(korvane::test::ScopedFeedSim &sim)
{
    std::vector<std::string> targets;
    for (const auto &record : sim->recentRequests())
        if (record.target.rfind("/APPAPI/planeFlightPath.php", 0) == 0 && record.status == 200)
            targets.push_back(record.target);
    return targets;
}

// Waits until the path fetcher has no request out.
bool pathAnswered(MapScreenHarnessBase &h)
{
    return korvane::test::spinUntil([&h] {
        h.executor->runAll();
        return !h.paths.isRequestPending();
    });
}

} // namespace

// A feed update centres the camera on the selected aircraft while FollowPlane is on and the
// screen is visible. The platform map also follows a seasonal aircraft (data type 99) always;
// the second engine never does so on its own.
TEST(MapScreenEngines, UpdatesCentreTheSelectedAircraftWhenFollowed)
{
    struct Case {
        Engine engine;
        const char *name;
        int dataType;
        int followPlane;
        bool visible;
        bool centred;
    };
    const Case cases[] = {
        {Engine::Platform, "followed while visible", 0, 1, true, true},
        {Engine::Platform, "followed but hidden", 0, 1, false, false},
        {Engine::Platform, "not followed", 0, 0, true, false},
        {Engine::Platform, "seasonal, not followed, hidden", 99, 0, false, true},
        {Engine::Second, "followed while visible", 0, 1, true, true},
        {Engine::Second, "followed but hidden", 0, 1, false, false},
        {Engine::Second, "not followed", 0, 0, true, false},
        {Engine::Second, "seasonal, not followed, hidden", 99, 0, false, false},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(std::string(engineName(tc.engine)) + ": " + tc.name);
        const auto screen = makeScreen(tc.engine);
        kvSettingsManager::sharedInstance().setFollowPlane(tc.followPlane);
        const auto plane = screen->selectedOnMap(rowAt("f1", {50.0, 10.0}, tc.dataType));
        ASSERT_EQ(screen->harness().presented->selectedMarker(), plane);
        if (!tc.visible)
            screen->harness().presented->viewDidDisappear(false);
        const Coordinate elsewhere{46.0, 4.0};
        screen->showArea(elsewhere);
        ASSERT_TRUE(nearCoordinate(screen->centre(), elsewhere, 1e-4));

        const Coordinate moved{50.3, 10.4};
        screen->update(rowAt("f1", moved, tc.dataType));
        ASSERT_TRUE(nearCoordinate(plane->threadedCoordinate(), moved));
        EXPECT_EQ(nearCoordinate(screen->centre(), moved, 1e-4), tc.centred);
        if (!tc.centred) {
            EXPECT_TRUE(nearCoordinate(screen->centre(), elsewhere, 1e-4));
        }
        if (!tc.visible)
            screen->harness().presented->viewDidAppear(false);
        kvSettingsManager::sharedInstance().setFollowPlane(0);
    }
}

// The selected aircraft's track, on both engines, with MoveShips on and off. Selecting the
// aircraft asks for its track with its position time only while the aircraft are not moved;
// every feed update asks for it again without a time stamp, whatever MoveShips is. With HistLine
// other than 1 no track is asked for.
TEST(MapScreenEngines, TheSelectedAircraftsTrackIsAskedAgainWithoutATimeStampAtEveryUpdate)
{
    // The row is seconds old, so that its aircraft is drawn in the view around its feed position.
    const FrozenClock clock;
    const double mtime = std::floor(clock.now()) - 3.0;
    const KVPathRequest withTime{QStringLiteral("h1"), mtime};
    const KVPathRequest withoutTime{QStringLiteral("h1"), std::nullopt};
    struct Case {
        Engine engine;
        int moveShips;
        int histLine;
        QList<KVPathRequest> onSelection;
        QList<KVPathRequest> onTwoUpdates;
    };
    const Case cases[] = {
        {Engine::Platform, 1, 1, {withoutTime}, {withoutTime, withoutTime}},
        {Engine::Platform, 0, 1, {withTime}, {withoutTime, withoutTime}},
        {Engine::Platform, 1, 0, {}, {}},
        {Engine::Platform, 0, 0, {}, {}},
        {Engine::Platform, 0, 2, {}, {}},
        {Engine::Second, 1, 1, {withoutTime}, {withoutTime, withoutTime}},
        {Engine::Second, 0, 1, {withTime}, {withoutTime, withoutTime}},
        {Engine::Second, 1, 0, {}, {}},
        {Engine::Second, 0, 0, {}, {}},
        {Engine::Second, 0, 2, {}, {}},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(std::string(engineName(tc.engine)) + ", MoveShips " + std::to_string(tc.moveShips)
                     + ", HistLine " + std::to_string(tc.histLine));
        const auto screen = makeScreen(tc.engine);
        kvSettingsManager::sharedInstance().setMoveShips(tc.moveShips);
        kvSettingsManager::sharedInstance().setHistLine(tc.histLine);
        FeedRow row = rowAt("h1", {50.0, 10.0});
        row.mtime = mtime;
        screen->selectedOnMap(row);
        ASSERT_NE(screen->harness().presented->selectedMarker(), nullptr);
        EXPECT_EQ(screen->harness().paths.sent, tc.onSelection);
        screen->harness().paths.sent.clear();
        screen->update(row);
        screen->update(row);
        EXPECT_EQ(screen->harness().paths.sent, tc.onTwoUpdates);
        kvSettingsManager::sharedInstance().setMoveShips(0);
    }
    kvSettingsManager::sharedInstance().setHistLine(1);
}

// The same against the simulator, through the path fetcher: the simulator's request log shows the
// selection's request with "tmestamp" only while MoveShips is off, and the requests of the
// following feed updates never with it, on both engines.
TEST(MapScreenEngines, TheSimulatorSeesTrackRefreshesWithoutATimeStamp)
{
    korvane::test::ScopedFeedSim sim(korvane::test::ScopedFeedSim::frozenWorld(400, 11));
    ASSERT_TRUE(sim.start());
    // The local clock stands where the world does: each aircraft is drawn near its feed position.
    const FrozenClock clock;
    const std::vector<FeedRow> served = servedRows(sim);
    ASSERT_FALSE(served.empty());
    const FeedRow row = served.front();
    const std::string target = "/APPAPI/planeFlightPath.php?adshex=" + row.adsHex.toStdString();
    const std::string withTime = target + "&tmestamp=" + std::to_string(qint64(row.mtime));

    for (Engine engine : {Engine::Platform, Engine::Second}) {
        for (int moveShips : {1, 0}) {
            SCOPED_TRACE(std::string(engineName(engine)) + ", MoveShips " + std::to_string(moveShips));
            sim->clearRecentRequests();
            const auto screen = makeScreen(engine);
            MapScreenHarnessBase &h = screen->harness();
            h.paths.forward = true;
            kvSettingsManager::sharedInstance().setMoveShips(moveShips);
            kvSettingsManager::sharedInstance().setHistLine(1);
            // Each request is answered before the next one is made (a newer one would cancel it).
            screen->selectedOnMap(row);
            ASSERT_NE(h.presented->selectedMarker(), nullptr);
            ASSERT_TRUE(pathAnswered(h));
            screen->update(row);
            ASSERT_TRUE(pathAnswered(h));
            screen->update(row);
            ASSERT_TRUE(pathAnswered(h));
            const std::vector<std::string> expected{moveShips ? target : withTime, target, target};
            EXPECT_EQ(pathRequests(sim), expected);
            kvSettingsManager::sharedInstance().setMoveShips(0);
        }
    }
}

// A click on an aircraft's marker selects it and asks the simulator for its track once, on both
// engines, with and without the moving aircraft: also when the click moves the selection from
// another aircraft.
TEST(MapScreenEngines, AClickOnAnAircraftAsksForItsTrackOnce)
{
    korvane::test::ScopedFeedSim sim(korvane::test::ScopedFeedSim::frozenWorld(400, 11));
    ASSERT_TRUE(sim.start());
    const std::vector<FeedRow> served = servedRows(sim);
    ASSERT_GE(served.size(), 2u);
    // Two aircraft the simulator knows, placed apart in the area shown (clear of each other's
    // callouts, which open above a marker), their positions of now (reckoned on from here).
    std::vector<FeedRow> rows{served[0], served[1]};
    rows[0].lat = 50.0, rows[0].lon = 10.0;
    rows[1].lat = 49.7, rows[1].lon = 10.5;
    for (FeedRow &row : rows)
        row.mtime = double(QDateTime::currentSecsSinceEpoch());

    for (Engine engine : {Engine::Platform, Engine::Second}) {
        for (int moveShips : {1, 0}) {
            SCOPED_TRACE(std::string(engineName(engine)) + ", MoveShips " + std::to_string(moveShips));
            const auto screen = makeScreen(engine);
            MapScreenHarnessBase &h = screen->harness();
            h.paths.forward = true;
            kvSettingsManager::sharedInstance().setMoveShips(moveShips);
            kvSettingsManager::sharedInstance().setHistLine(1);
            screen->showArea({50.0, 10.0});
            h.merge(rows);
            h.fillTick();
            screen->settleAll();
            for (const FeedRow &row : rows) {
                SCOPED_TRACE(row.adsHex.toStdString());
                const auto plane = h.feed.getPlaneObject(row.adsHex);
                ASSERT_TRUE(plane);
                const auto asked = KVPathRequest::forPlane(*plane, 1, moveShips);
                ASSERT_TRUE(asked);
                h.paths.sent.clear();
                sim->clearRecentRequests();
                ASSERT_TRUE(screen->click(plane));
                ASSERT_EQ(h.presented->selectedMarker(), plane);
                ASSERT_TRUE(pathAnswered(h));
                EXPECT_EQ(h.paths.sent, QList<KVPathRequest>{*asked});
                const QString target = asked->timestamp
                                           ? kvFlightPathDataManager::pathForRequest(row.adsHex, qint64(*asked->timestamp))
                                           : kvFlightPathDataManager::pathForRequest(row.adsHex);
                EXPECT_EQ(pathRequests(sim), std::vector<std::string>{target.toStdString()});
            }
            kvSettingsManager::sharedInstance().setMoveShips(0);
        }
    }
}

// A delayed aircraft of the simulator (scheduled data, its row minutes old) selected from another
// screen: a search result, the launch link and the push alert's "View", on both engines. While
// the screens dead-reckon, the map centres on where its marker is drawn, tens of miles ahead of
// the feed position, and the marker and its callout are in view; with MoveShips off the map
// centres on the feed position, where the marker stays.
TEST_F(DelayedAircraftOnBothEngines, ASelectedDelayedAircraftIsCentredWhereItsMarkerIsDrawn)
{
    const Coordinate feedPosition{delayed.lat, delayed.lon};
    const Coordinate estimate = LocationGeodesy::newLocationAtDistance(
        feedPosition, metresAhead, delayed.heading * LocationGeodesy::kDegreesToRadians);

    enum class Path { Search, LaunchLink, PushView };
    const char *pathNames[] = {"search", "launch link", "push alert View"};
    for (Engine engine : {Engine::Platform, Engine::Second}) {
        for (Path path : {Path::Search, Path::LaunchLink, Path::PushView}) {
            for (int moveShips : {1, 0}) {
                SCOPED_TRACE(std::string(engineName(engine)) + ", " + pathNames[int(path)] + ", MoveShips "
                             + std::to_string(moveShips));
                const auto screen = makeScreen(engine);
                MapScreenHarnessBase &h = screen->harness();
                kvSettingsManager::sharedInstance().setMoveShips(moveShips);
                screen->showArea({feedPosition.latitude + 20.0, feedPosition.longitude});
                h.merge({delayed});
                const auto plane = h.feed.getPlaneObject(delayed.adsHex);
                ASSERT_TRUE(plane);
                switch (path) {
                case Path::Search:
                    screen->select(plane);
                    break;
                case Path::LaunchLink:
                    h.feed.processLaunchWithFlightNo(delayed.planeFlightNo);
                    h.merge({delayed});
                    break;
                case Path::PushView: {
                    h.push.setNeedsLoading(true);
                    h.push.setLastCustom(QVariantMap{
                        {QStringLiteral("alert"), QVariantMap{{QStringLiteral("loc-key"), QStringLiteral("Seen")}}}});
                    h.feed.processAPNSWithAdsHex(delayed.adsHex);
                    h.merge({delayed});
                    QPointer<platform::AlertView> alert = h.presented->lastAlertView();
                    ASSERT_TRUE(alert);
                    alert->buttonAtIndex(1)->click();
                    break;
                }
                }
                screen->settleAll();
                h.fillTick(); // the platform map selects an aircraft once its marker is added
                screen->settleAll();
                EXPECT_EQ(h.presented->selectedMarker(), plane);

                const Coordinate expected = moveShips ? estimate : feedPosition;
                EXPECT_TRUE(nearCoordinate(screen->centre(), expected, 1e-6))
                    << screen->centre().latitude << ", " << screen->centre().longitude;
                const QRectF view = screen->viewRect();
                const auto marker = screen->drawnMarker(plane);
                EXPECT_TRUE(marker) << "no marker";
                if (marker) {
                    EXPECT_LT(QLineF(*marker, view.center()).length(), 2.0) << marker->x() << ", " << marker->y();
                }
                const auto callout = screen->callout();
                EXPECT_TRUE(callout) << "no callout";
                if (callout) {
                    EXPECT_TRUE(view.contains(*callout)) << callout->x() << ", " << callout->y() << " "
                                                         << callout->width() << " x " << callout->height();
                }
            }
        }
    }
    kvSettingsManager::sharedInstance().setMoveShips(0);
}

// A delayed aircraft of the simulator selected and followed (FollowPlane on) while the screens
// dead-reckon, on both engines, at a zoom where its feed position lies outside the view around
// its marker: after each of two feed updates the map centres on the marker, the marker and its
// callout are in view, and the count of aircraft in view includes it.
TEST_F(DelayedAircraftOnBothEngines, AFollowedDelayedAircraftStaysInTheMiddleOfTheViewAndIsCounted)
{

    for (Engine engine : {Engine::Platform, Engine::Second}) {
        SCOPED_TRACE(engineName(engine));
        const auto screen = makeScreen(engine);
        MapScreenHarnessBase &h = screen->harness();
        kvSettingsManager::sharedInstance().setMoveShips(1);
        kvSettingsManager::sharedInstance().setFollowPlane(1);
        h.merge({delayed});
        const auto plane = h.feed.getPlaneObject(delayed.adsHex);
        ASSERT_TRUE(plane);
        screen->select(plane);
        screen->settleAll();
        h.fillTick();
        screen->settleAll();
        ASSERT_EQ(h.presented->selectedMarker(), plane);
        // Zoomed in around the marker: a view about 60 nm wide, its feed position outside it.
        screen->showAreaAtZoom(plane->coordinate(), 10.0);
        const QRectF view = screen->viewRect();
        ASSERT_FALSE(view.contains(screen->pointFor({delayed.lat, delayed.lon}))) << "the feed position is out of view";

        for (int update = 1; update <= 2; ++update) {
            SCOPED_TRACE("update " + std::to_string(update));
            clock.advance(20.0);
            screen->update(delayed);
            h.fillTick();
            screen->settleAll();
            EXPECT_EQ(h.presented->selectedMarker(), plane);
            const auto marker = screen->drawnMarker(plane);
            ASSERT_TRUE(marker) << "no marker";
            EXPECT_LT(QLineF(*marker, view.center()).length(), 2.0) << marker->x() << ", " << marker->y();
            EXPECT_TRUE(nearCoordinate(screen->centre(), plane->coordinate(), 1e-6));
            const auto callout = screen->callout();
            EXPECT_TRUE(callout && view.contains(*callout)) << "the callout is in view";
            EXPECT_EQ(countText(*screen), KVMapBaseViewController::planeCountText(1, 1));
        }
        kvSettingsManager::sharedInstance().setMoveShips(0);
        kvSettingsManager::sharedInstance().setFollowPlane(0);
    }
}

// A delayed aircraft on the map, not selected, drawn in a view that its feed position lies
// outside of, while the screens dead-reckon, on both engines: a feed update puts its feed
// position back, yet the map still counts it, keeps its marker where it is drawn and keeps it
// through the next settle of the map.
TEST_F(DelayedAircraftOnBothEngines, AnUnselectedDelayedAircraftDrawnInViewStaysCountedAndShownAcrossAnUpdate)
{
    const Coordinate feedPosition{delayed.lat, delayed.lon};

    for (Engine engine : {Engine::Platform, Engine::Second}) {
        SCOPED_TRACE(engineName(engine));
        const auto screen = makeScreen(engine);
        MapScreenHarnessBase &h = screen->harness();
        kvSettingsManager::sharedInstance().setMoveShips(1);
        h.merge({delayed});
        const auto plane = h.feed.getPlaneObject(delayed.adsHex);
        ASSERT_TRUE(plane);
        // Put on the map from a wider view, then zoomed in around where it is drawn.
        screen->showAreaAtZoom(feedPosition, 7.0);
        h.fillTick();
        screen->settleAll();
        ASSERT_TRUE(h.onMap(delayed.adsHex));
        screen->showAreaAtZoom(plane->coordinate(), 10.0);
        const QRectF view = screen->viewRect();
        const auto inView = [&] {
            const auto marker = screen->drawnMarker(plane);
            return h.onMap(delayed.adsHex) && marker && view.contains(*marker);
        };
        ASSERT_TRUE(inView());
        ASSERT_FALSE(view.contains(screen->pointFor(feedPosition))) << "the feed position is out of view";
        EXPECT_EQ(countText(*screen), KVMapBaseViewController::planeCountText(1, 1));

        clock.advance(20.0);
        screen->update(delayed);
        h.fillTick();
        screen->settleAll();
        EXPECT_TRUE(inView()) << "after the update";
        EXPECT_EQ(countText(*screen), KVMapBaseViewController::planeCountText(1, 1)) << "after the update";

        // A small move: the map settles again and keeps the marker.
        screen->showAreaAtZoom(screen->coordinateAt(view.center() + QPointF(2.0, 0.0)), 10.0);
        for (int tick = 0; tick < 5; ++tick)
            h.fillTick(); // the platform map's removal queue drains on its own timer
        screen->settleAll();
        EXPECT_TRUE(inView()) << "after the map settled";
        EXPECT_EQ(countText(*screen), KVMapBaseViewController::planeCountText(1, 1)) << "after the map settled";
        kvSettingsManager::sharedInstance().setMoveShips(0);
    }
}

// A push alert's "View" zooms in on its aircraft; then a delayed aircraft is picked in Search while
// the screens dead-reckon, on both engines, at the phone's size, where the feed position lies
// well outside the view around the marker. A feed update may come at any step of the selection:
// before the map has settled, before the fill has put the aircraft on the map, or after. Each time
// the map shows the delayed aircraft's marker in the middle of the view with its callout, and
// counts it.
TEST_F(DelayedAircraftOnBothEngines, ASearchPickAfterAPushViewShowsTheDelayedAircraftWhenAnUpdateComesMeanwhile)
{
    // The push alert's aircraft, far from the delayed one.
    const FeedRow alerted = rowAt(QStringLiteral("a1"), {delayed.lat > 0.0 ? -30.0 : 30.0, delayed.lon});

    enum class UpdateAt { BeforeSettling, BeforeTheFill, AfterTheFill };
    const char *updateNames[] = {"update before the map settles", "update before the fill", "update after the fill"};
    for (Engine engine : {Engine::Platform, Engine::Second}) {
        for (UpdateAt at : {UpdateAt::BeforeSettling, UpdateAt::BeforeTheFill, UpdateAt::AfterTheFill}) {
            SCOPED_TRACE(std::string(engineName(engine)) + ", " + updateNames[int(at)]);
            const auto screen = makeScreen(engine, true, false, kPhoneSize);
            MapScreenHarnessBase &h = screen->harness();
            kvSettingsManager::sharedInstance().setMoveShips(1);
            h.merge({alerted, delayed});
            h.push.setNeedsLoading(true);
            h.push.setLastCustom(QVariantMap{
                {QStringLiteral("alert"), QVariantMap{{QStringLiteral("loc-key"), QStringLiteral("Seen")}}}});
            h.feed.processAPNSWithAdsHex(alerted.adsHex);
            h.merge({alerted, delayed});
            QPointer<platform::AlertView> alert = h.presented->lastAlertView();
            ASSERT_TRUE(alert);
            alert->buttonAtIndex(1)->click();
            screen->settleAll();
            h.fillTick();
            screen->settleAll();
            ASSERT_EQ(h.presented->selectedMarker(), h.feed.getPlaneObject(alerted.adsHex));

            const auto plane = h.feed.getPlaneObject(delayed.adsHex);
            ASSERT_TRUE(plane);
            clock.advance(5.0);
            screen->select(plane); // the search result
            const auto update = [&] {
                clock.advance(5.0);
                h.merge({alerted, delayed});
            };
            if (at == UpdateAt::BeforeSettling)
                update();
            screen->settleAll();
            if (at == UpdateAt::BeforeTheFill)
                update();
            h.fillTick();
            screen->settleAll();
            if (at == UpdateAt::AfterTheFill)
                update();
            h.fillTick();
            screen->settleAll();

            EXPECT_EQ(h.presented->selectedMarker(), plane);
            const QRectF view = screen->viewRect();
            const auto marker = screen->drawnMarker(plane);
            ASSERT_TRUE(marker) << "no marker";
            EXPECT_TRUE(view.adjusted(view.width() / 4, view.height() / 4, -view.width() / 4, -view.height() / 4)
                            .contains(*marker))
                << marker->x() << ", " << marker->y();
            const auto callout = screen->callout();
            EXPECT_TRUE(callout && view.contains(*callout)) << "the callout is in view";
            EXPECT_GE(h.presented->visiblePlaneCount(), 1);
            EXPECT_TRUE(h.mc()->backingMapView().objectsInMapRect(h.mc()->visibleMapRect()).size()
                        == std::size_t(h.presented->visiblePlaneCount()));
            kvSettingsManager::sharedInstance().setMoveShips(0);
        }
    }
}

// Views across the antimeridian (over Fiji) at zoom 5 and 8, and one away from it, on both
// engines: the count of aircraft in view, the markers the fill puts on the map and those that
// stay once the map has settled again after a small move are exactly the aircraft in view:
// aircraft on both sides of the meridian in view, none of the aircraft at the same latitudes
// round the world or just beyond the view's edges.
TEST(MapScreenEngines, ViewsAcrossTheAntimeridianCountAndShowTheAircraftInView)
{
    struct View {
        const char *name;
        Coordinate centre;
        double zoom;
        bool acrossTheMeridian;
    };
    const View views[] = {
        {"across the meridian, zoom 5", {-17.5, 180.0}, 5.0, true},
        {"across the meridian, zoom 8", {-17.5, 179.9}, 8.0, true},
        {"west of the meridian, zoom 8", {-17.5, 170.0}, 8.0, false},
    };
    for (Engine engine : {Engine::Platform, Engine::Second}) {
        for (const View &v : views) {
            SCOPED_TRACE(std::string(engineName(engine)) + ", " + v.name);
            const auto screen = makeScreen(engine);
            MapScreenHarnessBase &h = screen->harness();
            screen->showAreaAtZoom(v.centre, v.zoom);
            const QRectF box = screen->viewRect();

            std::vector<FeedRow> rows;
            QStringList inView;
            bool east = false, west = false;
            const double fractions[] = {0.1, 0.3, 0.45, 0.55, 0.7, 0.9};
            for (double fx : fractions) {
                for (double fy : {0.2, 0.8}) {
                    const Coordinate c = screen->coordinateAt({fx * box.width(), fy * box.height()});
                    const QString hex = QStringLiteral("in%1").arg(rows.size());
                    rows.push_back(rowAt(hex, c));
                    inView.append(hex);
                    east = east || c.longitude > 0.0;
                    west = west || c.longitude < 0.0;
                }
            }
            ASSERT_EQ(east && west, v.acrossTheMeridian) << "aircraft on both sides of the meridian";
            // Just beyond the edges, and at the same latitudes round the world.
            for (double fx : {-0.15, 1.15}) {
                for (double fy : {0.2, 0.8})
                    rows.push_back(rowAt(QStringLiteral("edge%1").arg(rows.size()),
                                         screen->coordinateAt({fx * box.width(), fy * box.height()})));
            }
            for (double lon : {-135.0, -90.0, -45.0, 45.0, 90.0, 135.0, 180.0}) {
                for (double fy : {0.2, 0.8}) {
                    const double lat = screen->coordinateAt({0.5 * box.width(), fy * box.height()}).latitude;
                    rows.push_back(rowAt(QStringLiteral("far%1").arg(rows.size()), {lat, v.centre.longitude + lon}));
                }
            }
            h.merge(rows);
            EXPECT_EQ(countText(*screen), KVMapBaseViewController::planeCountText(int(inView.size()), int(rows.size())));

            const auto shown = [&] {
                QStringList on;
                for (const FeedRow &row : rows)
                    if (h.onMap(row.adsHex))
                        on.append(row.adsHex);
                return on;
            };
            h.fillTick();
            screen->settleAll();
            EXPECT_EQ(shown(), inView) << "the fill";

            // A small move: the map settles again and keeps the markers in view.
            screen->showAreaAtZoom(screen->coordinateAt(box.center() + QPointF(2.0, 0.0)), v.zoom);
            for (int tick = 0; tick < 5; ++tick)
                h.fillTick(); // the platform map's removal queue drains on its own timer
            screen->settleAll();
            EXPECT_EQ(shown(), inView) << "after the map settled";
            EXPECT_EQ(countText(*screen), KVMapBaseViewController::planeCountText(int(inView.size()), int(rows.size())));
        }
    }
}

// A resize of the shown screen changes the region the map shows without moving it: the count
// of aircraft in view follows at once (no settle time, no feed update, no move of the map), on
// both engines. Aircraft: 5 in the middle, 4 just beyond each edge of the 800 x 600 view (inside
// the 1200 x 900 one) and 3 far away.
TEST(MapScreenEngines, AResizeUpdatesTheCountOfAircraftInViewAtOnce)
{
    for (Engine engine : {Engine::Platform, Engine::Second}) {
        SCOPED_TRACE(engineName(engine));
        const auto screen = makeScreen(engine);
        MapScreenHarnessBase &h = screen->harness();
        screen->showArea({50.0, 10.0});
        const platform::MapRect r = h.mc()->visibleMapRect();
        const auto at = [&r](double fx, double fy) {
            return platform::coordinateForMapPoint({r.minX() + fx * r.width(), r.minY() + fy * r.height()});
        };
        std::vector<FeedRow> rows;
        for (int i = 0; i < 5; ++i)
            rows.push_back(rowAt(QStringLiteral("m%1").arg(i), at(0.3 + 0.1 * i, 0.5)));
        rows.push_back(rowAt("w1", at(-0.1, 0.5)));
        rows.push_back(rowAt("e1", at(1.1, 0.5)));
        rows.push_back(rowAt("n1", at(0.5, -0.1)));
        rows.push_back(rowAt("s1", at(0.5, 1.1)));
        for (int i = 0; i < 3; ++i)
            rows.push_back(rowAt(QStringLiteral("f%1").arg(i), at(3.0 + i, 0.5)));
        h.merge(rows);
        ASSERT_EQ(countText(*screen), KVMapBaseViewController::planeCountText(5, 12));
        const platform::Coordinate centre = screen->centre();

        h.presented->view()->resize(1200, 900);
        KORVANE_TRY_COMPARE((h.executor->runAll(), countText(*screen)), KVMapBaseViewController::planeCountText(9, 12));
        EXPECT_TRUE(nearCoordinate(screen->centre(), centre, 1e-6)) << "a resize does not move the map";
        EXPECT_EQ(h.presented->visiblePlaneCount(), 9);

        // And back.
        h.presented->view()->resize(800, 600);
        KORVANE_TRY_COMPARE((h.executor->runAll(), countText(*screen)), KVMapBaseViewController::planeCountText(5, 12));
    }
}

// A resize runs the bounds check of a region change. On a first start without a position source
// the map is not moved and no bounds are stored: a resize stores the bounds of the resized view (as
// the engine builds them for the feed) and requests nothing, and the next area poll asks for them.
// Stored bounds that still hold the centre stay as they are.
TEST(MapScreenEngines, AResizeRunsTheBoundsCheckWithTheNewView)
{
    platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("kvHomeLocation"));
    platform::LocationManager::setSourceFactory([](QObject *) -> QGeoPositionInfoSource * { return nullptr; });
    for (Engine engine : {Engine::Platform, Engine::Second}) {
        SCOPED_TRACE(engineName(engine));
        {
            const auto screen = makeScreen(engine, false, true);
            MapScreenHarnessBase &h = screen->harness();
            h.merge({rowAt("c1", {50.0, 10.0})});
            ASSERT_FALSE(h.feed.mainBoundsArray()) << "showing the screen is no resize";
            h.requests.clear();
            const auto shownBefore = h.mc()->currentMapBounds(true);

            h.presented->view()->resize(1000, 760);
            KORVANE_TRY_VERIFY((h.executor->runAll(), h.feed.mainBoundsArray().has_value()));
            const platform::GeoBounds stored = *h.feed.mainBoundsArray();
            const auto expected = h.mc()->currentMapBounds(true);
            ASSERT_TRUE(expected);
            EXPECT_EQ(stored, *expected);
            EXPECT_NE(stored, *shownBefore);
            EXPECT_TRUE(h.requests.isEmpty()) << h.requests.join(QLatin1Char(' ')).toStdString();
            // The next area poll asks for the resized view's bounds.
            ASSERT_TRUE(h.feed.hasGotGlobalData());
            h.feed.updateLiveDataFromServerWithCurrentBounds();
            ASSERT_EQ(h.requests.size(), 1);
            EXPECT_EQ(h.requests.last(), h.feed.boundsPath(*expected));
        }
        {
            const auto screen = makeScreen(engine, true);
            MapScreenHarnessBase &h = screen->harness();
            const auto before = h.feed.mainBoundsArray();
            ASSERT_TRUE(before);
            h.requests.clear();
            h.presented->view()->resize(1000, 760);
            h.settle();
            EXPECT_EQ(h.feed.mainBoundsArray(), before);
            EXPECT_TRUE(h.requests.isEmpty()) << h.requests.join(QLatin1Char(' ')).toStdString();
        }
    }
    platform::LocationManager::setSourceFactory({});
    for (platform::AlertView *alert : platform::AlertView::visibleAlertViews())
        delete alert;
}

namespace {

// Installs the hand-fed source for every location manager while it lives.
struct HandSources {
    QList<QPointer<mapscreen::HandFedPositionSource>> made;
    HandSources()
    {
        platform::LocationManager::setSourceFactory([this](QObject *parent) -> QGeoPositionInfoSource * {
            auto *source = new mapscreen::HandFedPositionSource(parent);
            made.append(source);
            return source;
        });
    }
    ~HandSources()
    {
        platform::LocationManager::setSourceFactory({});
        platform::LocationManager::setAuthorizationStatus(platform::AuthorizationStatus::NotDetermined);
    }
    void deliver(Coordinate c)
    {
        for (const auto &source : made)
            if (source && source->running)
                source->deliver(c);
    }
    int running() const
    {
        return int(std::count_if(made.begin(), made.end(), [](const auto &s) { return s && s->running; }));
    }
};

// The user-location dot's blue (both engines draw a blue dot with a white ring).
bool userDotAt(QWidget *map, QPointF at)
{
    const QImage image = map->grab().toImage();
    const QColor c = image.pixelColor((at * image.devicePixelRatio()).toPoint());
    return c.blue() > 200 && c.red() < 100 && c.green() < 170;
}

} // namespace

// "Show User Location" on: the screen's map reads the device's position and draws the user's
// mark where the fix is; off: the mark is gone and the position is no longer read.
TEST(MapScreenEngines, ShowUserLocationDrawsTheMarkAtTheDevicesPosition)
{
    for (Engine engine : {Engine::Platform, Engine::Second}) {
        SCOPED_TRACE(engineName(engine));
        const auto screen = makeScreen(engine);
        const Coordinate area{50.0, 10.0};
        screen->showArea(area);
        HandSources sources;
        auto &settings = kvSettingsManager::sharedInstance();

        // Off: nothing is read, nothing drawn.
        settings.setUserLocation(0);
        screen->harness().presented->updateScreen(false);
        EXPECT_EQ(sources.running(), 0);

        settings.setUserLocation(1);
        screen->harness().presented->updateScreen(false);
        ASSERT_EQ(sources.running(), 1);
        const Coordinate here{50.1, 10.2};
        sources.deliver(here);
        screen->settleAll();

        QWidget *mapWidget = nullptr;
        QPointF at;
        if (engine == Engine::Platform) {
            auto &p = static_cast<PlatformScreen &>(*screen).h;
            mapWidget = p.map();
            const auto user = p.map()->userLocation();
            ASSERT_TRUE(nearCoordinate(user->coordinate(), here));
            const auto shown = p.mc()->annotations();
            EXPECT_NE(std::find(shown.begin(), shown.end(), user), shown.end());
            const auto view = p.map()->viewForAnnotation(user);
            ASSERT_NE(view, nullptr);
            at = p.map()->convertCoordinateToPoint(here);
            EXPECT_EQ(view->reuseIdentifier(), QStringLiteral("UserLocation"));
        } else {
            auto &g = static_cast<SecondScreen &>(*screen).h;
            mapWidget = g.map();
            ASSERT_TRUE(g.map()->myLocation().has_value());
            EXPECT_TRUE(nearCoordinate(*g.map()->myLocation(), here));
            at = g.map()->projection().pointForCoordinate(here);
        }
        ASSERT_TRUE(QRectF(QPointF(0, 0), mapWidget->size()).contains(at));
        EXPECT_TRUE(userDotAt(mapWidget, at));

        settings.setUserLocation(0);
        screen->harness().presented->updateScreen(false);
        screen->settleAll();
        EXPECT_FALSE(userDotAt(mapWidget, at));
        EXPECT_EQ(sources.running(), 0);
        if (engine == Engine::Platform) {
            auto &p = static_cast<PlatformScreen &>(*screen).h;
            const auto shown = p.mc()->annotations();
            EXPECT_EQ(std::find(shown.begin(), shown.end(), p.map()->userLocation()), shown.end());
        }
    }
}

namespace {

int locationAlerts()
{
    int n = 0;
    for (platform::AlertView *alert : platform::AlertView::visibleAlertViews())
        n += alert->message() == QStringLiteral("Please enable location services") ? 1 : 0;
    return n;
}

// Presses the OK button of every location alert shown.
void dismissLocationAlerts()
{
    for (platform::AlertView *alert : platform::AlertView::visibleAlertViews())
        if (alert->message() == QStringLiteral("Please enable location services"))
            alert->buttonAtIndex(0)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// A first start without a home location whose position source never answers: after 30 s the
// "Please enable location services" alert, once. Using the map afterwards never brings it back:
// zooming, a screen presented over the map and closed, "Show User Location" (whose own reading of
// the position is refused), another first-start screen of either engine. Only a refused access of
// the first start's own location request shows it once more, as the platform asks.
TEST(MapScreenEngines, TheLocationAlertShowsOnceThroughOrdinaryUse)
{
    platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("kvHomeLocation"));
    for (Engine engine : {Engine::Platform, Engine::Second}) {
        SCOPED_TRACE(engineName(engine));
        KVMapBaseViewController::forgetLocationAlertsShown();
        HandSources sources;
        auto &settings = kvSettingsManager::sharedInstance();
        settings.setUserLocation(0);
        {
            const auto screen = makeScreen(engine, true, true);
            MapScreenHarnessBase &h = screen->harness();
            KVMapBaseViewController *map = h.presented;
            ASSERT_NE(map->locationManager(), nullptr);
            EXPECT_EQ(locationAlerts(), 0);
            h.clock->advance(KVMapBaseViewController::kFirstFixWait);
            h.executor->runAll();
            ASSERT_EQ(locationAlerts(), 1);
            dismissLocationAlerts();
            ASSERT_EQ(locationAlerts(), 0);

            // Zooming and moving.
            screen->showArea({48.0, 2.0});
            h.clock->advance(60.0);
            h.executor->runAll();
            EXPECT_EQ(locationAlerts(), 0) << "after a move";

            // A screen over the map, closed again.
            auto *other = new platform::ViewController;
            map->presentViewController(other, false);
            KORVANE_TRY_VERIFY(map->presentedViewController() == other);
            h.clock->advance(60.0);
            map->dismissViewController(false);
            KORVANE_TRY_VERIFY(map->presentedViewController() == nullptr);
            h.executor->runAll();
            EXPECT_EQ(locationAlerts(), 0) << "after closing a screen";

            // Show User Location: the map reads the position itself; here that is refused.
            settings.setUserLocation(1);
            map->updateScreen(false);
            ASSERT_EQ(sources.running(), 2);
            for (const auto &source : sources.made)
                if (source && source->running && source->parent() != map->locationManager())
                    source->refuse();
            h.executor->runAll();
            EXPECT_EQ(platform::LocationManager::authorizationStatus(), platform::AuthorizationStatus::Denied);
            EXPECT_EQ(locationAlerts(), 0) << "after Show User Location";
            settings.setUserLocation(0);
            map->updateScreen(false);

            // The first start's own request refused: once more, and only once.
            auto *own = dynamic_cast<mapscreen::HandFedPositionSource *>(map->locationManager()->source());
            ASSERT_NE(own, nullptr);
            ASSERT_TRUE(map->locationManager()->isUpdatingLocation());
            own->refuse();
            EXPECT_EQ(locationAlerts(), 1) << "a refused access";
            dismissLocationAlerts();
            own->refuse();
            h.clock->advance(60.0);
            h.executor->runAll();
            EXPECT_EQ(locationAlerts(), 0) << "refused again";
        }
        // Another first-start screen of either engine asks nothing more.
        for (Engine next : {Engine::Platform, Engine::Second}) {
            const auto again = makeScreen(next, true, true);
            again->harness().clock->advance(KVMapBaseViewController::kFirstFixWait + 1.0);
            again->harness().executor->runAll();
            EXPECT_EQ(locationAlerts(), 0) << "a new screen of the " << engineName(next);
        }
        platform::LocationManager::setAuthorizationStatus(platform::AuthorizationStatus::NotDetermined);
    }
    KVMapBaseViewController::forgetLocationAlertsShown();
}
