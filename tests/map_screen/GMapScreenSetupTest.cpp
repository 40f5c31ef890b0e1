// The second engine's map screen around its marker cycle: its observers, updateScreen, the
// selection and the map's taps, the blue path line, the More menu, bookmarks, the swap camera,
// the teardown and a screenshot with traffic and a selected path. Driven by hand (see
// GMapScreenHarness).
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/map/GPolyline.h"
#include "platform/services/BookmarkStore.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/InformationPanel.h"
#include "platform/ui/ViewController.h"

#include "ui/KVMapWarningOverlay.h"
#include "ui/KVPopover.h"
#include "ui/KVScreenRouter.h"
#include "ui/KVToolbar.h"
#include "ui/KVToolbarItem.h"

#include "tests/map_screen/GMapScreenHarness.h"
#include "tests/map_screen/MapScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace mapscreen;
using platform::Coordinate;

namespace {

// Each TEST_F builds a new fixture, so every test gets its own harness-built screen. The harness
// is a protected base, so its members (screen, feed, clock, executor, requests, push, paths) are
// used here without qualification.
class GMapScreenSetup : public ::testing::Test, protected GMapScreenHarness
{
protected:
    // The factories set by recordScreens capture this fixture's `this` and keep it in the router's
    // shared instance. Clearing the router here stops them from reaching `opened` after the
    // fixture is gone. This destructor runs before the harness's own destructor, which cleans up
    // and deletes the screen.
    ~GMapScreenSetup() override { KVScreenRouter::sharedInstance().clear(); }

    // Two aircraft side by side near the camera, both with markers.
    std::pair<std::shared_ptr<QUILPlane>, std::shared_ptr<QUILPlane>> twoOnMap()
    {
        // The merge only fills the index. The fill tick then gives both aircraft markers, since
        // both lie close to the camera's (50, 10) centre at zoom 8.
        merge({rowAt("a1", {50.0, 10.0}), rowAt("b2", {50.1, 10.3})});
        fillTick();
        // The aircraft objects are looked up in the feed by their ads hex, so the caller holds the
        // same shared objects the screen shows.
        return {feed.getPlaneObject("a1"), feed.getPlaneObject("b2")};
    }

    void expectCamera(Coordinate target, float zoom)
    {
        // The map's own camera is read, not a value kept by the screen. The target must match
        // within 1e-6 degrees, and the zoom to float precision. The streamed latitude and
        // longitude appear only when the check fails.
        const platform::GCameraPosition camera = map()->camera();
        EXPECT_TRUE(nearCoordinate(camera.target, target, 1e-6))
            << camera.target.latitude << ", " << camera.target.longitude;
        EXPECT_FLOAT_EQ(camera.zoom, zoom);
    }

    // Records the screens the router is asked for.
    QList<KVScreenRouter::Request> recordScreens(std::initializer_list<KVScreenRouter::Screen> screens)
    {
        // Every listed screen gets a factory that logs the request and hands back an empty view
        // controller, so presenting it succeeds without building the real screen.
        for (KVScreenRouter::Screen s : screens)
            KVScreenRouter::sharedInstance().setFactory(s, [this](const KVScreenRouter::Request &request) {
                // Requests are appended in the order the router receives them, so opened.back() is
                // always the latest one.
                opened.append(request);
                return new platform::ViewController;
            });
        return opened;
    }
    // Opening goes through the router asynchronously, so tests poll this list with spinUntil
    // rather than reading it straight after a tap.
    QList<KVScreenRouter::Request> opened;
};

} // namespace

// --- set-up ------------------------------------------------------------------------------------------

