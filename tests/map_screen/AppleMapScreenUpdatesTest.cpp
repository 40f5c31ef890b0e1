// The platform-map screen between feed updates and around them: what it does when the settings
// screen closes, the panel of a pushed aircraft that is gone, the tracking modes, following the
// selected aircraft and re-asking its track, deselection, the removal queue and the relocation
// cap after a move, the fill's cell cap, and the teardown. Driven by hand (AppleMapScreenHarness).
#include "map/QUILOverlayLineView.h"

#include "core/clock/kvTimeManager.h"
#include "core/settings/kvSettingsManager.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/map/MapAnnotationView.h"
#include "platform/map/MapView.h"
#include "platform/ui/InformationPanel.h"
#include "platform/ui/ViewController.h"

#include "ui/KVScreenRouter.h"

#include "tests/map_screen/AppleMapScreenHarness.h"
#include "tests/map_screen/MapScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace mapscreen;
using platform::Coordinate;
using platform::MapPoint;

namespace {

// The texts of the labels the screen shows now, joined by newlines.
// The title and subtitle of the information panel the view shows now; empty without one.
QString shownText(QWidget *root)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const platform::InformationPanel *panel = platform::InformationPanel::panelInView(root);
    if (!panel || !panel->isVisible())
        return QString();
    EXPECT_EQ(panel->type(), platform::InformationPanelType::Notice);
    return panel->title() + QLatin1Char('\n') + panel->subtitle();
}

class AppleMapScreenUpdates : public ::testing::Test, protected AppleMapScreenHarness
{
protected:
    ~AppleMapScreenUpdates() override { KVScreenRouter::sharedInstance().clear(); }

    // A merged aircraft on the map, selected through the screen.
    std::shared_ptr<QUILPlane> selectedOnMap(const FeedRow &row)
    {
        map()->setRegion({{row.lat, row.lon}, {1.0, 1.0}}, false);
        settle();
        merge({row});
        fillTick();
        auto plane = feed.getPlaneObject(row.adsHex);
        screen->selectPlane(plane);
        settle();
        return plane;
    }

    // Aircraft a1 and b2 side by side, both on the map.
    std::pair<std::shared_ptr<QUILPlane>, std::shared_ptr<QUILPlane>> twoOnMap()
    {
        merge({rowAt("a1", {50.0, 10.0}), rowAt("b2", {50.1, 10.1})});
        fillTick();
        return {feed.getPlaneObject("a1"), feed.getPlaneObject("b2")};
    }
};

} // namespace

// The settings screen posts "com.quillmere.kvsettingschange" as it closes: the screen asks the
// feed for the whole world at once; when the settings screen has gone, the screen shows the
// settings' map type and user location, lets the screen sleep or not, and the next fill tick
// shows or hides the airports.
TEST_F(AppleMapScreenUpdates, ClosingTheSettingsRefreshesTheFeedAndTheScreenTakesTheNewSettings)
{
    KVScreenRouter::sharedInstance().setFactory(KVScreenRouter::Screen::Settings, [](const KVScreenRouter::Request &) {
        return new platform::ViewController;
    });
    map()->setRegion({{50.03, 8.57}, {1.0, 1.0}}, false); // Frankfurt: airports in view
    settle();
    fillTick();
    ASSERT_GT(airportsOnMap(), 0u);

    struct Case {
        const char *name;
        int mapType, userLocation, idleTimer, hideAirports;
        platform::MapType shownType;
        bool userLocationShown, sleepDisabled, airportsShown;
    };
    const Case cases[] = {
        {"satellite, location, no sleep, no airports", 1, 1, 0, 1, platform::MapType::Satellite, true, true, false},
        {"hybrid, no location, sleep, airports", 2, 0, 1, 0, platform::MapType::Hybrid, false, false, true},
        {"standard, location, no sleep, airports", 0, 1, 0, 0, platform::MapType::Standard, true, true, true},
    };
    auto &settings = kvSettingsManager::sharedInstance();
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        screen->settingsPress();
        ASSERT_TRUE(korvane::test::spinUntil([&] { return screen->presentedViewController() != nullptr; }));
        settings.setMapType(tc.mapType);
        settings.setUserLocation(tc.userLocation);
        settings.setIdleTimer(tc.idleTimer);
        settings.setHideAirports(tc.hideAirports);

        requests.clear();
        platform::NotificationCenter::defaultCenter().post(KVAppleMapViewController::kSettingsChangeNotification);
        executor->runAll();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_TRUE(requests[0].contains(QStringLiteral("ts=")) && !requests[0].contains(QStringLiteral("bounds=")))
            << "a whole-world request: " << requests[0].toStdString();

        screen->dismissViewController(false);
        ASSERT_TRUE(korvane::test::spinUntil([&] { return screen->presentedViewController() == nullptr; }));
        executor->runAll();
        EXPECT_EQ(map()->mapType(), tc.shownType);
        EXPECT_EQ(map()->showsUserLocation(), tc.userLocationShown);
        EXPECT_EQ(idleTimer.isDisabled(), tc.sleepDisabled);
        fillTick();
        EXPECT_EQ(airportsOnMap() > 0, tc.airportsShown);
    }
}

