// The platform-map screen's live marker cycle, pushes and selection, driven by hand (see
// AppleMapScreenHarness).
#include "map/QUILOverlayLine.h"
#include "map/QUILOverlayLineView.h"

#include "core/clock/kvTimeManager.h"

#include "platform/ui/AlertView.h"

#include "tests/map_screen/AppleMapScreenHarness.h"
#include "tests/map_screen/MapScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

using namespace mapscreen;
using platform::Coordinate;

namespace {

// Each test gets a fresh harness with the default arguments: an 800 by 600 view, map bounds
// already in the feed, and a screen made at zoom 8 over 50.0, 10.0 rather than as the launch makes
// it. The harness destructor cleans up and deletes the screen.
class AppleMapScreen : public ::testing::Test, protected AppleMapScreenHarness
{
};

} // namespace

// merge runs the diff, which only changes the index; fillTick is what puts indexed aircraft on the
// map. The second reply omits b2 and adds c3. b2 leaves the index and the map in that same merge,
// while c3 waits in the index for the next fill.
TEST_F(AppleMapScreen, DiffDropsLeftAircraftFromMapAndIndexAndAddsNewOnesToTheIndexOnly)
{
    merge({rowAt("a1", {50.0, 10.0}), rowAt("b2", {50.2, 10.3})});
    EXPECT_TRUE(inIndex("a1"));
    EXPECT_TRUE(inIndex("b2"));
    EXPECT_FALSE(onMap("a1")) << "the diff puts nothing on the map";
    fillTick();
    ASSERT_TRUE(onMap("a1"));
    ASSERT_TRUE(onMap("b2"));
    const auto b2 = feed.getPlaneObject("b2");

    // After this reply a1 and c3 are the two aircraft known. The count label therefore reads
    // planeCountText(2, 2) once the fill has drawn both.
    merge({rowAt("a1", {50.0, 10.0}), rowAt("c3", {49.8, 9.7})});
    EXPECT_FALSE(inIndex("b2"));
    EXPECT_FALSE(onMap("b2")) << "a dropped aircraft leaves the map at once";
    EXPECT_FALSE(b2->addedAsAnnotation());
    EXPECT_TRUE(inIndex("c3"));
    EXPECT_FALSE(onMap("c3"));
    EXPECT_TRUE(onMap("a1"));
    fillTick();
    EXPECT_TRUE(onMap("c3"));
    EXPECT_EQ(screen->countLabelOverlay()->textLabel()->text(), KVMapBaseViewController::planeCountText(2, 2));
}

// merge is called with false here, so the test steps the executor itself. runUpToTheDiffApply
// stops with the diff's apply queued on the main queue, after the diff has already read the
// aircraft list.
TEST_F(AppleMapScreen, APurgeRacingADiffDoesNotBringFilteredAircraftBack)
{
    merge({rowAt("a1", {50.0, 10.0})});
    // A reply with a new, low aircraft; its diff reads the list before the filter is set.
    FeedRow low = rowAt("b2", {50.1, 10.1});
    // 3000 is under the 10000 minimum height set below, so the filter removes b2.
    low.altitude = 3000.0;
    merge({rowAt("a1", {50.0, 10.0}), low}, false);
    runUpToTheDiffApply(*executor);
    ASSERT_GT(executor->pending(kMainQueueLabel), 0u) << "the diff's apply is waiting";
    const quint64 appliedBefore = screen->appliedDiffCount();

    // The filter screen closes: low aircraft are filtered out and the map rebuilds.
    kvFilterManager::sharedInstance().setKvMinHeight(QStringLiteral("10000"));
    // The minimum height only takes effect once the filter is switched on. purgeOldPlanes then
    // rebuilds the index without b2 before the stale apply runs.
    kvFilterManager::sharedInstance().setKvFilterSet(true);
    screen->purgeOldPlanes();
    EXPECT_FALSE(inIndex("b2"));

    executor->runAll(); // the late diff is dropped; a fresh one runs in its place
    EXPECT_FALSE(inIndex("b2")) << "a filtered aircraft came back through a late diff";
    EXPECT_TRUE(inIndex("a1"));
    EXPECT_EQ(screen->appliedDiffCount(), appliedBefore + 2); // the purge and the fresh diff
    fillTick();
    EXPECT_FALSE(onMap("b2"));
}