TEST_F(GMapScreenSetup, ViewHoldsTheMapUnderTheToolbarWithFlatNorthUpGestures)
{
    ASSERT_TRUE(map());
    EXPECT_EQ(map()->delegate(), screen);
    EXPECT_FALSE(map()->tiltGestures());
    EXPECT_FALSE(map()->rotateGestures());
    // The map takes the whole view. The toolbar checked below sits over its top 44 pixels.
    EXPECT_EQ(map()->geometry(), screen->view()->rect());
    ASSERT_TRUE(screen->toolbar());
    // The toolbar spans the harness's default 800-pixel width.
    EXPECT_EQ(screen->toolbar()->geometry(), QRect(0, 0, 800, 44));
    // There are five items. The More menu test shows the last one is the item marked selected
    // while the popover is open.
    EXPECT_EQ(screen->toolbar()->items().size(), 5);
    EXPECT_TRUE(mc()->isGoogleMap());
    EXPECT_FALSE(screen->airports().isEmpty());
    // The airport count is converted to std::size_t so it compares with the backing airport view's
    // count without a sign mismatch.
    EXPECT_EQ(mc()->backingAirportMapView().count(), std::size_t(screen->airports().size()));
    // An engine swap's screen opens at the handed centre and zoom level.
    expectCamera({50.0, 10.0}, 8.0f);
    // The main timer ticks every 1.0 s and the annotation timer every 0.1 s.
    EXPECT_TRUE(screen->timer() && screen->timer()->isValid());
    EXPECT_DOUBLE_EQ(screen->timer()->timeInterval(), 1.0);
    EXPECT_DOUBLE_EQ(screen->annotationTimer()->timeInterval(), 0.1);
}

// This is a plain TEST because a second screen is presented next to the harness's own, with a
// different ads hex, zoom and centre.
TEST(GMapScreenSwap, TheSwapScreenOpensAtTheHandedCentreAndZoomWithNothingSelected)
{
    GMapScreenHarness h;
    // No row was merged, so "a1" names no aircraft in the feed, and the screen opens with nothing
    // selected.
    auto *swapped = new KVGMapViewController(QStringLiteral("a1"), 10, Coordinate{40.4, -3.7});
    // Presenting the second screen makes it the harness's presented one, and its own canvas lambda
    // is handed over.
    h.present(swapped, QSize(600, 500), [swapped] { return swapped->gMapView()->canvas(); });
    const platform::GCameraPosition camera = swapped->gMapView()->camera();
    EXPECT_TRUE(nearCoordinate(camera.target, {40.4, -3.7}));
    EXPECT_FLOAT_EQ(camera.zoom, 10.0f);
    EXPECT_EQ(swapped->selectedMarker(), nullptr);
    EXPECT_FALSE(swapped->isFirstLoad());
    swapped->cleanup();
    delete swapped;
    // The swapped screen was deleted just above, so the presented pointer is set back to the
    // harness's screen before the harness is destroyed.
    h.presented = h.screen;
}

// A first launch with a home location opens at the home region's centre at zoom 8 (its spans
// are not read) and asks for the map's bounds 5.0 s later.
TEST(GMapScreenLaunch, FirstLaunchWithAHomeLocationOpensThereAndFastStartsAfterFiveSeconds)
{
    // These defaults go to the shared standard store. They are removed after the inner block, once
    // its harness and screen are gone. Only EXPECT checks are used inside the block, so the
    // removal always runs.
    auto &defaults = platform::UserDefaults::standard();
    defaults.setBool(true, QStringLiteral("kvHomeLocation"));
    defaults.setFloat(47.25f, QStringLiteral("kvHomeLat"));
    defaults.setFloat(11.5f, QStringLiteral("kvHomeLon"));
    // Both spans are set to 2.0 so that a camera zoom still at 8.0 shows the spans are ignored.
    defaults.setFloat(2.0f, QStringLiteral("kvHomeLatSpan"));
    defaults.setFloat(2.0f, QStringLiteral("kvHomeLonSpan"));
    {
        // storeBounds is false, so the feed holds no bounds when these screens start.
        GMapScreenHarness h(false, QSize(800, 600), false);
        // The default constructor takes the first-load path, which reads the home location from
        // the defaults.
        auto *home = new KVGMapViewController;
        h.present(home, QSize(800, 600), [home] { return home->gMapView()->canvas(); });
        const platform::GCameraPosition camera = home->gMapView()->camera();
        EXPECT_TRUE(nearCoordinate(camera.target, {47.25, 11.5}));
        EXPECT_FLOAT_EQ(camera.zoom, 8.0f);
        EXPECT_TRUE(home->isFirstLoad());
        // Requests sent while the screens were being presented are dropped, so only those raised
        // by the timers count.
        h.requests.clear();
        // After 4.9 s the five-second fast start has not fired yet, so the count must still be 0.
        h.clock->advance(4.9);
        h.executor->runAll();
        // Requests for bounds around the home centre (the harness's own screen fast-starts too,
        // around (50, 10)).
        const auto boundsRequests = [&] {
            // Only requests whose "bounds=" value frames the home latitude are counted. The text
            // after the 7-character key runs up to the next '&' and is split on commas. It needs
            // four values: the first above 47.25 and below 49, the second below 47.25. For
            // example, "48.3,46.2,..." passes, while a value starting "51.0,49.0" fails the
            // below-49 test.
            return std::count_if(h.requests.begin(), h.requests.end(), [](const QString &r) {
                const qsizetype at = r.indexOf(QStringLiteral("bounds="));
                if (at < 0)
                    return false;
                const QStringList values = r.mid(at + 7).section(QLatin1Char('&'), 0, 0).split(QLatin1Char(','));
                return values.size() == 4 && values[0].toDouble() > 47.25 && values[1].toDouble() < 47.25
                    && values[0].toDouble() < 49.0;
            });
        };
        EXPECT_EQ(boundsRequests(), 0);
        // This brings the total to 5.1 s, past the five-second mark, so exactly one home-bounds
        // request is expected.
        h.clock->advance(0.2);
        h.executor->runAll();
        // On failure every request is printed, one per line.
        EXPECT_EQ(boundsRequests(), 1) << h.requests.join(QLatin1Char('\n')).toStdString();
        home->cleanup();
        delete home;
        h.presented = h.screen;
    }
    for (const char *key : {"kvHomeLocation", "kvHomeLat", "kvHomeLon", "kvHomeLatSpan", "kvHomeLonSpan"})
        defaults.removeObjectForKey(QString::fromLatin1(key));
}

