/*
 * Exercises the map base screen through the TestMapScreen subclass from the support header. It
 * covers slow-device detection, airport parsing and background prefetch, and selection with its
 * path requests. It also covers the plane count label, the filter warning, the location bookmark
 * prompt and its failed saves, the fast start feed request, the toolbar, More menu and routed
 * screens, and the screenshot and chime. Many tests drive time by hand through a ManualLoop, so
 * timers and main-queue work run only on drain() or advance(). Shared singletons such as settings,
 * filters, device info, the screen router and analytics are set inside a test and reset there when
 * later tests depend on them. Every screen is cleanup()-ed before it leaves scope, which the tests
 * show drops its pending timers, queued work and observers.
 */
#include "MapBaseTestSupport.h"

#include "app/KVScreenFactories.h"

#include "core/analytics/kvAnalyticsManager.h"
#include "core/filter/kvFilterManager.h"
#include "core/model/QUILAirport.h"
#include "core/path/kvFlightPathDataManager.h"
#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/BookmarkStore.h"
#include "platform/services/SystemSound.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewSupport.h"
#include "screens/search/QUILSearchViewController.h"
#include "tests/support/TestSupport.h"
#include "ui/KVPopoverItem.h"
#include "ui/KVToolbarItem.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QTest>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace mapbase;
using Screen = KVScreenRouter::Screen;

namespace {

// Builds a region from a center and spans in degrees. For example, regionAt(50, 10, 2, 4) centers
// on 50 N 10 E and covers 49 to 51 in latitude and 8 to 12 in longitude.
platform::CoordinateRegion regionAt(double lat, double lon, double latSpan, double lonSpan)
{
    // The center coordinate comes first and the span second, in the same order as the parameters.
    return {{lat, lon}, {latSpan, lonSpan}};
}

// Registers a factory for every screen that records the requests and makes plain controllers.
struct ScreenRecorder {
    // Holds the requests in the order the factories received them. Tests clear it between cases so
    // that index 0 is the press under test.
    QList<KVScreenRouter::Request> requests;
    // Registers a factory for each of the eleven listed screens. Each lambda captures this, so the
    // recorder must outlive any screen that can still be presented through the router.
    ScreenRecorder()
    {
        for (Screen s : {Screen::Search, Screen::OlderSearch, Screen::Settings, Screen::Bookmarks, Screen::Filters,
                         Screen::Alerts, Screen::WebPage, Screen::PlaneDetail, Screen::PlaneDetailV2,
                         Screen::AirportBoard, Screen::ChartList}) {
            KVScreenRouter::sharedInstance().setFactory(s, [this](const KVScreenRouter::Request &r) {
                requests.append(r);
                // The object name "made" lets a test tell a controller built here from any other
                // one presented on the screen.
                auto *vc = new platform::ViewController;
                vc->setObjectName(QStringLiteral("made"));
                return vc;
            });
        }
    }
    // clear() empties the shared router, which removes all factories and not only these. Later
    // tests therefore start with no screens registered unless they register their own.
    ~ScreenRecorder() { KVScreenRouter::sharedInstance().clear(); }
};

// A path fetcher that only records what the screens ask for.
struct RecordingPaths : kvFlightPathDataManager {
    // Holds every request in arrival order. No request reaches the base class, so selection tests
    // never fetch a real path.
    QList<KVPathRequest> sent;
    void requestPath(const KVPathRequest &request) override { sent.append(request); }
};

// The shared context with the recording path fetcher.
KVScreenContext contextWithPaths(RecordingPaths &paths)
{
    // Copies the shared context and replaces only its paths member. The RecordingPaths object must
    // outlive any screen given this context, since only its address is stored.
    KVScreenContext context = KVScreenContext::shared();
    context.paths = &paths;
    return context;
}

// Returns the top controller when the presented screen is wrapped in a navigation controller, the
// presented controller when it is not, and null when nothing is presented.
platform::ViewController *shownScreen(KVMapBaseViewController &screen)
{
    platform::ViewController *presented = screen.presentedViewController();
    // qobject_cast yields null for an unwrapped screen or a null pointer, which makes the
    // unwrapped branch handle both cases.
    if (auto *nav = qobject_cast<platform::NavigationController *>(presented))
        return nav->topViewController();
    return presented;
}

} // namespace

// --- slow devices ---------------------------------------------------------------------------------

TEST(MapBaseSlowDevice, ModelListDecidesFlagAndFillInterval)
{
    // Each case pairs a hardware model string with whether the screen must treat it as slow.
    struct Case {
        const char *model;
        bool slow;
    };
    // Only exact matches count. A lower-case "ipod4,1", a trailing space and the empty string are
    // all not slow, so matching is case-sensitive and untrimmed.
    const Case cases[] = {{"iPod4,1", true},   {"iPhone1,1", true}, {"iPhone3,3", true}, {"iPad1,1", true},
                          {"iPod1,1", true},   {"iPhone4,1", false}, {"iPad2,1", false}, {"ipod4,1", false},
                          {"iPod4,1 ", false}, {"", false}};
    // The list size is checked on its own because the cases above name only five of the twelve
    // slow models.
    EXPECT_EQ(KVMapBaseViewController::slowDeviceModels().size(), 12);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        // The model is set before the screen is built and loaded, so view() sees it when it
        // decides the flag and the fill timer interval.
        platform::DeviceInfo::setHardwareModel(QString::fromLatin1(c.model));
        TestMapScreen screen;
        screen.view();
        EXPECT_EQ(screen.slowDevice(), c.slow);
        // A slow device fills every 0.25 seconds and any other device every 0.1 seconds.
        EXPECT_DOUBLE_EQ(screen.fillTimerInterval(), c.slow ? 0.25 : 0.1);
        screen.cleanup();
    }
    // Restores the real device info so later tests do not run as the last model in the table.
    platform::DeviceInfo::reset();
}