// A feed update or a new marker redraws only the markers that would look different: a turned
// aircraft, or every labelled one once the label setting changes; the others keep their drawing.
TEST_F(AppleMapScreenUpdates, UpdatesRedrawOnlyTheMarkersThatChanged)
{
    auto &settings = kvSettingsManager::sharedInstance();
    const int showLabels = settings.ShowFlightNo();
    const int displayType = settings.DisplayType();
    settings.setShowFlightNo(1);
    settings.setDisplayType(0);
    map()->setRegion({{50.05, 10.05}, {1.0, 1.0}}, false);
    settle();
    auto [a, b] = twoOnMap();
    ASSERT_TRUE(a && b);
    auto drawCount = [&](const std::shared_ptr<QUILPlane> &p) {
        map()->renderImage(1.0);
        const auto view = map()->viewForAnnotation(p.get());
        return view ? view->drawCount() : -1;
    };
    const int a0 = drawCount(a);
    const int b0 = drawCount(b);
    ASSERT_GE(a0, 1);
    ASSERT_GE(b0, 1);

    screen->updateScreen(false);
    EXPECT_EQ(drawCount(a), a0);
    EXPECT_EQ(drawCount(b), b0);

    FeedRow turned = a->row();
    turned.heading += 90;
    merge({turned, b->row()});
    screen->updateScreen(false);
    EXPECT_EQ(drawCount(a), a0 + 1);
    EXPECT_EQ(drawCount(b), b0);

    // Another aircraft joining the map leaves the markers already drawn as they are.
    merge({a->row(), b->row(), rowAt("c3", {50.05, 10.0})});
    fillTick();
    ASSERT_TRUE(onMap("c3"));
    EXPECT_EQ(drawCount(a), a0 + 1);
    EXPECT_EQ(drawCount(b), b0);

    settings.setDisplayType(2); // callsigns instead of registrations
    screen->updateScreen(false);
    EXPECT_EQ(drawCount(a), a0 + 2);
    EXPECT_EQ(drawCount(b), b0 + 1);
    settings.setDisplayType(displayType);
    settings.setShowFlightNo(showLabels);
}