// The first location fix puts the camera on it at zoom 8 and the fast start follows 5.0 s later.
TEST_F(GMapScreenSetup, FirstLocationFixPutsTheCameraThereAtZoomEight)
{
    platform::Location fix;
    fix.coordinate = {52.37, 4.89};
    // The location manager argument is null, and the same fix is passed as both the new and the
    // old location.
    screen->locationManagerDidUpdateToLocation(nullptr, fix, fix);
    expectCamera({52.37, 4.89}, 8.0f);
    // Only the camera's animation is ended here. Then 5.0 s pass, which covers the fast start's
    // delay after the fix.
    settle();
    requests.clear();
    clock->advance(5.0);
    executor->runAll();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                            [](const QString &r) { return r.contains(QStringLiteral("bounds=")); }))
        << requests.join(QLatin1Char('\n')).toStdString();
}

// --- updateScreen ------------------------------------------------------------------------------------

TEST_F(GMapScreenSetup, UpdateScreenTakesTheSettingsAndKeepsADismissedWarningHidden)
{
    // Each case holds the raw settings values and the expected map type and sleep state. The table
    // maps googleMapType 0, 1, 2 and 3 to Normal, Satellite, Hybrid and Terrain.
    struct Case {
        const char *name;
        int googleMapType, userLocation, idleTimer;
        platform::GMapType shown;
        bool sleepDisabled;
    };
    const Case cases[] = {
        {"terrain, location, awake", 3, 1, 0, platform::GMapType::Terrain, true},
        {"hybrid, no location, sleep", 2, 0, 1, platform::GMapType::Hybrid, false},
        {"satellite", 1, 0, 0, platform::GMapType::Satellite, true},
        {"normal", 0, 1, 1, platform::GMapType::Normal, false},
    };
    auto &settings = kvSettingsManager::sharedInstance();
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        settings.setGoogleMapType(tc.googleMapType);
        settings.setUserLocation(tc.userLocation);
        settings.setIdleTimer(tc.idleTimer);
        // updateScreen(false) reads the settings written just above, so every case is checked
        // against a fresh read.
        screen->updateScreen(false);
        EXPECT_EQ(map()->mapType(), tc.shown);
        EXPECT_EQ(map()->isMyLocationEnabled(), tc.userLocation != 0);
        // An idleTimer setting of 0 disables the device's sleep and 1 allows it, as the four cases
        // show.
        EXPECT_EQ(idleTimer.isDisabled(), tc.sleepDisabled);
    }

    KVMapWarningOverlay *warning = screen->warningOverlay();
    ASSERT_TRUE(warning);
    // With a filter set, the next updateScreen shows the filter warning over the map.
    kvFilterManager::sharedInstance().setKvFilterSet(true);
    screen->updateScreen(false);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->textLabel()->text(), KVMapBaseViewController::filterWarningText());
    // The filter stays set, but once the warning is marked as dismissed, updateScreen keeps it
    // hidden.
    warning->setHasBeenDismissed(true);
    screen->updateScreen(false);
    EXPECT_FALSE(warning->isVisible()) << "a dismissed warning stays hidden";
    ASSERT_TRUE(screen->countLabelOverlay());
    // The plane count overlay is a child of the map widget, not of the screen's view.
    EXPECT_EQ(screen->countLabelOverlay()->parentWidget(), map());
}