TEST(MapBaseLoad, RecordsEngineEventAndInitialState)
{
    // Clears earlier events so that last() below is the event recorded by this screen's load.
    kvAnalyticsManager::sharedInstance().clearRecordedEvents();
    TestMapScreen screen;
    EXPECT_TRUE(screen.isFirstLoad());
    // A screen built without swap arguments is a first load and starts at zoom level 8.
    EXPECT_EQ(screen.swappedZoomLevel(), 8);
    EXPECT_FALSE(screen.mapIsMoving());
    screen.view();
    const auto events = kvAnalyticsManager::sharedInstance().recordedEvents();
    ASSERT_FALSE(events.isEmpty());
    // Loading the view records the map engine event with a count of 1.
    EXPECT_EQ(events.last().first, QStringLiteral("Apple Map"));
    EXPECT_EQ(events.last().second, 1);
    EXPECT_EQ(screen.supportedInterfaceOrientations(), 30u);
    EXPECT_TRUE(screen.shouldAutorotate());

    // Passing a plane hex, zoom and center builds a swapped screen, which is not a first load and
    // keeps the three values as given.
    TestMapScreen swapped(QStringLiteral("4CA123"), 6, {51.5, -0.1});
    EXPECT_FALSE(swapped.isFirstLoad());
    EXPECT_EQ(swapped.swappedZoomLevel(), 6);
    EXPECT_EQ(swapped.swappedPlaneADSHEX(), QStringLiteral("4CA123"));
    EXPECT_EQ(swapped.swappedCenterCoord(), (platform::Coordinate{51.5, -0.1}));
    swapped.view();
    EXPECT_EQ(swapped.selectedMarker(), nullptr); // a swap selects nothing
    screen.cleanup();
    swapped.cleanup();
}

// --- airports ---------------------------------------------------------------------------------------

TEST(MapBaseAirports, JsonRowsThatFitBecomeAirports)
{
    struct Case {
        const char *name;
        const char *json;
        int count;
    };
    // Each case gives the JSON and how many airports it must yield. A row needs seven entries,
    // with latitude and longitude last, and must sit in an array under the "airports" key of a
    // top-level object.
    const Case cases[] = {
        {"two rows", R"({"airports":[["A","Ca","Co","AAA","AAAA",1.5,2.5],["B","Cb","Co","BBB","BBBB",-3,4]]})", 2},
        {"no key", R"({"ports":[["A","Ca","Co","AAA","AAAA",1.5,2.5]]})", 0},
        {"key not an array", R"({"airports":{"a":1}})", 0},
        {"numbers as text", R"({"airports":[["A","Ca","Co","AAA","AAAA","1.5"," 2.5"]]})", 1},
        {"not json", "airports", 0},
        {"top level array", R"([["A","Ca","Co","AAA","AAAA",1.5,2.5]])", 0},
        {"short and odd rows skipped",
         R"({"airports":[["A","Ca"],"text",7,["B","Cb","Co","BBB","BBBB",-3,4],["C","Cc","Co","CCC","CCCC","x","y"]]})", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KVMapBaseViewController::airportsFromJson(QByteArray(c.json)).size(), c.count);
    }
    // Parses the two-row case again to check field mapping and not just the count.
    const auto airports = KVMapBaseViewController::airportsFromJson(QByteArray(cases[0].json));
    ASSERT_EQ(airports.size(), 2);
    // The fourth row entry becomes the IATA code, for example "BBB" for row B.
    EXPECT_EQ(airports[1]->iata().value_or(QString()), QStringLiteral("BBB"));
    // The last two entries become latitude and longitude in that order, so -3, 4 gives latitude -3
    // and longitude 4.
    EXPECT_EQ(airports[1]->coordinate(), (platform::Coordinate{-3, 4}));
}

TEST(MapBaseAirports, ShippedListFillsBackingIndexQueriedByVisibleRect)
{
    TestMapScreen screen;
    screen.view();
    // Loads the list shipped with the app, as opposed to the JSON strings above.
    screen.parseAirportList();
    ASSERT_GT(screen.airports().size(), 1000);
    KVMapController *adapter = screen.mapController();
    // The backing index holds every parsed airport, whether on screen or not.
    EXPECT_EQ(adapter->backingAirportMapView().count(), std::size_t(screen.airports().size()));

    // Around Goroka (the list's first airport) at a close zoom only nearby airports are found;
    // the whole world finds them all.
    screen.setRegion(regionAt(-6.08169, 145.391998, 0.5, 0.5));
    // Asks the backing index for the airports inside the visible rect of the 0.5 by 0.5 degree
    // region just set.
    const auto near = adapter->backingAirportMapView().objectsInMapRect(adapter->visibleMapRect());
    ASSERT_FALSE(near.empty());
    // Fewer than ten airports at this zoom shows the query is limited to the rect and does not
    // return the whole list.
    EXPECT_LT(near.size(), 10u);
    bool foundGoroka = false;
    for (const auto &a : near)
        foundGoroka = foundGoroka || a->iata().value_or(QString()) == QStringLiteral("GKA");
    EXPECT_TRUE(foundGoroka);
    // A rect of the full map world size covers every airport, so the count must equal the list
    // size.
    const platform::MapRect world{{0, 0}, {platform::kMapWorldSize, platform::kMapWorldSize}};
    EXPECT_EQ(adapter->backingAirportMapView().countInMapRect(world), std::size_t(screen.airports().size()));
    screen.cleanup();
}

// A list still being parsed when the map screen is built does not hold up the main thread: the
// screen goes on without it and takes the airports when they are ready (unless it has been
// cleaned up meanwhile). The list is delivered from another thread a while later, so a screen
// that waited for it would already hold it when parseAirportList() returns.
TEST(MapBaseAirports, AListStillBeingParsedJoinsTheScreenWhenReady)
{
    // Parses the two airports on the main thread once, and every case delivers the same list.
    const auto parsed = KVMapBaseViewController::airportsFromJson(QByteArrayLiteral(
        R"({"airports":[["A","Ca","Co","AAA","AAAA",1.5,2.5],["B","Cb","Co","BBB","BBBB",-3,4]]})"));
    ASSERT_EQ(parsed.size(), 2);
    // Runs once with the screen kept up until delivery and once with it cleaned up before
    // delivery.
    for (const bool cleanedUpFirst : {false, true}) {
        SCOPED_TRACE(cleanedUpFirst ? "cleaned up before the list is ready" : "screen still up");
        // The promise is started but not finished, so the future handed to the screen is still
        // pending when the screen is built.
        QPromise<QList<std::shared_ptr<QUILAirport>>> parsing;
        parsing.start();
        // The prefetch is registered before the screen exists. This is the order the screen relies
        // on to pick up the pending list.
        KVMapBaseViewController::prefetchAirportList(parsing.future());
        TestMapScreen screen;
        screen.view();
        // The worker captures the promise by reference. The waitForFinished call below keeps the
        // promise alive until the worker is done with it.
        QFuture<void> delivery = QtConcurrent::run([&parsing, parsed] {
            // The 300 ms delay means the list cannot be ready when parseAirportList() returns,
            // unless that call blocked waiting for it.
            QThread::msleep(300);
            parsing.addResult(parsed);
            parsing.finish();
        });
        screen.parseAirportList();
        EXPECT_TRUE(screen.airports().isEmpty()) << "the main thread waited for the list";
        if (cleanedUpFirst)
            screen.cleanup();
        // Waits for the worker, then delivers posted events and spins briefly so a delivery queued
        // to the main thread can reach the screen.
        delivery.waitForFinished();
        QCoreApplication::sendPostedEvents();
        QTest::qWait(50);
        const std::size_t expected = cleanedUpFirst ? 0 : 2;
        // Polls until the airports arrive, because the hand-over reaches the screen through the
        // event loop.
        if (!cleanedUpFirst)
            KORVANE_TRY_COMPARE(std::size_t(screen.airports().size()), expected);
        EXPECT_EQ(std::size_t(screen.airports().size()), expected);
        // After cleanup the map controller can be null, hence the check before reading its backing
        // index.
        if (KVMapController *adapter = screen.mapController()) {
            EXPECT_EQ(adapter->backingAirportMapView().count(), expected);
        }
        if (!cleanedUpFirst)
            screen.cleanup();
    }
    // Once the list is there, the next screen takes it at once.
    QPromise<QList<std::shared_ptr<QUILAirport>>> done;
    done.start();
    done.addResult(parsed);
    done.finish();
    KVMapBaseViewController::prefetchAirportList(done.future());
    TestMapScreen screen;
    screen.view();
    // With the future already finished, parseAirportList() takes the list at once and no
    // event-loop turn is needed.
    screen.parseAirportList();
    EXPECT_EQ(screen.airports().size(), 2);
    screen.cleanup();
}