// The feed reports that a pushed aircraft is not in the store: the screen shows the panel for
// 2.0 s and selects nothing.
TEST_F(AppleMapScreenUpdates, APushedAircraftThatIsGoneShowsTheNoLongerVisiblePanelForTwoSeconds)
{
    merge({rowAt("a1", {50.0, 10.0})});
    const QString text = QStringLiteral("This aircraft is no longer visible.");
    ASSERT_FALSE(shownText(screen->view()).contains(text));
    feed.processAPNSWithAdsHex(QStringLiteral("ffff01"));
    merge({rowAt("a1", {50.0, 10.0})});

    EXPECT_TRUE(shownText(screen->view()).contains(QStringLiteral("Alert!")));
    EXPECT_TRUE(shownText(screen->view()).contains(text));
    EXPECT_EQ(screen->selectedMarker(), nullptr);
    EXPECT_EQ(screen->markerToSelect(), nullptr);

    clock->advance(1.9);
    executor->runAll();
    EXPECT_TRUE(shownText(screen->view()).contains(text)) << "gone before 2.0 s";
    clock->advance(0.1);
    executor->runAll();
    EXPECT_TRUE(korvane::test::spinUntil([&] { return !shownText(screen->view()).contains(text); }))
        << "still shown after 2.0 s";
}

TEST_F(AppleMapScreenUpdates, TrackingModesSwitchTheLocationOffOrZoomToOneDegree)
{
    struct Case {
        const char *name;
        platform::UserTrackingMode mode;
        bool userLocationAfter;
        bool zoomsToOneDegree;
    };
    const Case cases[] = {
        {"none", platform::UserTrackingMode::None, false, false},
        {"follow", platform::UserTrackingMode::Follow, true, false},
        {"follow with heading", platform::UserTrackingMode::FollowWithHeading, true, true},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        map()->setRegion({{48.0, 11.0}, {4.0, 4.0}}, false);
        settle();
        mc()->setShowUserLocation(true);
        const auto before = map()->region();

        screen->didChangeUserTrackingMode(*map(), tc.mode, true);
        settle();
        const auto after = map()->region();
        EXPECT_EQ(map()->showsUserLocation(), tc.userLocationAfter);
        EXPECT_TRUE(nearCoordinate(after.center, before.center, 1e-4));
        const double shorter = std::min(after.span.latitudeDelta, after.span.longitudeDelta);
        if (tc.zoomsToOneDegree) {
            // The whole 1 x 1 degree square shows, filling the view in one direction.
            EXPECT_NEAR(shorter, 1.0, 0.01);
            EXPECT_GE(after.span.latitudeDelta, 1.0 - 1e-6);
            EXPECT_GE(after.span.longitudeDelta, 1.0 - 1e-6);
        } else {
            EXPECT_NEAR(shorter, std::min(before.span.latitudeDelta, before.span.longitudeDelta), 1e-6);
        }
    }
}

// After each feed update the selected aircraft is centred when the setting FollowPlane is on
// and the screen is visible; the seasonal aircraft (data type 99) always.
TEST_F(AppleMapScreenUpdates, UpdatesCentreTheSelectedAircraftWhenFollowedOrSeasonal)
{
    struct Case {
        const char *name;
        int dataType;
        int followPlane;
        bool visible;
        bool centred;
    };
    const Case cases[] = {
        {"followed while visible", 0, 1, true, true},
        {"followed but hidden", 0, 1, false, false},
        {"not followed", 0, 0, true, false},
        {"seasonal, not followed, hidden", 99, 0, false, true},
    };
    int n = 0;
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        kvSettingsManager::sharedInstance().setFollowPlane(tc.followPlane);
        const QString hex = QStringLiteral("f%1").arg(++n);
        const auto plane = selectedOnMap(rowAt(hex, {50.0, 10.0}, tc.dataType));
        ASSERT_EQ(screen->selectedMarker(), plane);
        if (!tc.visible)
            screen->viewDidDisappear(false);
        const Coordinate elsewhere{46.0, 4.0};
        map()->setRegion({elsewhere, {2.0, 2.0}}, false);
        settle();

        const Coordinate moved{50.3, 10.4};
        merge({rowAt(hex, moved, tc.dataType)});
        settle();
        ASSERT_TRUE(nearCoordinate(plane->threadedCoordinate(), moved));
        EXPECT_EQ(nearCoordinate(map()->centerCoordinate(), moved, 1e-4), tc.centred);
        if (!tc.centred) {
            EXPECT_TRUE(nearCoordinate(map()->centerCoordinate(), elsewhere, 1e-4));
        }
        if (!tc.visible)
            screen->viewDidAppear(false);
    }
}