// The application becoming active refreshes the screen with a forced relocation: shown
// aircraft move to their latest position and their markers follow.
TEST_F(GMapScreenSetup, BecomingActiveRelocatesEveryAircraftNearTheView)
{
    const auto [a1, b2] = twoOnMap();
    const Coordinate moved{50.02, 10.02};
    // The threaded coordinate stands for the position worked out in the background. The displayed
    // coordinate changes only when the relocation runs.
    a1->setThreadedCoordinate(moved);
    // Becoming active queues the forced refresh. runAll then runs it and the relocation it queues.
    platform::AppLifecycle::sharedInstance().becomeActive();
    executor->runAll();
    EXPECT_TRUE(nearCoordinate(a1->coordinate(), moved));
    // The marker is held weakly. It exists here because twoOnMap's fill tick created it.
    EXPECT_TRUE(nearCoordinate(a1->gMapMarker().lock()->position(), moved));
}

// --- observers ---------------------------------------------------------------------------------------

TEST_F(GMapScreenSetup, PathArrivesAsOneBlueGeodesicLineForTheSelectedAircraftOnly)
{
    const auto [a1, b2] = twoOnMap();
    screen->selectPlane(a1);
    settleCamera();
    // Selecting an aircraft sends exactly one path request, for that aircraft's hex.
    ASSERT_EQ(paths.sent.size(), 1);
    EXPECT_EQ(paths.sent[0].adsHex, QStringLiteral("a1"));

    replyPath("b2"); // asked for another aircraft: not drawn
    EXPECT_FALSE(screen->flightPathPolyLine());
    // A latitude of 91.0 is beyond 90, so of the four points only the three valid ones reach the
    // line.
    replyPath("a1", {{49.0, 9.0, 1000}, {91.0, 9.2, 2000}, {49.5, 9.5, 20000}, {50.0, 10.0, 30000}});
    const auto line = screen->flightPathPolyLine();
    ASSERT_TRUE(line);
    // The map holds exactly one polyline, so no second line was stacked on top of the first.
    EXPECT_EQ(map()->polylines().size(), 1u);
    EXPECT_EQ(line->strokeColor(), QColor(0, 0, 255));
    EXPECT_TRUE(line->geodesic());
    EXPECT_DOUBLE_EQ(line->strokeWidth(), 3.0);
    const std::vector<Coordinate> expected{{49.0, 9.0}, {49.5, 9.5}, {50.0, 10.0}};
    EXPECT_EQ(line->path(), expected) << "the invalid point is left out";

    // Selecting another aircraft removes the line before its own path arrives.
    screen->selectPlane(b2);
    // The camera is settled before the check, so the line's removal cannot wait on the camera
    // move.
    settleCamera();
    EXPECT_FALSE(screen->flightPathPolyLine());
    EXPECT_TRUE(map()->polylines().empty());
    replyPath("b2");
    ASSERT_TRUE(screen->flightPathPolyLine());

    // "com.quillmere.removepath" takes it away.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(KVMapController::kRemovePathNotification));
    executor->runAll();
    EXPECT_FALSE(screen->flightPathPolyLine());
    EXPECT_TRUE(map()->polylines().empty());
}