// --- selection --------------------------------------------------------------------------------------

TEST(MapBaseSelection, PathRequestRule)
{
    ManualLoop loop;
    const auto plane = makePlane(QStringLiteral("ABC123"), 50, 10, 1700000123.0);
    // Runs what creating the plane queued, so each case starts from an empty queue.
    loop.drain();
    struct Case {
        int histLine;
        int moveShips;
        bool asks;
        bool withTimestamp;
    };
    // HistLine 1 asks for a path: with MoveShips 0 it carries the plane's timestamp, and with
    // MoveShips 1 it has none. HistLine 0 or 2 asks nothing, whatever MoveShips is.
    const Case cases[] = {{1, 0, true, true}, {1, 1, true, false}, {0, 0, false, false},
                          {0, 1, false, false}, {2, 0, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "HistLine " << c.histLine << " MoveShips " << c.moveShips);
        // Checks the static rule first, then checks below that a real selection sends the same
        // request.
        const auto rule = KVMapBaseViewController::pathRequestForPlane(*plane, c.histLine, c.moveShips);
        ASSERT_EQ(rule.has_value(), c.asks);

        // The same through a selection on a screen.
        RecordingPaths paths;
        // A reference to the live list, so later reads see what the screen sends after the
        // selection.
        const QList<KVPathRequest> &sent = paths.sent;
        // The settings are written before the screen is built, so the selection reads this case's
        // values.
        kvSettingsManager::sharedInstance().setHistLine(c.histLine);
        kvSettingsManager::sharedInstance().setMoveShips(c.moveShips);
        TestMapScreen screen;
        screen.setContext(contextWithPaths(paths));
        screen.selectAnnotation(plane);
        EXPECT_EQ(screen.selectedMarker(), plane);
        // Selecting a plane makes it observe updates, and deselecting it stops that again below.
        EXPECT_TRUE(plane->isObservingUpdates());
        ASSERT_EQ(sent.size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(sent[0].adsHex, QStringLiteral("ABC123"));
            EXPECT_EQ(sent[0].timestamp.has_value(), c.withTimestamp);
            if (c.withTimestamp) {
                EXPECT_DOUBLE_EQ(*sent[0].timestamp, 1700000123.0);
            }
            // The request sent on selection equals the one the static rule built, timestamp
            // included.
            EXPECT_EQ(*rule, sent[0]);
        }
        screen.deselectAnnotation(plane);
        EXPECT_EQ(screen.selectedMarker(), nullptr);
        EXPECT_FALSE(plane->isObservingUpdates());
        screen.cleanup();
    }
}

TEST(MapBaseSelection, AirportSelectionAsksNoPathAndTitleRefreshIsDropped)
{
    ManualLoop loop;
    // HistLine 1 would ask for a plane's path, so an empty list below shows an airport never asks
    // for one.
    kvSettingsManager::sharedInstance().setHistLine(1);
    RecordingPaths paths;
    const auto airports = KVMapBaseViewController::airportsFromJson(
        R"({"airports":[["A","Ca","Co","AAA","AAAA",1.5,2.5]]})");
    TestMapScreen screen;
    screen.setContext(contextWithPaths(paths));
    screen.selectAnnotation(airports[0]);
    EXPECT_EQ(screen.selectedMarker(), airports[0]);
    EXPECT_TRUE(paths.sent.isEmpty());
    screen.deselectAnnotation(airports[0]);
    EXPECT_EQ(screen.selectedMarker(), nullptr);

    // The title refresh of a selection is due one second later, and dropped by cleanup.
    const auto plane = makePlane(QStringLiteral("DEF456"), 50, 10);
    loop.drain();
    screen.selectAnnotation(plane);
    // The selection schedules exactly one timer, the title refresh that is due one second later.
    EXPECT_EQ(loop.timers->scheduledCount(), 1u);
    screen.cleanup();
    // Moving past the due time with nothing pending shows that cleanup cancelled the timer rather
    // than leaving it to run.
    loop.advance(1.0);
    EXPECT_EQ(loop.executor->pending(), 0u);
    plane->removeUpdate();
}

// --- count label and warning --------------------------------------------------------------------------

TEST(MapBaseCountLabel, CountsBackingAircraftInsideVisibleRect)
{
    ManualLoop loop;
    // The label reads "<visible> of <total> visible", and zero planes give "0 of 0 visible".
    EXPECT_EQ(KVMapBaseViewController::planeCountText(0, 0), QStringLiteral("0 of 0 visible"));
    EXPECT_EQ(KVMapBaseViewController::planeCountText(12, 250), QStringLiteral("12 of 250 visible"));

    TestMapScreen screen;
    screen.view()->show();
    // A 2 by 2 degree region around 50 N 10 E spans 49 to 51 in latitude and 9 to 11 in longitude.
    screen.setRegion(regionAt(50, 10, 2, 2));
    screen.setupOverlays(screen.mapView);
    ASSERT_NE(screen.countLabelOverlay(), nullptr);
    EXPECT_EQ(screen.countLabelOverlay()->textLabel()->text(), QStringLiteral("0 of 0 visible"));

    std::vector<std::shared_ptr<QUILPlane>> planes;
    // Twelve planes step 0.02 degrees from 50, 10 up to 50.22, 10.22, so all of them lie inside
    // the region.
    for (int i = 0; i < 12; ++i)
        planes.push_back(makePlane(QStringLiteral("IN%1").arg(i), 50 + 0.02 * i, 10 + 0.02 * i));
    // 238 planes at longitude -100 lie far outside, which brings the total to 250.
    for (int i = 0; i < 238; ++i)
        planes.push_back(makePlane(QStringLiteral("OUT%1").arg(i), -40 + 0.1 * i, -100));
    loop.drain();
    // The planes go straight into the backing map view instead of arriving through the feed, so
    // the label is refreshed by hand next.
    screen.mapController()->backingMapView().addObjects(planes);
    screen.updatePlaneCountLabel();
    // Only the planes inside the visible rect are counted, while the total covers the whole
    // backing view.
    EXPECT_EQ(screen.visiblePlaneCount(), 12);
    EXPECT_EQ(screen.countLabelOverlay()->textLabel()->text(), QStringLiteral("12 of 250 visible"));
    screen.cleanup();
}