// updateScreen makes the shown aircraft's texts again from the settings: a change of units
// shows in the callout of the selected aircraft at once, before any feed update.
TEST_F(AppleMapScreenUpdates, UpdateScreenRemakesTheShownAircraftsTextsFromTheSettings)
{
    auto &settings = kvSettingsManager::sharedInstance();
    settings.setMeasureType(0);
    const auto [a1, b2] = twoOnMap();
    screen->selectPlane(a1);
    settle();
    ASSERT_EQ(map()->calloutSubtitle(), QStringLiteral("LHR-FRA 30000ft 90°"));
    settings.setMeasureType(1);
    screen->updateScreen(false);
    settle();
    EXPECT_EQ(map()->calloutSubtitle(), QStringLiteral("LHR-FRA 9144m 90°"));
    EXPECT_EQ(b2->subtitle(), QStringLiteral("LHR-FRA 9144m 90°"));
    settings.setMeasureType(0);
}

// HistLine 1: every feed update asks for the selected aircraft's track again; otherwise never.
TEST_F(AppleMapScreenUpdates, UpdatesAskForTheSelectedAircraftsTrackAgainWhenTracksAreShown)
{
    kvSettingsManager::sharedInstance().setMoveShips(1);
    int n = 0;
    for (int histLine : {1, 0, 2}) {
        SCOPED_TRACE(histLine);
        kvSettingsManager::sharedInstance().setHistLine(histLine);
        const QString hex = QStringLiteral("h%1").arg(++n);
        FeedRow row = rowAt(hex, {50.0, 10.0});
        row.mtime = kvTimeManager::localTime();
        selectedOnMap(row);
        paths.sent.clear();
        merge({row});
        merge({row});
        const QList<KVPathRequest> expected =
            histLine == 1 ? QList<KVPathRequest>{{hex, std::nullopt}, {hex, std::nullopt}} : QList<KVPathRequest>{};
        EXPECT_EQ(paths.sent, expected);
    }
}

// The map's deselection goes to the base's bookkeeping: the aircraft stops following the feed,
// nothing is selected and the track line hides. It does so also for an aircraft that is not
// the screen's selection.
TEST_F(AppleMapScreenUpdates, DeselectionOnTheMapEndsTheSelectionAndHidesTheTrack)
{
    const auto [a1, b2] = twoOnMap();
    screen->selectPlane(a1);
    settle();
    ASSERT_EQ(screen->selectedMarker(), a1);
    ASSERT_TRUE(a1->isObservingUpdates());
    replyPath("a1");
    const auto line = screen->flightPathLineView();
    ASSERT_TRUE(line);
    ASSERT_FALSE(line->isHidden());

    map()->deselectAnnotation(a1, false); // a tap on the empty map
    EXPECT_EQ(screen->selectedMarker(), nullptr);
    EXPECT_FALSE(a1->isObservingUpdates());
    EXPECT_TRUE(line->isHidden());

    // The map deselects a1 while the screen's bookkeeping names b2.
    screen->selectPlane(a1);
    settle();
    screen->selectAnnotation(b2);
    ASSERT_TRUE(a1->isObservingUpdates());
    map()->deselectAnnotation(a1, false);
    EXPECT_FALSE(a1->isObservingUpdates()) << "the deselected aircraft still follows the feed";
    EXPECT_EQ(screen->selectedMarker(), nullptr);
}

// After a move, the objects that left the view are queued for removal, except the selected
// aircraft, which stays on the map.
TEST_F(AppleMapScreenUpdates, TheSelectedAircraftIsKeptOutOfTheRemovalQueue)
{
    const auto [a1, b2] = twoOnMap();
    screen->selectPlane(a1);
    settle();
    ASSERT_TRUE(onMap("a1"));
    ASSERT_TRUE(onMap("b2"));

    map()->setRegion({{40.0, -3.0}, {1.0, 1.0}}, false);
    settle();
    const auto &queued = map()->annotationsQueuedForRemoval();
    EXPECT_NE(std::find(queued.begin(), queued.end(), b2), queued.end());
    EXPECT_EQ(std::find(queued.begin(), queued.end(), a1), queued.end());
    clock->advance(kvMapView::kRemovalInterval);
    executor->runAll();
    EXPECT_FALSE(onMap("b2"));
    EXPECT_TRUE(onMap("a1"));
    EXPECT_EQ(screen->selectedMarker(), a1);
}