TEST_F(GMapScreenSetup, PushAlertInFrontShowsTheFormattedMessageAndViewSelectsWhileTheAircraftExists)
{
    // needsLoading set means the push arrived with the application in front. That path shows an
    // alert, not a direct selection.
    push.setNeedsLoading(true);
    QVariantMap aps;
    // The loc-key's %@ placeholders are filled from loc-args in order. The test checks that
    // arguments which themselves contain "%@" or "%n" are put in as literal text.
    aps.insert(QStringLiteral("alert"),
               QVariantMap{{QStringLiteral("loc-key"), QStringLiteral("%@ seen near %@ at %@")},
                           {QStringLiteral("loc-args"),
                            QVariantList{QStringLiteral("BAW1%@"), QStringLiteral("Home"), QStringLiteral("%n")}}});
    push.setLastCustom(aps);
    merge({rowAt("a1", {40.0, -3.0})});
    feed.processAPNSWithAdsHex(QStringLiteral("a1"));
    // The alert is checked only after this second merge, which follows the processed push.
    merge({rowAt("a1", {40.0, -3.0})});

    QPointer<platform::AlertView> alert = screen->lastAlertView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), KVMapBaseViewController::kPushAlertTag);
    EXPECT_EQ(alert->message(), QStringLiteral("BAW1%@ seen near Home at %n")) << "arguments are plain text";
    EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("Cancel"));
    EXPECT_EQ(alert->buttonTitleAtIndex(1), QStringLiteral("View"));
    // Showing the alert clears needsLoading, so the same push is not shown twice.
    EXPECT_FALSE(push.needsLoading());
    EXPECT_GE(screen->bongCount(), 1);

    // Index 1 is "View". The selection and camera move it triggers run through the executor.
    alert->buttonAtIndex(1)->click();
    executor->runAll();
    const auto a1 = feed.getPlaneObject("a1");
    EXPECT_EQ(screen->selectedMarker(), a1);
    expectCamera({40.0, -3.0}, 8.0f);
    EXPECT_EQ(map()->selectedMarker(), a1->gMapMarker().lock());

    // The same alert again, after the aircraft has left the store: "View" selects nothing.
    screen->deselectAnnotation(a1);
    push.setNeedsLoading(true);
    screen->pushAlertProcessed();
    alert = screen->lastAlertView();
    ASSERT_TRUE(alert);
    // This merge holds only b2, so a1 leaves the store before "View" is pressed, and nothing can
    // be selected.
    merge({rowAt("b2", {50.0, 10.0})});
    alert->buttonAtIndex(1)->click();
    executor->runAll();
    EXPECT_EQ(screen->selectedMarker(), nullptr);

    // A plain-text alert shows nothing and leaves needsLoading set.
    push.setNeedsLoading(true);
    // A plain string in place of a dictionary with a loc-key gives no alert. needsLoading stays
    // set.
    aps.insert(QStringLiteral("alert"), QStringLiteral("plain"));
    push.setLastCustom(aps);
    const QPointer<platform::AlertView> before = screen->lastAlertView();
    screen->pushAlertProcessed();
    EXPECT_EQ(screen->lastAlertView(), before);
    EXPECT_TRUE(push.needsLoading());
}

TEST_F(GMapScreenSetup, PushOutsideTheForegroundAndTheLaunchFlightSelectTheirAircraft)
{
    merge({rowAt("a1", {40.0, -3.0}), rowAt("b2", {45.0, 5.0})});
    // With needsLoading cleared, the push selects its aircraft directly after the next merge, with
    // no alert.
    push.setNeedsLoading(false);
    feed.processAPNSWithAdsHex(QStringLiteral("a1"));
    merge({rowAt("a1", {40.0, -3.0}), rowAt("b2", {45.0, 5.0})});
    EXPECT_EQ(screen->selectedMarker(), feed.getPlaneObject("a1"));
    expectCamera({40.0, -3.0}, 8.0f);

    // The launch flight number reaches b2 and selects it after the following merge, moving the
    // camera to b2 at zoom 8.
    feed.processLaunchWithFlightNo(QStringLiteral("CSb2"));
    merge({rowAt("a1", {40.0, -3.0}), rowAt("b2", {45.0, 5.0})});
    EXPECT_EQ(screen->selectedMarker(), feed.getPlaneObject("b2"));
    expectCamera({45.0, 5.0}, 8.0f);
}

TEST_F(GMapScreenSetup, APushedAircraftThatIsGoneShowsTheNoticePanel)
{
    merge({rowAt("a1", {50.0, 10.0})});
    // No aircraft with this hex is in the feed, so the notice panel appears and nothing is
    // selected.
    feed.processAPNSWithAdsHex(QStringLiteral("ffff01"));
    merge({rowAt("a1", {50.0, 10.0})});
    platform::InformationPanel *panel = screen->informationPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->title(), QStringLiteral("Alert!"));
    EXPECT_EQ(panel->subtitle(), QStringLiteral("This aircraft is no longer visible."));
    EXPECT_EQ(screen->selectedMarker(), nullptr);
}