TEST(MapBaseCountLabel, OverlaysPlacedAndWarningFollowsFilter)
{
    TestMapScreen screen;
    screen.view()->show();
    // The filter is turned off before the overlays are built, so the warning starts hidden.
    kvFilterManager::sharedInstance().setKvFilterSet(false);
    screen.setupOverlays(screen.mapView);
    KVMapLabelOverlay *label = screen.countLabelOverlay();
    ASSERT_NE(label, nullptr);
    // The count label sits on the map view, while the warning sits on the screen's own view.
    EXPECT_EQ(label->parentWidget(), screen.mapView);
    EXPECT_EQ(label->width(), 200);
    EXPECT_EQ(label->height(), 17);
    // The label is 200 wide and centered on a 320-wide view, so x is 160 - 100 = 60.
    EXPECT_EQ(label->x(), 320 / 2 - 100);
    // Only an upper bound is checked, because the label may still be fading in.
    EXPECT_LE(platform::alpha(label), 1.0);

    KVMapWarningOverlay *warning = screen.warningOverlay();
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->parentWidget(), screen.view());
    EXPECT_EQ(warning->y(), 56);
    EXPECT_EQ(warning->textLabel()->text(), KVMapBaseViewController::filterWarningText());
    EXPECT_FALSE(warning->isVisible());

    kvFilterManager::sharedInstance().setKvFilterSet(true);
    // The warning does not follow the filter by itself; refreshWarningOverlay() must run to show
    // it.
    screen.refreshWarningOverlay();
    EXPECT_TRUE(warning->isVisible());
    EXPECT_TRUE(warning->dismissableByTap());
    warning->handleTap();
    // A tap marks the warning as dismissed, and the next setupOverlays() respects that mark.
    EXPECT_TRUE(warning->hasBeenDismissed());
    screen.setupOverlays(screen.mapView); // a later updateScreen: same overlays, still hidden
    EXPECT_EQ(screen.warningOverlay(), warning);
    EXPECT_EQ(screen.countLabelOverlay(), label);
    EXPECT_FALSE(warning->isVisible());
    // Turns the shared filter flag off again so that later tests start with the warning hidden.
    kvFilterManager::sharedInstance().setKvFilterSet(false);
    screen.cleanup();
}

// --- bookmark prompt -----------------------------------------------------------------------------------

class MapBaseBookmark : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a fresh store file inside its own temporary directory.
        store = std::make_unique<platform::BookmarkStore>(dir.filePath(QStringLiteral("locationDB.sqlite")));
        // The store is attached before the view loads, so the prompt's OK saves into it.
        screen.setManagedObjectContext(store.get());
        screen.view()->show();
        // A region centered at 48 N 11 E, which the bookmark tests then expect to find saved.
        screen.setRegion(regionAt(48.0, 11.0, 3.0, 4.0));
    }
    void TearDown() override { screen.cleanup(); }

    // Opens the bookmark prompt through addPress() and returns it. EXPECT_NE is used because gtest
    // ASSERT macros work only in functions returning void, so callers assert on the result
    // themselves.
    platform::AlertView *prompt()
    {
        screen.addPress();
        platform::AlertView *alert = screen.lastAlertView();
        EXPECT_NE(alert, nullptr);
        return alert;
    }

    // Members are destroyed in reverse order. The screen goes before the store it points to, and
    // the store goes before the directory holding its file.
    QTemporaryDir dir;
    std::unique_ptr<platform::BookmarkStore> store;
    TestMapScreen screen;
};

TEST_F(MapBaseBookmark, PromptLooksAsAskedAndOkStoresRegion)
{
    platform::AlertView *alert = prompt();
    ASSERT_NE(alert, nullptr);
    // Tag 98 marks the bookmark prompt, and the screen acts on OK only for that tag.
    EXPECT_EQ(alert->tag(), 98);
    EXPECT_EQ(alert->title(), QStringLiteral("Location Bookmark"));
    EXPECT_EQ(alert->message(), QStringLiteral("Name this location"));
    EXPECT_EQ(alert->alertViewStyle(), platform::AlertViewStyle::PlainTextInput);
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("Cancel"));
    EXPECT_EQ(alert->buttonTitleAtIndex(1), QStringLiteral("OK"));

    // Markup and format specifiers in the name are kept as typed rather than interpreted.
    alert->textFieldAtIndex(0)->setText(QStringLiteral("<b>Airfield</b> %@ %d"));
    alert->buttonAtIndex(1)->click();

    const auto events = store->fetchEvents();
    ASSERT_EQ(events.size(), 1);
    const platform::CoordinateRegion region = screen.mapView->region();
    EXPECT_EQ(events[0].name, QStringLiteral("<b>Airfield</b> %@ %d")); // stored as typed
    // Compares against the map's own center and span, which may differ from the region asked for.
    // The 0.5-degree checks below tie them back to 48, 11.
    EXPECT_DOUBLE_EQ(events[0].lat, screen.mapController()->centerCoordinate().latitude);
    EXPECT_DOUBLE_EQ(events[0].lon, screen.mapController()->centerCoordinate().longitude);
    EXPECT_DOUBLE_EQ(events[0].latspan, region.span.latitudeDelta);
    EXPECT_DOUBLE_EQ(events[0].lonspan, region.span.longitudeDelta);
    EXPECT_NEAR(events[0].lat, 48.0, 0.5);
    EXPECT_NEAR(events[0].lon, 11.0, 0.5);
    // No pending changes means the OK press saved the store straight away.
    EXPECT_FALSE(store->hasChanges()); // saved at once
    EXPECT_TRUE(platform::AlertView::visibleAlertViews().isEmpty()); // and nothing to tell

    // Saved to the file: a second store on it reads the bookmark.
    platform::BookmarkStore reopened(dir.filePath(QStringLiteral("locationDB.sqlite")));
    EXPECT_EQ(reopened.count(), 1);
}