// After a move the aircraft shown in view are moved to their latest feed position, but only
// while fewer than 500 objects are in view.
TEST_F(AppleMapScreenUpdates, RelocationAfterAMoveStopsAtFiveHundredObjectsInView)
{
    map()->setRegion({{50.0, 10.0}, {1.0, 1.0}}, false);
    settle();
    ASSERT_GT(map()->zoomLevel(), 7u) << "no cull pass";
    std::vector<FeedRow> rows;
    for (int i = 0; i < 500; ++i)
        rows.push_back(rowAt(QStringLiteral("r%1").arg(i), {49.8 + (i / 25) * 0.02, 9.6 + (i % 25) * 0.03}));
    merge(rows);
    KVMapController::Annotations all;
    for (const auto &p : feed.getPlaneArray())
        all.push_back(p);
    mc()->addAnnotations(all);
    ASSERT_EQ(map()->annotationsInMapRect(map()->visibleMapRect()).size(), 500u);

    for (std::size_t shown : {500u, 499u}) {
        SCOPED_TRACE(shown);
        if (shown == 499u)
            mc()->removeAnnotations({all.back()});
        // The feed has moved every aircraft a little since its icon was placed.
        for (const auto &p : feed.getPlaneArray())
            p->setThreadedCoordinate({p->coordinate().latitude + 0.001, p->coordinate().longitude});
        map()->setCenterCoordinate({50.0, 10.0 + (shown == 500u ? 0.001 : -0.001)}, false);
        settle();
        int relocated = 0;
        for (const auto &a : map()->annotations()) {
            auto *p = dynamic_cast<QUILPlane *>(a.get());
            relocated += p && nearCoordinate(p->coordinate(), p->actualCoord(), 1e-9) ? 1 : 0;
        }
        EXPECT_EQ(relocated, shown == 500u ? 0 : 499);
    }
}

// The relocation of the aircraft around the view is worked out on the global queue in one
// batch; the main queue takes it in slices, each queued behind what came in meanwhile.
TEST_F(AppleMapScreenUpdates, RelocationOfThousandsIsAppliedInSlicesBehindOtherMainQueueWork)
{
    map()->setRegion({{50.0, 10.0}, {2.0, 2.0}}, false);
    settle();
    const std::size_t count = KVAppleMapViewController::kRelocationSlice * 2 + 10;
    std::vector<FeedRow> rows;
    for (std::size_t i = 0; i < count; ++i)
        rows.push_back(rowAt(QStringLiteral("s%1").arg(i), {49.5 + double(i % 50) * 0.02, 9.5 + double(i / 50) * 0.02}));
    merge(rows);
    executor->runAll();
    std::vector<std::shared_ptr<QUILPlane>> planes;
    for (const FeedRow &row : rows) {
        planes.push_back(feed.getPlaneObject(row.adsHex));
        ASSERT_TRUE(planes.back());
        ASSERT_FALSE(planes.back()->addedAsAnnotation());
        planes.back()->setThreadedCoordinate({planes.back()->coordinate().latitude + 0.001,
                                              planes.back()->coordinate().longitude});
    }
    const auto moved = [&] {
        std::size_t n = 0;
        for (const auto &p : planes)
            n += nearCoordinate(p->coordinate(), p->actualCoord(), 1e-9) ? 1 : 0;
        return n;
    };
    screen->updatePlaneLocationsUsingThreadedCoord(false);
    executor->runAll(kGlobalQueueLabel);
    ASSERT_EQ(executor->pending(kMainQueueLabel), 1u);
    executor->runNext(kMainQueueLabel);
    EXPECT_EQ(moved(), KVAppleMapViewController::kRelocationSlice);
    bool otherRan = false;
    platform::DispatchQueue::main()->async([&] { otherRan = true; });
    ASSERT_EQ(executor->pending(kMainQueueLabel), 2u);
    executor->runNext(kMainQueueLabel);
    EXPECT_EQ(moved(), 2 * KVAppleMapViewController::kRelocationSlice);
    EXPECT_FALSE(otherRan) << "the next slice waits behind the task queued before it";
    executor->runAll();
    EXPECT_TRUE(otherRan);
    EXPECT_EQ(moved(), count);
}