// The teardown clears the map, removes the eight observers and stops the three timers.
TEST_F(GMapScreenSetup, CleanupClearsTheMapAndNothingReachesTheScreenAfterwards)
{
    const auto [a1, b2] = twoOnMap();
    screen->selectPlane(a1);
    // The camera is moved without settling, so the move timer is still running when cleanup is
    // called.
    map()->setCamera(platform::GCameraPosition::camera(49.0, 9.0, 8.0f)); // a settle is pending
    ASSERT_TRUE(screen->moveTimer() && screen->moveTimer()->isValid());
    screen->cleanup();
    EXPECT_TRUE(map()->markers().empty());
    EXPECT_FALSE(a1->addedAsAnnotation());
    EXPECT_FALSE(b2->hasGMapMarker());
    // All three timers must be invalid after cleanup, the move timer included even though a settle
    // was pending.
    for (const platform::TimerPtr &t : {screen->timer(), screen->annotationTimer(), screen->moveTimer()})
        EXPECT_FALSE(t->isValid());

    // This snapshot of applied diffs lets the test check that none of the traffic below reached
    // the screen.
    const quint64 applied = screen->appliedDiffCount();
    // A merge, a push with a loc-key, every feed notification, becoming active and two seconds of
    // timers are all fed in. Each of them would reach a screen that was still live.
    merge({rowAt("c3", {50.0, 10.0})});
    push.setNeedsLoading(true);
    push.setLastCustom({{QStringLiteral("alert"), QVariantMap{{QStringLiteral("loc-key"), QStringLiteral("x")}}}});
    const QPointer<platform::AlertView> before = screen->lastAlertView();
    for (const QString &name : {kvLiveDataManager::kAPNSProcessedNotification, kvLiveDataManager::kPurgePlanesNotification,
                                kvLiveDataManager::kAPNSNotPresentNotification,
                                kvLiveDataManager::kLaunchProcessedNotification,
                                kvFlightPathDataManager::kPathUpdatedNotification})
        platform::NotificationCenter::defaultCenter().post(name);
    platform::AppLifecycle::sharedInstance().becomeActive();
    clock->advance(2.0);
    executor->runAll();
    EXPECT_EQ(screen->appliedDiffCount(), applied);
    EXPECT_EQ(screen->lastAlertView(), before);
    EXPECT_EQ(screen->informationPanel(), nullptr);
    EXPECT_TRUE(map()->markers().empty());
}

// --- selection and taps -----------------------------------------------------------------------------------

TEST_F(GMapScreenSetup, SelectingAnAircraftNotShownAddsItsMarkerAndPutsTheCameraOnIt)
{
    merge({rowAt("a1", {40.0, -3.0})});
    const auto a1 = feed.getPlaneObject("a1");
    // Merging alone gives no marker. selectPlane adds one for an aircraft not yet shown.
    ASSERT_FALSE(a1->hasGMapMarker());
    screen->selectPlane(a1);
    EXPECT_TRUE(a1->hasGMapMarker());
    EXPECT_EQ(screen->selectedMarker(), a1);
    // Selection finishes at once, so no marker is left waiting to be selected.
    EXPECT_EQ(screen->markerToSelect(), nullptr);
    EXPECT_TRUE(a1->isObservingUpdates());
    EXPECT_EQ(map()->selectedMarker(), a1->gMapMarker().lock());
    EXPECT_TRUE(map()->isInfoWindowShown());
    expectCamera({40.0, -3.0}, 8.0f);
    settleCamera();
    EXPECT_TRUE(onMap("a1")) << "a settle keeps the selected aircraft";

    // An airport the same way.
    const auto airport = screen->airports().front();
    screen->selectAirport(airport);
    EXPECT_EQ(screen->selectedMarker(), airport);
    // Selecting the airport releases the aircraft's update observation, so only one selection is
    // ever observed.
    EXPECT_FALSE(a1->isObservingUpdates()) << "the aircraft selected before was let go";
    expectCamera(airport->coordinate(), 8.0f);
    EXPECT_EQ(map()->selectedMarker(), airport->gMapMarker().lock());
}