// Selecting a1 shows its callout. Only a path reply for the selected hex becomes the flight path
// line, and leaving the store undoes the selection, the line and the marker together.
TEST_F(AppleMapScreen, SelectedAircraftLeavingTheStoreIsDeselectedAndItsTrackRemoved)
{
    merge({rowAt("a1", {50.0, 10.0}), rowAt("b2", {50.2, 10.3})});
    fillTick();
    const auto a1 = feed.getPlaneObject("a1");
    screen->selectPlane(a1);
    executor->runAll();
    ASSERT_EQ(screen->selectedMarker(), a1);
    ASSERT_TRUE(map()->isCalloutShown());

    // A track asked for another aircraft earlier is not drawn for this one.
    replyPath("b2", {{50.0, 9.0, 1000}, {50.1, 9.5, 5000}});
    EXPECT_FALSE(screen->flightPathLine());
    replyPath("a1", {{49.0, 9.0, 50}, {49.5, 9.5, 20000}, {50.0, 10.0, 43000}});
    ASSERT_TRUE(screen->flightPathLine());
    const auto lineView = screen->flightPathLineView();
    ASSERT_TRUE(lineView);
    EXPECT_FALSE(lineView->isHidden());
    EXPECT_EQ(lineView->line(), screen->flightPathLine());
    // The line is drawn segment by segment, coloured by each point's altitude.
    const auto &line = *screen->flightPathLine();
    // Over the whole world rect the three path points give two segments: points 0 to 1 and 1 to 2.
    // The first segment starts at point 0 and the last one ends at point 2.
    const auto segments = QUILOverlayLineView::segmentsForMapRect(line, platform::MapRect::world(),
                                                                  map()->zoomScale(), 1.0);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].from, line.points()[0]);
    EXPECT_EQ(segments[1].to, line.points()[2]);
    // The end altitudes are 50 and 43000, so the line shows at least two colours.
    EXPECT_NE(QUILOverlayLineView::colorForHex(50), QUILOverlayLineView::colorForHex(43000));

    // a1 is missing from this reply. Removing it deselects it, drops the path line, takes its
    // marker off the map and stops it observing updates. The loop checks that no path line overlay
    // is left behind.
    merge({rowAt("b2", {50.2, 10.3})});
    EXPECT_EQ(screen->selectedMarker(), nullptr);
    EXPECT_FALSE(screen->flightPathLine());
    EXPECT_FALSE(onMap("a1"));
    EXPECT_FALSE(a1->isObservingUpdates());
    for (const auto &o : map()->overlays())
        EXPECT_FALSE(std::dynamic_pointer_cast<QUILOverlayLine>(o));
}

// Airports follow zoom level 5. A 1 by 1 degree region reaches at least level 5 and gets airports
// on the next fill. A 60 by 80 degree region falls below level 5, and the next fill removes them
// all.
TEST_F(AppleMapScreen, AirportsFollowTheZoomLevel)
{
    ASSERT_FALSE(screen->airports().isEmpty());
    map()->setRegion({{50.03, 8.57}, {1.0, 1.0}}, false);
    settle();
    ASSERT_GE(map()->zoomLevel(), 5u);
    fillTick();
    EXPECT_GT(airportsOnMap(), 0u);
    map()->setRegion({{50.0, 10.0}, {60.0, 80.0}}, false);
    settle();
    ASSERT_LT(map()->zoomLevel(), 5u);
    fillTick();
    EXPECT_EQ(airportsOnMap(), 0u);
}