TEST_F(MapBaseBookmark, CancelAndOtherTagsStoreNothingEmptyNameIsKept)
{
    platform::AlertView *alert = prompt();
    alert->textFieldAtIndex(0)->setText(QStringLiteral("Not wanted"));
    alert->buttonAtIndex(0)->click();
    EXPECT_EQ(store->count(), 0);
    // Cancel stores nothing and does not call the subclass hook that collects added names.
    EXPECT_TRUE(screen.addedNames.isEmpty());

    // OK on an alert of another tag is not the base's business.
    platform::AlertView other(QStringLiteral("Alert"), QStringLiteral("x"), nullptr, QStringLiteral("Cancel"),
                              {QStringLiteral("View")});
    other.setTag(99);
    screen.clickedButtonAtIndex(&other, 1);
    EXPECT_EQ(store->count(), 0);

    alert = prompt();
    // OK with an empty text field still stores a bookmark, and its name is an empty string.
    alert->buttonAtIndex(1)->click(); // empty text: a bookmark with an empty name
    ASSERT_EQ(store->count(), 1);
    EXPECT_EQ(store->fetchEvents()[0].name, QString());
}

// A bookmark that cannot be saved is not closed away as if it were: the prompt's OK then tells
// the user, the log says why, and the store's file is left as it was.
TEST_F(MapBaseBookmark, AFailedSaveIsToldInAnAlert)
{
    // Writes a valid store holding one bookmark, so the truncated and read-only cases spoil a real
    // database.
    const auto writeStoreWithOneBookmark = [](const QString &path) {
        platform::BookmarkStore earlier(path);
        platform::BookmarkEvent event;
        event.name = QStringLiteral("Saved earlier");
        earlier.insertEvent(event);
        ASSERT_TRUE(earlier.save());
    };
    // Each case spoils the store file in a different way before the screen tries to save to it.
    const struct {
        const char *name;
        std::function<void(const QString &path)> spoil;
    } cases[] = {
        {"damaged",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // Overwrites the file with 8192 copies of one byte, so it is not a readable database.
             file.write(QByteArray(8192, '\x5a'));
         }},
        {"truncated",
         [&](const QString &path) {
             writeStoreWithOneBookmark(path);
             QFile file(path);
             // Cuts a valid store to half its size.
             ASSERT_TRUE(file.resize(file.size() / 2));
         }},
        {"readOnly",
         [&](const QString &path) {
             writeStoreWithOneBookmark(path);
             // Leaves the file intact but readable only by its owner, so writes to it fail.
             QFile::setPermissions(path, QFileDevice::ReadOwner);
         }},
    };
    korvane::test::FilePermissionsEnforced permissions;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory per case keeps one spoiled file from affecting the next case.
        QTemporaryDir caseDir;
        const QString path = QDir(caseDir.path()).filePath(QStringLiteral("locationDB.sqlite"));
        c.spoil(path);
        // Reads the bytes before any store opens the file, so the final check can prove they were
        // left as they were.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        store = std::make_unique<platform::BookmarkStore>(path);
        screen.setManagedObjectContext(store.get());
        // Clears the captured log so that logContains() below sees only this case's messages.
        korvane::test::clearCapturedLog();

        // A QPointer, because the prompt may be deleted once its button is clicked.
        QPointer<platform::AlertView> alert = prompt();
        alert->textFieldAtIndex(0)->setText(QStringLiteral("Harbour"));
        alert->buttonAtIndex(1)->click();

        // Exactly one alert is up: the prompt has gone and the failure alert has replaced it.
        const QList<platform::AlertView *> shown = platform::AlertView::visibleAlertViews();
        ASSERT_EQ(shown.size(), 1);
        platform::AlertView *told = shown.front();
        EXPECT_EQ(screen.lastAlertView(), told);
        EXPECT_EQ(told->title(), QStringLiteral("Bookmark Not Saved"));
        EXPECT_EQ(told->message(),
                  QStringLiteral("This bookmark could not be saved on this device and will be lost when the app closes."));
        ASSERT_EQ(told->numberOfButtons(), 1);
        EXPECT_EQ(told->buttonTitleAtIndex(0), QStringLiteral("OK"));
        EXPECT_TRUE(korvane::test::logContains(QStringLiteral("Bookmark kept unsaved: ")));
        // Only the first case waits for the alert to fade in fully and saves a screenshot of it as
        // an artifact.
        if (&c == &cases[0]) {
            ASSERT_TRUE(korvane::test::spinUntil([&] { return platform::alpha(told) >= 1.0; })); // faded in
            const QString shot = QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("map_base_bookmark_not_saved.png"));
            EXPECT_TRUE(screen.view()->window()->grab().save(shot)) << shot.toStdString();
        }
        told->buttonAtIndex(0)->click();
        EXPECT_TRUE(platform::AlertView::visibleAlertViews().isEmpty());

        // The unsaved bookmark stays as a pending change in the store.
        EXPECT_TRUE(store->hasChanges()); // kept for a later save while the app runs
        // Detaches the store from the screen and destroys it before reading the file, so nothing
        // writes to the file during the comparison.
        screen.setManagedObjectContext(nullptr);
        store.reset();
        // Restores owner write permission, which the read-only case removed, before reopening and
        // comparing.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
    }
}

// --- fast start --------------------------------------------------------------------------------------

TEST(MapBaseFastStart, QueuesWidenedBoundsRequestOnMainQueue)
{
    ManualLoop loop;
    FeedRecorder feed;
    // With multitasking reported, the fast start asks for the widened bounds checked below.
    platform::DeviceInfo::setMultitaskingSupported(true);
    TestMapScreen screen;
    screen.view();
    screen.setRegion(regionAt(50, 10, 2, 4));
    // Takes both bounds of the same region, so the test can show which one the fast start sends.
    const auto unwidened = screen.mapController()->currentMapBounds(false);
    const auto widened = screen.mapController()->currentMapBounds(true);
    ASSERT_TRUE(widened);

    // The call only queues the work on the main queue. No request goes out and no bounds are
    // stored until the loop drains.
    screen.performFastStart();
    EXPECT_TRUE(feed.urls().isEmpty()); // only queued
    EXPECT_FALSE(kvLiveDataManager::sharedInstance().mainBoundsArray().has_value());
    loop.drain();
    ASSERT_TRUE(kvLiveDataManager::sharedInstance().mainBoundsArray().has_value());
    // The stored bounds are the widened ones, and the next check proves these differ from the
    // unwidened bounds.
    EXPECT_EQ(*kvLiveDataManager::sharedInstance().mainBoundsArray(), widened);
    EXPECT_NE(widened, unwidened);
    ASSERT_EQ(feed.urls().size(), 1);
    EXPECT_TRUE(feed.urls()[0].contains(QStringLiteral("planeUpdateFAA.php")));
    screen.cleanup();
}