TEST_F(GMapScreenSetup, TapsSelectDeselectAndOpenTheDetailOrTheBoard)
{
    // Both factories are recorded before any tap, so the detail screen and the board both land in
    // `opened`.
    recordScreens({KVScreenRouter::Screen::PlaneDetail, KVScreenRouter::Screen::AirportBoard});
    const auto [a1, b2] = twoOnMap();

    // A marker tap selects its aircraft; the map then shows its window and moves to it.
    const auto marker = a1->gMapMarker().lock();
    ASSERT_TRUE(marker);
    // The tap lands at the centre of the marker's on-screen frame, as a user's tap would.
    map()->tapAt(map()->markerFrame(*marker).center());
    settle();
    EXPECT_EQ(screen->selectedMarker(), a1);
    EXPECT_EQ(map()->selectedMarker(), marker);
    ASSERT_TRUE(map()->isInfoWindowShown());

    // Its window opens the detail screen.
    map()->tapAt(map()->infoWindowRect().center());
    ASSERT_TRUE(korvane::test::spinUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.back().screen, KVScreenRouter::Screen::PlaneDetail);
    EXPECT_EQ(opened.back().plane, a1);
    // The detail screen is dismissed and the test waits until nothing is presented, so the next
    // tap reaches the map.
    screen->dismissViewController(false);
    ASSERT_TRUE(korvane::test::spinUntil([&] { return screen->presentedViewController() == nullptr; }));

    // A tap away from markers ends the selection.
    map()->tapAt(QPointF(5.0, 300.0));
    EXPECT_EQ(screen->selectedMarker(), nullptr);
    EXPECT_FALSE(a1->isObservingUpdates());

    // An airport's window opens its board.
    const auto airport = screen->airports().front();
    screen->selectAirport(airport);
    settle();
    ASSERT_TRUE(map()->isInfoWindowShown());
    map()->tapAt(map()->infoWindowRect().center());
    // The second entry is the board, opened after the first detail request.
    ASSERT_TRUE(korvane::test::spinUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened.back().screen, KVScreenRouter::Screen::AirportBoard);
    EXPECT_EQ(opened.back().airport, airport);
}

// --- menus -------------------------------------------------------------------------------------------------

TEST_F(GMapScreenSetup, MoreMenuHasFourEntriesAndChartsOnlyTellThatTheyAreUnavailable)
{
    // The chart list's factory is recorded only to prove it is never asked for.
    recordScreens({KVScreenRouter::Screen::ChartList});
    screen->morePress();
    KVPopover *popover = screen->popover();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->items().size(), 4);
    // While the popover is open, the toolbar's last item shows as selected.
    EXPECT_TRUE(screen->toolbar()->items().last()->isSelected());
    screen->morePress();
    EXPECT_EQ(screen->popover(), popover) << "a second press does nothing";

    screen->chartPress();
    QPointer<platform::AlertView> alert = screen->lastAlertView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("Aviation Charts"));
    EXPECT_EQ(alert->message(), QStringLiteral("Aviation charts are unavailable when using Google Maps"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("Cancel"));
    // The chart alert has a single Cancel button and no way to go on.
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_TRUE(opened.isEmpty()) << "no chart list on this engine";
}

TEST_F(GMapScreenSetup, SettingsAreHandedTheMapCentre)
{
    recordScreens({KVScreenRouter::Screen::Settings});
    // The camera is moved and settled first, so the centre handed to settings is the new one.
    moveCamera({47.5, 8.5}, 9.0f);
    screen->settingsPress();
    ASSERT_TRUE(korvane::test::spinUntil([&] { return !opened.isEmpty(); }));
    // centerCoord is optional and must be set before it is dereferenced below.
    ASSERT_TRUE(opened.back().centerCoord);
    EXPECT_TRUE(nearCoordinate(*opened.back().centerCoord, {47.5, 8.5}));
}

// --- bookmarks ----------------------------------------------------------------------------------------------