// With more aircraft in view than the total cap, the fill spreads new icons over a 3 x 3 grid:
// a cell that shows more than 33 annotations is skipped; one at 33 or just below takes aircraft
// until it has reached 33 (at least one), at most 10 a tick.
TEST_F(AppleMapScreenUpdates, FillCellsStopAtTheirCapOfThirtyThree)
{
    kvSettingsManager::sharedInstance().setHideAirports(1);
    map()->setRegion({{50.0, 10.0}, {2.0, 2.0}}, false);
    settle();
    const platform::MapRect r = map()->visibleMapRect();
    const auto cellOf = [&](MapPoint m) {
        return int((m.y - r.minY()) / (r.height() / 3)) * 3 + int((m.x - r.minX()) / (r.width() / 3));
    };
    // The feed: a 30 x 30 lattice, 100 aircraft in each cell, 20 points or more apart.
    const auto latticePoint = [&](double column, double row) {
        return MapPoint{r.minX() + (column + 0.5) * r.width() / 30, r.minY() + (row + 0.5) * r.height() / 30};
    };
    std::vector<FeedRow> rows;
    for (int i = 0; i < 900; ++i)
        rows.push_back(rowAt(QStringLiteral("c%1").arg(i), platform::coordinateForMapPoint(latticePoint(i % 30, i / 30))));
    merge(rows);

    struct Case {
        int shownBefore;
        int added;
    };
    // Cells, row by row from the top.
    const Case cases[9] = {{33, 1}, {32, 1}, {34, 0}, {30, 3}, {0, 10}, {23, 10}, {0, 10}, {0, 10}, {0, 10}};
    // Icons already shown in each cell, between the lattice points (clear of their boxes), so
    // that every aircraft of the feed is free to be taken.
    KVMapController::Annotations shownBefore;
    for (int cell = 0; cell < 9; ++cell) {
        for (int i = 0; i < cases[cell].shownBefore; ++i) {
            const MapPoint m = latticePoint((cell % 3) * 10 + i % 9 + 0.5, (cell / 3) * 10 + i / 9 + 0.5);
            ASSERT_EQ(cellOf(m), cell);
            shownBefore.push_back(planeAtPoint(QStringLiteral("s%1_%2").arg(cell).arg(i), m));
        }
    }
    mc()->addAnnotations(shownBefore);

    fillTick();
    int added[9] = {};
    for (const auto &a : map()->annotations()) {
        if (auto *p = dynamic_cast<QUILPlane *>(a.get()); p && p->adsHex().startsWith(QLatin1Char('c')))
            ++added[cellOf(p->mapPoint())];
    }
    for (int cell = 0; cell < 9; ++cell)
        EXPECT_EQ(added[cell], cases[cell].added) << "cell " << cell << " showing " << cases[cell].shownBefore;
}

// The teardown takes the on-map flag off every aircraft of the feed's list, so that a screen
// made next (an engine swap) starts with none shown.
TEST_F(AppleMapScreenUpdates, CleanupClearsTheOnMapFlagOfEveryAircraft)
{
    merge({rowAt("a1", {50.0, 10.0}), rowAt("b2", {50.1, 10.1}), rowAt("c3", {50.2, 9.9})});
    fillTick();
    const auto planes = feed.getPlaneArray();
    ASSERT_EQ(planes.size(), 3);
    for (const auto &p : planes)
        ASSERT_TRUE(p->addedAsAnnotation());
    screen->cleanup();
    for (const auto &p : planes)
        EXPECT_FALSE(p->addedAsAnnotation()) << p->adsHex().toStdString();
}