TEST(MapBaseFastStart, ScheduledFiveSecondsLaterAndDroppedByCleanup)
{
    ManualLoop loop;
    FeedRecorder feed;
    TestMapScreen screen;
    screen.view();
    screen.setRegion(regionAt(50, 10, 2, 4));
    screen.scheduleFastStart();
    // At 4.9 seconds nothing has been sent, and at 5.0 seconds the scheduled fast start has sent
    // one request.
    loop.advance(4.9);
    EXPECT_TRUE(feed.urls().isEmpty());
    loop.advance(0.1);
    EXPECT_EQ(feed.urls().size(), 1);

    TestMapScreen second;
    second.view();
    second.setRegion(regionAt(50, 10, 2, 4));
    // The second screen both schedules a fast start and queues one directly, then is cleaned up
    // before either can run.
    second.scheduleFastStart();
    second.performFastStart(); // queued on the main queue
    second.cleanup();
    // Ten seconds later the count is still 1. Cleanup dropped the timer and the queued job, and
    // the first screen's fast start did not fire again.
    loop.advance(10);
    EXPECT_EQ(feed.urls().size(), 1);
    screen.cleanup();
}

// --- toolbar, menu and screens ------------------------------------------------------------------------------

TEST(MapBaseScreens, ToolbarActionsOpenTheirScreens)
{
    ManualLoop loop;
    ScreenRecorder recorder;
    // The store is handed to each screen so the test can check that every request carries it.
    platform::BookmarkStore store(QDir(platform::dataDirectory()).filePath(QStringLiteral("b.sqlite")));
    // Each case gives a press, the screen it must request, and whether the result is wrapped in a
    // navigation controller.
    struct Case {
        const char *name;
        std::function<void(TestMapScreen &)> press;
        Screen expected;
        bool wrapped;
    };
    const Case cases[] = {
        {"search", [](TestMapScreen &s) { s.searchPress(); }, Screen::Search, true},
        {"older search", [](TestMapScreen &s) {
             // Search screen setting 1 makes the search press open the older search. The setting
             // is set back to 0 before the case ends.
             kvSettingsManager::sharedInstance().setSearchScreen(1);
             s.searchPress();
             kvSettingsManager::sharedInstance().setSearchScreen(0);
         }, Screen::OlderSearch, true},
        {"settings", [](TestMapScreen &s) { s.settingsPress(); }, Screen::Settings, true},
        {"bookmarks", [](TestMapScreen &s) { s.favPress(); }, Screen::Bookmarks, true},
        {"filters", [](TestMapScreen &s) { s.filterPress(); }, Screen::Filters, true},
        {"alerts", [](TestMapScreen &s) { s.alertPress(); }, Screen::Alerts, true},
        {"detail", [](TestMapScreen &s) { s.showDetailViewForPlane(makePlane(QStringLiteral("AAA111"), 1, 2)); },
         Screen::PlaneDetail, false},
        {"detail v2", [](TestMapScreen &s) {
             // The user default selects the v2 detail design, which is wrapped, while the plain
             // detail screen is not.
             platform::UserDefaults::standard().setBool(true, QStringLiteral("useV2PlaneDetailDesign"));
             s.showDetailViewForPlane(makePlane(QStringLiteral("AAA111"), 1, 2));
             platform::UserDefaults::standard().setBool(false, QStringLiteral("useV2PlaneDetailDesign"));
         }, Screen::PlaneDetailV2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the recorder so that index 0 below holds this case's request.
        recorder.requests.clear();
        TestMapScreen screen;
        screen.setManagedObjectContext(&store);
        screen.view()->show();
        screen.setRegion(regionAt(50, 10, 2, 4));
        c.press(screen);
        ASSERT_EQ(recorder.requests.size(), 1);
        const auto &request = recorder.requests[0];
        EXPECT_EQ(request.screen, c.expected);
        // The request carries the screen as its delegate and the store as its managed object
        // context.
        EXPECT_EQ(request.delegate, &screen);
        EXPECT_EQ(request.managedObjectContext, &store);
        ASSERT_NE(screen.presentedViewController(), nullptr);
        EXPECT_EQ(qobject_cast<platform::NavigationController *>(screen.presentedViewController()) != nullptr,
                  c.wrapped);
        EXPECT_EQ(shownScreen(screen)->objectName(), QStringLiteral("made"));
        if (c.expected == Screen::Search || c.expected == Screen::OlderSearch) {
            // Both search screens receive the map's current unwidened bounds.
            ASSERT_TRUE(request.bounds.has_value());
            EXPECT_EQ(request.bounds, screen.mapController()->currentMapBounds(false));
        }
        if (c.expected == Screen::PlaneDetail || c.expected == Screen::PlaneDetailV2) {
            ASSERT_NE(request.plane, nullptr);
            EXPECT_EQ(request.plane->adsHex(), QStringLiteral("AAA111"));
        }
        // One modal screen at a time: a second press shows nothing more.
        platform::ViewController *first = screen.presentedViewController();
        screen.settingsPress();
        EXPECT_EQ(screen.presentedViewController(), first);
        screen.cleanup();
    }
}

TEST(MapBaseScreens, UnregisteredScreenOpensNothing)
{
    // With the router empty, the settings press has no factory to build its screen.
    KVScreenRouter::sharedInstance().clear();
    korvane::test::clearCapturedLog();
    TestMapScreen screen;
    screen.view()->show();
    screen.settingsPress();
    EXPECT_EQ(screen.presentedViewController(), nullptr);
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("No settings screen is registered")));
    screen.cleanup();
}

TEST(MapBaseScreens, MessagingNotificationOpensOnlyWebAddresses)
{
    ManualLoop loop;
    ScreenRecorder recorder;
    TestMapScreen screen;
    screen.view()->show();
    auto &center = platform::NotificationCenter::defaultCenter();

    // A script address, a file address and an empty payload all open nothing.
    center.post(KVMapBaseViewController::kMessagingNotification, QStringLiteral("javascript:alert(1)"));
    center.post(KVMapBaseViewController::kMessagingNotification, QStringLiteral("file:///etc/passwd"));
    center.post(KVMapBaseViewController::kMessagingNotification, QVariant());
    // Draining is needed because the notification is handled through the manual loop.
    loop.drain();
    EXPECT_TRUE(recorder.requests.isEmpty());

    center.post(KVMapBaseViewController::kMessagingNotification, QStringLiteral("https://example.com/news?id=1"));
    loop.drain();
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(recorder.requests[0].screen, Screen::WebPage);
    EXPECT_EQ(recorder.requests[0].urlString, QStringLiteral("https://example.com/news?id=1"));
    EXPECT_NE(screen.presentedViewController(), nullptr);
    // The web page is presented directly, not inside a navigation controller.
    EXPECT_EQ(qobject_cast<platform::NavigationController *>(screen.presentedViewController()), nullptr);

    // After cleanup the observer is gone, also for a posting already queued.
    const std::size_t observers = center.observerCount(KVMapBaseViewController::kMessagingNotification);
    // This posting is queued before cleanup, so draining after cleanup shows that the removed
    // observer no longer receives it.
    center.post(KVMapBaseViewController::kMessagingNotification, QStringLiteral("https://example.com/2"));
    screen.cleanup();
    loop.drain();
    EXPECT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(center.observerCount(KVMapBaseViewController::kMessagingNotification), observers - 1);
}