TEST_F(AppleMapScreen, RegionChangeChecksTheStoredBounds)
{
    struct Case {
        const char *name;
        std::optional<platform::GeoBounds> stored;
        Coordinate centre;
        bool polls;
        bool stores;
    };
    // In the inside case, a 2 by 2 degree view centred at 50.5, 10.5 lies within the stored
    // bounds, so nothing is polled and the stored bounds stay as they were. In the outside case,
    // longitude 20.0 is past them, so one request goes out and the stored bounds are replaced.
    for (const Case &tc : {Case{"inside", platform::GeoBounds{52.0, 48.0, 13.0, 7.0}, {50.5, 10.5}, false, false},
                           Case{"outside", platform::GeoBounds{52.0, 48.0, 13.0, 7.0}, {50.0, 20.0}, true, true}}) {
        SCOPED_TRACE(tc.name);
        feed.setMainBoundsArray(tc.stored);
        // The request log is cleared for each case so it counts only the requests made by this
        // region change.
        requests.clear();
        map()->setRegion({tc.centre, {2.0, 2.0}}, false);
        settle();
        EXPECT_EQ(requests.size(), tc.polls ? 1 : 0) << requests.join(' ').toStdString();
        // (Before its first whole-world reply the feed turns the bounds poll into a whole-world
        // request; either way one request goes out at once.)
        const auto stored = feed.mainBoundsArray();
        ASSERT_TRUE(stored);
        if (tc.stores) {
            const auto expected = map()->getCurrentMapBounds(true);
            EXPECT_EQ(*stored, expected);
            // The stored north to south extent is the visible latitude span plus 2.0 degrees.
            EXPECT_NEAR(stored->north - stored->south, map()->region().span.latitudeDelta + 2.0, 1e-9);
        } else {
            EXPECT_EQ(*stored, *tc.stored);
        }
    }
}

// movePlanes moves a1 only while the screen is shown and the map is still. updateLocation puts a1
// back at 50.0, 10.0 before each check, so any change of coordinate comes from that call.
TEST_F(AppleMapScreen, MovesOnlyWhileStillVisibleAndUnderTheCountCap)
{
    kvSettingsManager::sharedInstance().setMoveShips(1);
    FeedRow row = rowAt("a1", {50.0, 10.0});
    // A 60 second old position gives dead reckoning time to move the aircraft away from its
    // reported spot.
    row.mtime = kvTimeManager::localTime() - 60.0; // a minute old: dead reckoning moves it
    merge({row});
    fillTick();
    const auto a1 = feed.getPlaneObject("a1");
    ASSERT_TRUE(onMap("a1"));
    a1->updateLocation({50.0, 10.0});
    screen->movePlanes();
    EXPECT_NE(a1->coordinate(), (Coordinate{50.0, 10.0})) << "a visible, still map moves its aircraft";

    a1->updateLocation({50.0, 10.0});
    screen->setMapIsMoving(true);
    screen->movePlanes();
    EXPECT_EQ(a1->coordinate(), (Coordinate{50.0, 10.0})) << "no moves while the map moves";
    screen->setMapIsMoving(false);

    screen->viewDidDisappear(false);
    screen->movePlanes();
    EXPECT_EQ(a1->coordinate(), (Coordinate{50.0, 10.0})) << "no moves while the screen is hidden";
}