namespace {

// Records the regions the map canvas paints.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget *canvas) { canvas->installEventFilter(this); }
    std::vector<QRegion> painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted.push_back(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

} // namespace

// A feed update that moves the aircraft on the map shows them at their new places with no input:
// with Move Planes off (the markers jump to the feed positions), and with it on but more than 100
// aircraft in view (the markers do not glide there).
TEST_F(AppleMapScreenUpdates, AFeedUpdateDrawsTheMovedAircraftWithNoInput)
{
    struct Case {
        const char *name;
        int moveShips;
        int count;
    };
    const Case cases[] = {
        {"Move Planes off, a few aircraft in view", 0, 12},
        {"Move Planes on, more than 100 aircraft in view", 1, 120},
    };
    auto &settings = kvSettingsManager::sharedInstance();
    map()->setRegion({{50.0, 10.0}, {1.0, 1.0}}, false);
    settle();
    // The base map's names are all placed and drawn before each update: the frames asked for
    // after it are the screen's own.
    const auto baseMapStill = [&] {
        const auto stats = canvas->renderer().lastStats();
        return !stats.labelsPending && !stats.labelsDeferred;
    };
    PaintRecorder recorder(canvas);
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        settings.setMoveShips(tc.moveShips);
        const auto rows = [&](double north) {
            std::vector<FeedRow> list;
            for (int i = 0; i < tc.count; ++i) {
                list.push_back(rowAt(QStringLiteral("m%1x%2").arg(tc.count).arg(i),
                                     {49.75 + north + 0.04 * (i / 12), 9.7 + 0.05 * (i % 12)}));
                list.back().mtime = std::floor(kvTimeManager::localTime()); // reckoned from now
            }
            return list;
        };
        merge(rows(0.0));
        KVMapController::Annotations all;
        for (const auto &p : feed.getPlaneArray())
            all.push_back(p);
        mc()->addAnnotations(all);
        ASSERT_EQ(std::size_t(tc.count), map()->annotationsInMapRect(map()->visibleMapRect()).size());
        // The middle aircraft, well away from the screen's labels and buttons.
        const auto plane = feed.getPlaneObject(QStringLiteral("m%1x%2").arg(tc.count).arg(tc.count / 2 + 5));
        ASSERT_TRUE(plane);
        const auto view = map()->viewForAnnotation(plane.get());
        ASSERT_TRUE(view);
        const auto drawnAt = [&] { return view->frame().center() - view->centerOffset(); };
        const auto drawnWhereItIs = [&] {
            const QPointF want = map()->convertCoordinateToPoint(plane->coordinate());
            return std::abs(drawnAt().x() - want.x()) < 0.5 && std::abs(drawnAt().y() - want.y()) < 0.5;
        };
        ASSERT_TRUE(korvane::test::spinUntil([&] { return baseMapStill() && drawnWhereItIs(); }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(baseMapStill());
        const Coordinate before = plane->coordinate();
        recorder.painted.clear();

        merge(rows(0.05));
        ASSERT_FALSE(nearCoordinate(plane->coordinate(), before, 0.01)) << "the update moved it";
        const auto paintedThere = [&] {
            const QRect frame = view->frame().toAlignedRect();
            return std::any_of(recorder.painted.begin(), recorder.painted.end(),
                               [&](const QRegion &r) { return r.contains(frame); });
        };
        EXPECT_TRUE(korvane::test::spinUntil([&] { return drawnWhereItIs() && paintedThere(); }))
            << "drawn at " << drawnAt().x() << "," << drawnAt().y() << " after " << recorder.painted.size()
            << " paints";
        mc()->removeAnnotations(all);
    }
    settings.setMoveShips(0);
}