// A message that comes while another screen is presented over the map (or before the map is on
// screen) waits for the map: its page opens once that screen has closed, and only once; a newer
// message replaces one that is waiting.
TEST(MapBaseScreens, AMessageWhileTheMapIsCoveredOpensOnceTheMapIsBack)
{
    ManualLoop loop;
    ScreenRecorder recorder;
    TestMapScreen screen;
    screen.view()->show();
    // The map is marked as appeared, so only the covering screen can hold the message back.
    screen.viewDidAppear(false);
    auto &center = platform::NotificationCenter::defaultCenter();
    const auto post = [&center](const char *url) {
        center.post(KVMapBaseViewController::kMessagingNotification, QString::fromLatin1(url));
    };

    // A QPointer, so the check does not dangle if the cover is deleted once dismissed.
    QPointer<platform::ViewController> cover = new platform::ViewController;
    screen.presentViewController(cover, false);
    ASSERT_EQ(screen.presentedViewController(), cover.data());
    post("https://example.com/news/1");
    post("https://example.com/news/2");
    loop.drain();
    EXPECT_TRUE(recorder.requests.isEmpty()) << "opened over the presented screen";
    EXPECT_EQ(screen.presentedViewController(), cover.data());
    // Of two messages posted while covered, only the newer one waits.
    EXPECT_EQ(screen.pendingMessageUrl(), QStringLiteral("https://example.com/news/2"));

    screen.dismissViewController(false);
    // Drains repeatedly until the request shows up, since the dismissal may finish over several
    // loop turns.
    KORVANE_TRY_VERIFY((loop.drain(), !recorder.requests.isEmpty()));
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(recorder.requests[0].screen, Screen::WebPage);
    EXPECT_EQ(recorder.requests[0].urlString, QStringLiteral("https://example.com/news/2"));
    ASSERT_NE(shownScreen(screen), nullptr);
    EXPECT_EQ(shownScreen(screen)->objectName(), QStringLiteral("made"));
    EXPECT_TRUE(screen.pendingMessageUrl().isEmpty());

    // Opened once: closing the page and the map appearing again open nothing more.
    screen.dismissViewController(false);
    KORVANE_TRY_VERIFY(screen.presentedViewController() == nullptr);
    // Disappearing and appearing again must not reopen a page that was already shown.
    screen.viewDidDisappear(false);
    screen.viewDidAppear(false);
    loop.drain();
    EXPECT_EQ(recorder.requests.size(), 1);

    // A map not on screen: the page waits until the map has appeared.
    screen.view()->hide();
    post("https://example.com/news/3");
    loop.drain();
    EXPECT_EQ(recorder.requests.size(), 1);
    screen.view()->show();
    // Showing the view is not enough on its own; the page opens only after viewDidAppear().
    screen.viewDidAppear(false);
    loop.drain();
    ASSERT_EQ(recorder.requests.size(), 2);
    EXPECT_EQ(recorder.requests[1].urlString, QStringLiteral("https://example.com/news/3"));
    screen.cleanup();
}

TEST(MapBaseMenu, MoreMenuOpensOnceAndClosesThroughDelegate)
{
    ManualLoop loop;
    FeedRecorder feed;
    // On a device that multitasks, "Refresh Map" requests the feed at once.
    platform::DeviceInfo::setMultitaskingSupported(true);
    TestMapScreen screen;
    screen.view()->show();
    QList<KVToolbarItem *> items;
    for (const char *title : {"Search", "Settings", "Bookmarks", "Filters", "More"})
        items.append(new KVToolbarItem(QString::fromLatin1(title), {}, {}, &screen, [](platform::Button *) {}));
    auto *toolbar = new KVToolbar(items, QRect(0, 0, 320, 44), screen.view());
    screen.setToolbar(toolbar);

    screen.openMoreMenu(items.last());
    KVPopover *popover = screen.popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(items.last()->isSelected());
    // One column per entry, four in all.
    EXPECT_EQ(popover->numberOfColumns(), 4);
    EXPECT_EQ(popover->parentViewController(), &screen);
    EXPECT_EQ(popover->view()->parentWidget(), screen.view());
    QStringList titles;
    for (KVPopoverItem *item : popover->items())
        titles.append(item->titleForState(0));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Current Alerts"), QStringLiteral("Bookmark Location"),
                                   QStringLiteral("Aviation Charts"), QStringLiteral("Refresh Map")}));

    screen.openMoreMenu(items.last()); // a second press does nothing
    EXPECT_EQ(screen.popover(), popover);

    // "Refresh Map" on a device that multitasks asks for the whole world now.
    popover->items().last()->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    ASSERT_EQ(feed.urls().size(), 1);
    EXPECT_TRUE(feed.urls()[0].contains(QStringLiteral("planeUpdateFAA.php")));

    // The close callback clears the screen's popover and deselects More, which lets the menu open
    // again.
    screen.popoverDidClose(popover);
    EXPECT_EQ(screen.popover(), nullptr);
    EXPECT_FALSE(items.last()->isSelected());
    screen.openMoreMenu(items.last()); // opens again once closed
    EXPECT_NE(screen.popover(), nullptr);
    screen.cleanup();
}