// Each %@ in loc-key is filled in order from loc-args, and the arguments are not expanded again.
// "%@ is near %@" with "BAW1%@" and "Home" gives "BAW1%@ is near Home". The alert appears on the
// merge after processAPNSWithAdsHex, clears needsLoading and plays the bong at least once.
TEST_F(AppleMapScreen, PushAlertInFrontShowsTheFormattedMessageAndViewSelects)
{
    push.setNeedsLoading(true);
    QVariantMap aps;
    aps.insert(QStringLiteral("alert"),
               QVariantMap{{QStringLiteral("loc-key"), QStringLiteral("%@ is near %@")},
                           {QStringLiteral("loc-args"), QVariantList{QStringLiteral("BAW1%@"), QStringLiteral("Home")}}});
    push.setLastCustom(aps);
    merge({rowAt("a1", {50.0, 10.0})});
    feed.processAPNSWithAdsHex(QStringLiteral("a1"));
    merge({rowAt("a1", {50.0, 10.0})});

    QPointer<platform::AlertView> alert = screen->lastAlertView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), KVMapBaseViewController::kPushAlertTag);
    EXPECT_EQ(alert->message(), QStringLiteral("BAW1%@ is near Home"));
    EXPECT_EQ(alert->buttonTitleAtIndex(1), QStringLiteral("View"));
    EXPECT_FALSE(push.needsLoading());
    EXPECT_GE(screen->bongCount(), 1);

    // Button 1 is View. The selection only lands once the fill has put a1's marker on the map.
    alert->buttonAtIndex(1)->click();
    executor->runAll();
    fillTick(); // selected as soon as its marker is on the map
    EXPECT_EQ(screen->selectedMarker(), feed.getPlaneObject("a1"));

    // A plain-text alert shows nothing and leaves needsLoading set.
    push.setNeedsLoading(true);
    aps.insert(QStringLiteral("alert"), QStringLiteral("plain"));
    push.setLastCustom(aps);
    const QPointer<platform::AlertView> before = screen->lastAlertView();
    // Calling pushAlertProcessed directly with a plain string alert must leave the last alert view
    // unchanged.
    screen->pushAlertProcessed();
    EXPECT_EQ(screen->lastAlertView(), before);
    EXPECT_TRUE(push.needsLoading());
}

// a1 leaves the store between the alert showing and the View click, so the click finds nothing to
// select.
TEST_F(AppleMapScreen, ViewOnAnAircraftThatHasGoneDoesNothing)
{
    push.setNeedsLoading(true);
    push.setLastCustom(QVariantMap{
        {QStringLiteral("alert"), QVariantMap{{QStringLiteral("loc-key"), QStringLiteral("Seen")}}}});
    merge({rowAt("a1", {50.0, 10.0})});
    feed.processAPNSWithAdsHex(QStringLiteral("a1"));
    merge({rowAt("a1", {50.0, 10.0})});
    QPointer<platform::AlertView> alert = screen->lastAlertView();
    ASSERT_TRUE(alert);
    merge({rowAt("b2", {50.0, 10.0})}); // a1 leaves the store
    alert->buttonAtIndex(1)->click();
    executor->runAll();
    EXPECT_EQ(screen->selectedMarker(), nullptr);
}

TEST_F(AppleMapScreen, APushedAircraftThatIsMissingShowsTheNoticePanelForTwoSeconds)
{
    merge({rowAt("a1", {50.0, 10.0})});
    feed.processAPNSWithAdsHex(QStringLiteral("zz"));
    merge({rowAt("a1", {50.0, 10.0})});

    QPointer<platform::InformationPanel> panel = screen->informationPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->type(), platform::InformationPanelType::Notice);
    EXPECT_EQ(panel->title(), QStringLiteral("Alert!"));
    EXPECT_EQ(panel->subtitle(), QStringLiteral("This aircraft is no longer visible."));
    EXPECT_EQ(panel->parentWidget(), screen->view());
    EXPECT_EQ(panel->width(), screen->view()->width());
    // It drops from under the toolbar and leaves after 2.0 s.
    ASSERT_TRUE(korvane::test::spinUntil([&] { return panel->y() == 44; }));
    // 1.9 seconds is still inside the 2.0 second display time, and the further 0.2 seconds, 2.1 in
    // total, is past it.
    clock->advance(1.9);
    EXPECT_EQ(platform::InformationPanel::panelInView(screen->view()), panel);
    clock->advance(0.2);
    EXPECT_EQ(platform::InformationPanel::panelInView(screen->view()), nullptr);
    ASSERT_TRUE(korvane::test::spinUntil([&] { return panel.isNull(); }));
}