TEST_F(GMapScreenSetup, BookmarksStoreTheCentreWithHalfTheViewAndOpenAtZoomEight)
{
    // The temporary directory and its database are deleted when the test ends.
    QTemporaryDir dir;
    platform::BookmarkStore store(dir.filePath(QStringLiteral("locationDB.sqlite")));
    // The context is set back to null before the store goes out of scope.
    screen->setManagedObjectContext(&store);
    moveCamera({48.0, 11.0}, 7.0f);
    const platform::GProjection projection = map()->projection();
    // The bottom-right corner and the centre of the 800x600 view give the spans. Each span is the
    // corner-to-centre distance, which is half the visible extent.
    const Coordinate corner = projection.coordinateForPoint(QPointF(800, 600));
    const Coordinate centre = projection.coordinateForPoint(QPointF(400, 300));

    screen->addPress();
    QPointer<platform::AlertView> prompt = screen->lastAlertView();
    ASSERT_TRUE(prompt);
    // The name is stored exactly as typed, markup included.
    prompt->textFieldAtIndex(0)->setText(QStringLiteral("<b>Munich</b>"));
    prompt->buttonAtIndex(1)->click();
    const auto events = store.fetchEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].name, QStringLiteral("<b>Munich</b>"));
    EXPECT_NEAR(events[0].lat, 48.0, 1e-6);
    EXPECT_NEAR(events[0].lon, 11.0, 1e-6);
    EXPECT_NEAR(events[0].latspan, std::abs(corner.latitude - centre.latitude), 1e-9);
    EXPECT_NEAR(events[0].lonspan, std::abs(corner.longitude - centre.longitude), 1e-9);
    // At zoom 7 an 800x600 view covers more than a degree of latitude, so half of it must exceed
    // 0.5.
    EXPECT_GT(events[0].latspan, 0.5);
    screen->setManagedObjectContext(nullptr);

    // A bookmark opens at its centre at zoom 8; its spans are not used.
    platform::BookmarkEvent far = events[0];
    far.lat = -33.9;
    far.lon = 151.2;
    // A latitude span of 400 could never fit the map. The zoom staying at 8 shows the spans are
    // ignored.
    far.latspan = 400.0;
    screen->zoomMap(far);
    expectCamera({-33.9, 151.2}, 8.0f);
}

// --- screenshot --------------------------------------------------------------------------------------------

TEST_F(GMapScreenSetup, ScreenshotWithTrafficAndASelectedPath)
{
    kvSettingsManager::sharedInstance().setShowFlightNo(1);
    // Traffic scattered around the selected aircraft's position, every heading.
    std::vector<FeedRow> rows;
    // The fractional multiples spread the 70 aircraft over latitudes 49.2 to 51.2 and longitudes
    // 8.4 to 12.4, without a regular grid.
    for (int i = 0; i < 70; ++i) {
        const double lat = 49.2 + std::fmod(i * 0.6180339887, 1.0) * 2.0;
        const double lon = 8.4 + std::fmod(i * 0.7548776662, 1.0) * 4.0;
        // Headings step by 47 degrees modulo 360. For example, i = 8 gives 376 % 360 = 16.
        FeedRow row = rowAt(QStringLiteral("t%1").arg(i), {lat, lon}, i % 9 == 0 ? 1 : 0, double((i * 47) % 360));
        // The aircraft types cycle through three values by i % 3.
        row.planeType = i % 3 == 0 ? QStringLiteral("A320") : (i % 3 == 1 ? QStringLiteral("B744") : QStringLiteral("E190"));
        rows.push_back(row);
    }
    // The selected aircraft sits at the path's last point, heading 330.
    rows.push_back(rowAt("sel1", {50.2, 10.4}, 0, 330.0));
    merge(rows);
    screen->updateScreen(false);
    // One fill adds at most 40 aircraft on a normal device. A second fill after the settle is
    // needed to pass the 50 checked below.
    fillTick();
    const auto selected = feed.getPlaneObject("sel1");
    screen->selectPlane(selected);
    // All four path points have valid latitudes, so the whole line is drawn.
    replyPath("sel1", {{48.35, 11.78, 0}, {48.9, 11.2, 12000}, {49.6, 10.7, 30000}, {50.2, 10.4, 35000}});
    settleCamera();
    fillTick();
    ASSERT_TRUE(screen->flightPathPolyLine());
    ASSERT_GT(planesOnMap(), 50u);
    const QImage image = screen->view()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The artifacts directory is created first, so saving the image does not fail because the
    // directory is missing.
    QDir().mkpath(korvane::test::artifactsDir());
    EXPECT_TRUE(image.save(QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("gmap_traffic_path.png"))));
    kvSettingsManager::sharedInstance().setShowFlightNo(0);
}