// The open menu closes after the entry chosen and on Escape; a press inside it on no entry
// leaves it open. Each press, of "More" and of an entry, records one usage event; the menu
// closing records none.
TEST(MapBaseMenu, MoreMenuClosesAfterAChosenEntryAndOnEscape)
{
    struct Case {
        const char *name;
        int entry; // the entry pressed, or -1 for the Escape key
    };
    const Case cases[] = {
        {"Current Alerts", 0},
        {"Bookmark Location", 1},
        {"Aviation Charts", 2},
        {"Refresh Map", 3},
        {"Escape", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh loop, feed, router recorder and screen per case, so no case sees another's menu
        // or events.
        ManualLoop loop;
        FeedRecorder feed;
        ScreenRecorder screens;
        platform::DeviceInfo::setMultitaskingSupported(true);
        TestMapScreen screen;
        // A 390-wide view, matching the toolbar's rect below.
        screen.view()->resize(390, 600);
        screen.view()->show();
        QList<KVToolbarItem *> items;
        for (const char *title : {"Search", "Settings", "Bookmarks", "Filters"})
            items.append(new KVToolbarItem(QString::fromLatin1(title), {}, {}, &screen, [](platform::Button *) {}));
        // The More action holds a QPointer to the screen, so a click arriving after the screen is
        // gone does nothing.
        QPointer<TestMapScreen> self(&screen);
        items.append(new KVToolbarItem(QStringLiteral("More"), {}, {}, &screen, [self](platform::Button *more) {
            if (self)
                self->openMoreMenu(more);
        }));
        auto *toolbar = new KVToolbar(items, QRect(0, 0, 390, 44), screen.view());
        screen.setToolbar(toolbar);

        // Clears events so that only the clicks in this case are compared.
        kvAnalyticsManager::sharedInstance().clearRecordedEvents();
        // A real mouse click on More, so the menu opens through the toolbar item's action.
        QTest::mouseClick(items.last(), Qt::LeftButton);
        KVPopover *popover = screen.popover();
        ASSERT_NE(popover, nullptr);
        ASSERT_EQ(popover->items().size(), 4);
        EXPECT_FALSE(popover->isClosing());
        // Expected button events: one for More and, when an entry is pressed, one more named after
        // it.
        QStringList pressed{QStringLiteral("Button clicked: More")};
        if (c.entry >= 0) {
            QTest::mouseClick(popover->items().at(c.entry), Qt::LeftButton);
            pressed << QStringLiteral("Button clicked: ") + QString::fromLatin1(c.name);
        } else {
            // Escape is sent to the screen's view, which starts the menu closing without any entry
            // being chosen.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(screen.view(), &press);
        }
        // Closing starts at once, but the popover is cleared only later, hence the spin.
        EXPECT_TRUE(popover->isClosing());
        EXPECT_TRUE(korvane::test::spinUntil([&] { return screen.popover() == nullptr; }));
        EXPECT_FALSE(items.last()->isSelected());
        QStringList recorded;
        for (const auto &event : kvAnalyticsManager::sharedInstance().recordedEvents())
            if (event.first.startsWith(QStringLiteral("Button clicked: ")))
                recorded << event.first;
        EXPECT_EQ(recorded, pressed);
        if (c.entry == 1) { // the bookmark prompt is left up: cancel it
            ASSERT_NE(screen.lastAlertView(), nullptr);
            screen.lastAlertView()->buttonAtIndex(0)->click();
        }
        screen.cleanup();
    }
}

// The search field takes the keyboard as the screen opens from the map: what is typed at once,
// before the screen has finished sliding in, goes into it.
TEST(MapBaseScreens, TypingRightAfterOpeningSearchGoesIntoItsField)
{
    // The schedule request of the typed phrase goes nowhere (nothing listens there).
    ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(platform::Service::AppApi,
                                                       QStringLiteral("http://127.0.0.1:9/")));
    // Registers the real screen factories, so the search screen is the app's own. The router is
    // cleared again after the block.
    registerScreenFactories(KVScreenRouter::sharedInstance());
    {
        TestMapScreen screen;
        screen.view()->show();
        // Waits until the window is active so the search field can take the keyboard focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.view()));
        screen.setRegion(regionAt(50, 10, 2, 4));

        screen.searchPress();
        auto *navigation = qobject_cast<platform::NavigationController *>(screen.presentedViewController());
        ASSERT_NE(navigation, nullptr);
        auto *search = qobject_cast<QUILSearchViewController *>(navigation->topViewController());
        ASSERT_NE(search, nullptr);
        // Reads the focus right after searchPress(), without waiting for the slide-in to end.
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClicks(focused, QStringLiteral("baw1"));
        EXPECT_EQ(focused, search->searchBar());
        // Lower-case typing comes out upper-case, so the field converts what is typed.
        EXPECT_EQ(search->searchBar()->text(), QStringLiteral("BAW1"));

        // Closed and opened again, the new screen's field has the keyboard again.
        search->closePress();
        // Waits until the search screen is fully dismissed before opening a new one.
        ASSERT_TRUE(korvane::test::spinUntil([&] { return screen.presentedViewController() == nullptr; }));
        screen.searchPress();
        navigation = qobject_cast<platform::NavigationController *>(screen.presentedViewController());
        ASSERT_NE(navigation, nullptr);
        search = qobject_cast<QUILSearchViewController *>(navigation->topViewController());
        ASSERT_NE(search, nullptr);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ezy"));
        EXPECT_EQ(search->searchBar()->text(), QStringLiteral("EZY"));
        screen.cleanup();
    }
    KVScreenRouter::sharedInstance().clear();
    // Restores the service addresses changed at the start of the test.
    platform::ServiceAddresses::reset();
}

// --- sound and screenshot ---------------------------------------------------------------------------

TEST(MapBaseOther, ScreenshotOnlyBeforeSystemSixAndBongCounts)
{
    TestMapScreen screen;
    screen.view()->show();
    // With a screen scale of 2 and system version 5.1, the screenshot is 640 by 960 pixels at a
    // device pixel ratio of 2.
    platform::DeviceInfo::setScreenScale(2.0);
    platform::DeviceInfo::setSystemVersion(QStringLiteral("5.1"));
    const QImage image = screen.screenshot();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 960));
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 2.0);
    platform::DeviceInfo::setSystemVersion(QStringLiteral("6.0"));
    // From system version 6.0 on, no screenshot is taken and a null image is returned.
    EXPECT_TRUE(screen.screenshot().isNull());
    // Restores the real device info before cleanup, so later tests see the default scale and
    // version.
    platform::DeviceInfo::reset();

    screen.cleanup();
}

TEST(MapBaseOther, TheBongPlaysTheShippedChimeAndKeepsItForTheNextBong)
{
    TestMapScreen screen;
    // No sound exists before the first bong, so the chime is loaded on first use.
    EXPECT_EQ(screen.bongSound(), nullptr);
    screen.playBong();
    EXPECT_EQ(screen.bongCount(), 1);
    const platform::SystemSound *sound = screen.bongSound();
    ASSERT_NE(sound, nullptr) << "no chime was loaded";
    EXPECT_TRUE(sound->filePath().endsWith(QStringLiteral("/cabinbong.wav")));
    EXPECT_EQ(sound->playCount(), 1);
    // The shipped chime lasts under two seconds.
    EXPECT_LT(sound->seconds(), 2.0);

    screen.playBong();
    // The second bong reuses the same sound object and plays it a second time.
    EXPECT_EQ(screen.bongSound(), sound);
    EXPECT_EQ(sound->playCount(), 2);
    screen.cleanup();
}