// a1 is indexed but not yet drawn. selectPlane centres the map on it and holds it as
// markerToSelect, and the fill that adds its marker selects it and clears markerToSelect.
TEST_F(AppleMapScreen, SelectPlaneNotYetDrawnSelectsItWhenTheFillAddsIt)
{
    merge({rowAt("a1", {40.0, -3.0})});
    const auto a1 = feed.getPlaneObject("a1");
    screen->selectPlane(a1);
    settle();
    EXPECT_NEAR(map()->centerCoordinate().latitude, 40.0, 1e-6);
    EXPECT_EQ(screen->markerToSelect(), a1);
    fillTick();
    EXPECT_EQ(screen->selectedMarker(), a1);
    EXPECT_EQ(screen->markerToSelect(), nullptr);
}

// Spans of 400 by 900 degrees are larger than the world. The resulting region must stay finite and
// still show more than 100 degrees of longitude.
TEST_F(AppleMapScreen, BookmarksWithImpossibleSpansAreFittedToTheWorld)
{
    platform::BookmarkEvent event;
    event.lat = 10.0;
    event.lon = 20.0;
    event.latspan = 400.0;
    event.lonspan = 900.0;
    screen->zoomMap(event);
    settle();
    const auto region = map()->region();
    EXPECT_TRUE(std::isfinite(region.span.latitudeDelta));
    EXPECT_GT(region.span.longitudeDelta, 100.0) << "the map shows (most of) the world";
}

TEST_F(AppleMapScreen, CullZoomedOutRemovesTheFirstOfOverlappingIconsButNeverTheSelection)
{
    // 320 aircraft spread over a wide view, three of them at one spot.
    std::vector<FeedRow> rows;
    // The grid has 16 rows of 20 (i / 20 runs 0 to 15, i % 20 runs 0 to 19). That covers latitudes
    // 42 to 57 and longitudes -2.0 to 24.6 in steps of 1.4. With aa, bb and cc this makes 320
    // aircraft.
    for (int i = 0; i < 317; ++i)
        rows.push_back(rowAt(QStringLiteral("s%1").arg(i), {42.0 + (i / 20) * 1.0, -2.0 + (i % 20) * 1.4}));
    rows.push_back(rowAt("aa", {49.5, 9.5}));
    rows.push_back(rowAt("bb", {49.5, 9.5}));
    rows.push_back(rowAt("cc", {49.5, 9.5}));
    merge(rows);
    map()->setRegion({{50.0, 10.0}, {20.0, 30.0}}, false);
    settle();
    ASSERT_LE(map()->zoomLevel(), 7u);
    const auto a = feed.getPlaneObject("aa"), b = feed.getPlaneObject("bb"), c = feed.getPlaneObject("cc");
    // Only the three aircraft stacked at one spot are put on the map; the others stay in the index
    // because no fill runs.
    mc()->addAnnotations(KVMapController::Annotations{a, b, c});
    executor->runAll();
    screen->selectPlane(b);
    executor->runAll();
    ASSERT_EQ(screen->selectedMarker(), b);
    // Back out to the wide view: the region change handler runs the cull pass.
    map()->setRegion({{50.0, 10.0}, {20.0, 30.0}}, false);
    settle();
    ASSERT_LE(map()->zoomLevel(), 7u);
    ASSERT_EQ(screen->selectedMarker(), b);
    EXPECT_FALSE(onMap("aa")) << "the first of the overlapping icons leaves";
    EXPECT_FALSE(a->addedAsAnnotation());
    EXPECT_TRUE(onMap("bb")) << "the selected aircraft stays";
    EXPECT_TRUE(onMap("cc")) << "the last one met stays";

    // Zoomed in past level 7 nothing is culled.
    mc()->addAnnotations(KVMapController::Annotations{a});
    map()->setRegion({{49.5, 9.5}, {0.5, 0.5}}, false);
    settle();
    ASSERT_GT(map()->zoomLevel(), 7u);
    screen->cullPlanesInMapRect(map()->visibleMapRect());
    EXPECT_TRUE(onMap("aa"));
}
