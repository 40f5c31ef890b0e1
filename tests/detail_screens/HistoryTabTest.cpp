/*
 * Tests the History tab of the aircraft detail screen against the simulated feed server, using the
 * archive records the server holds for each aircraft. Each test picks the first aircraft whose
 * archive fits a predicate. It then opens the screen, selects the History tab and waits until the
 * list request has ended. After that it selects a row to push the route map, or feeds JSON
 * straight into `parseJSON`. Faults set on the server's `ArchiveFlights` and `ArchiveTrack`
 * endpoints delay or spoil the replies, and the expected rows, labels, pins and points are
 * recomputed from the same records.
 */
#include "tests/detail_screens/DetailScreenHarness.h"

#include "core/history/KVRouteMap.h"
#include "core/lookup/KVFlightDataManager.h"
#include "detail/tabs/history/KVPlaneHistoryDetailViewController.h"
#include "detail/tabs/history/KVPlaneHistoryViewCell.h"
#include "detail/tabs/history/KVPlaneHistoryViewController.h"
#include "platform/geo/MapPolyline.h"
#include "platform/map/MapCanvas.h"
#include "platform/map/MapPinAnnotationView.h"
#include "platform/map/MapView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "tests/detail_screens/ArchiveTestSupport.h"

#include <QRegularExpression>

using namespace korvane::test;

namespace {

// Index of the History controller in `screen->allControllers()`, also used as the tab argument of
// `screenshot`.
constexpr int kHistoryTab = 3;

class HistoryTabTest : public DetailScreenHarness
{
protected:
    void SetUp() override
    {
        DetailScreenHarness::SetUp();
        // Sends every AppApi request, the list (`querytype=1`) and the track (`querytype=2`), to
        // the simulated server; the `ASSERT_TRUE` ends `SetUp` if the address is refused.
        ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(platform::Service::AppApi,
                                                           QString::fromStdString(server->baseUrl())));
    }

    // The first aircraft of the feed whose archive fits.
    FeedRow findArchived(const std::function<bool(const std::vector<feedsim::ArchiveRecord> &)> &fits)
    {
        // One snapshot serves the whole search, so every predicate sees the same archive.
        const auto snap = server->snapshot();
        for (auto it = planes.begin(); it != planes.end(); ++it) {
            const FeedRow row = rowOf(it.key(), it.value().toArray());
            // The feed key is the hex code, read in base 16 to look up that aircraft's records.
            if (fits(feedsim::archiveRecords(*snap, it.key().toUInt(nullptr, 16))))
                return row;
        }
        // This failure does not abort the test: it goes on with a default `FeedRow`, and the later
        // asserts stop it.
        ADD_FAILURE() << "no aircraft fits";
        return {};
    }

    // Same lookup as `findArchived`, from a fresh snapshot, so the test computes its expectations
    // from the records the screen will receive.
    std::vector<feedsim::ArchiveRecord> recordsOf(const FeedRow &row)
    {
        return feedsim::archiveRecords(*server->snapshot(), row.adsHex.toUInt(nullptr, 16));
    }

    KVPlaneHistoryViewController *historyTab()
    {
        // `value()` yields null past the end and `qobject_cast` yields null for another type, so
        // callers must check the result.
        return qobject_cast<KVPlaneHistoryViewController *>(screen->allControllers().value(kHistoryTab).data());
    }

    // Shows the History tab and waits until its list request has ended.
    KVPlaneHistoryViewController *showHistory(const FeedRow &row)
    {
        open(row, false);
        auto *tabs = screen->tabBarController();
        const auto controllers = tabs->viewControllers();
        // The tab bar holds container controllers, so its index for History can differ from
        // `kHistoryTab`; the tab is found as the first child of one of them.
        for (int i = 0; i < controllers.size(); ++i)
            if (controllers[i]->childViewControllers().value(0) == historyTab())
                tabs->setSelectedIndex(i);
        KVPlaneHistoryViewController *tab = historyTab();
        EXPECT_TRUE(tab);
        if (!tab)
            return nullptr;
        // Calling `view()` loads the tab's view. The wait then treats the progress HUD going away
        // as the end of the list request.
        tab->view();
        EXPECT_TRUE(spinUntil([&] { return !tab->progressHUD(); })) << "the list request did not end";
        return tab;
    }

    // Selects a row of the list and answers the route map pushed for it.
    KVPlaneHistoryDetailViewController *openRow(KVPlaneHistoryViewController *tab, int row)
    {
        // Acts as a tap on the row; the tab pushes a route map, which is read back as the
        // navigation controller's top controller and is null if anything else was pushed.
        tab->didSelectRowAtIndexPath(tab->tableView(), platform::IndexPath{0, row});
        auto *map = qobject_cast<KVPlaneHistoryDetailViewController *>(tab->navigationController()->topViewController());
        EXPECT_TRUE(map);
        return map;
    }

    // The list row of a flight number; -1 when the list has none.
    static int rowOfFlight(KVPlaneHistoryViewController *tab, const std::string &flightNo)
    {
        // `flightArray()` is checked on every pass, so a tab without a list returns -1 instead of
        // dereferencing null.
        for (int i = 0; tab->flightArray() && i < tab->flightArray()->size(); ++i)
            if (tab->flightArray()->at(i).flightno() == QString::fromStdString(flightNo))
                return i;
        return -1;
    }

    // An archive whose second record has a flight number and a route joined by "-".
    static bool plainSecondRecord(const std::vector<feedsim::ArchiveRecord> &records)
    {
        // More than two records keeps `records[1]` and a later one present. Rejecting '>', ',' and
        // '.' leaves a route that the map test can split on '-' into two codes.
        return records.size() > 2 && !records[1].flightNo.empty() && !records[1].route.empty()
               && records[1].route.find_first_of(">,.") == std::string::npos;
    }

    static bool settled(KVPlaneHistoryDetailViewController *map)
    {
        // Used before screenshots: the map counts as settled only when the canvas has stopped
        // moving and no pin is still dropping; annotations without a pin view never hold it up.
        if (map->mapView()->canvas()->isAnimating())
            return false;
        for (const auto &a : map->mapView()->annotations())
            if (auto pin = std::dynamic_pointer_cast<platform::MapPinAnnotationView>(map->mapView()->viewForAnnotation(a));
                pin && pin->isDropping())
                return false;
        return true;
    }
};

TEST_F(HistoryTabTest, TheListShowsOneRowPerRunOfTheArchive)
{
    const FeedRow row = findArchived([](const auto &records) {
        // Needs at least four list rows and at least two more records than rows. For example, 7
        // records making 4 rows fits, while 5 records making 4 rows does not.
        const qsizetype rows = rowsOfRecords(records).size();
        return rows >= 4 && rows + 2 <= qsizetype(records.size());
    });
    const std::vector<feedsim::ArchiveRecord> records = recordsOf(row);
    KVPlaneHistoryViewController *tab = showHistory(row);
    ASSERT_TRUE(tab);
    ASSERT_TRUE(tab->flightArray());
    const QStringList rows = rowsOfRecords(records);
    ASSERT_GE(rows.size(), 4);
    // Cells are compared by index, so the list must keep the order of `rowsOfRecords`.
    ASSERT_EQ(tab->tableView()->numberOfRowsInSection(0), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        auto *cell = dynamic_cast<KVPlaneHistoryViewCell *>(tab->tableView()->cellForRowAtIndexPath({0, i}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->flightNoLabel()->text(), rows[i]);
        EXPECT_EQ(cell->flightNoDescriptionLabel()->text(), "Flight Number");
        EXPECT_EQ(cell->routeDescriptionLabel()->text(), "Route");
        EXPECT_FALSE(cell->timestampLabel()->text().isEmpty());
        EXPECT_FALSE(cell->routeLabel()->text().isEmpty());
    }
    // The request names the aircraft's hex code.
    bool asked = false;
    // Only an exact target counts: the list query type with this aircraft's hex code.
    for (const auto &r : server->recentRequests())
        asked = asked || r.target == "/archiving/jsonserv.php?querytype=1&adshex=" + row.adsHex.toStdString();
    EXPECT_TRUE(asked);
    screenshot(kHistoryTab, "history-list.png");
}

TEST_F(HistoryTabTest, ARowOpensItsRouteMapWithPinsTrackAndDistance)
{
    const FeedRow row = findArchived(plainSecondRecord);
    const std::vector<feedsim::ArchiveRecord> records = recordsOf(row);
    KVPlaneHistoryViewController *tab = showHistory(row);
    ASSERT_TRUE(tab);
    // The row of the second record (the first, unmatched one makes no row).
    const int index = rowOfFlight(tab, records[1].flightNo);
    ASSERT_GE(index, 0);
    // The size the picture is taken at, before the map fits its pins.
    screen->view()->resize(320, 640);
    QCoreApplication::processEvents();
    KVPlaneHistoryDetailViewController *map = openRow(tab, index);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->title(), QString::fromStdString(records[1].flightNo));
    EXPECT_EQ(map->adshex(), row.adsHex);
    // The line exists only once the track reply has been parsed, so the checks below wait for it.
    ASSERT_TRUE(spinUntil([&] { return map->trackLine() != nullptr; }));

    const QString route = QString::fromStdString(records[1].route);
    const QStringList codes = route.split('-');
    // A route such as "AAA-BBB-CCC" would split into three codes, and this assert stops the test
    // there.
    ASSERT_EQ(codes.size(), 2);
    const auto &db = KVFlightDataManager::sharedInstance().lookups();
    // An airport code missing from the lookup database is expected to show as "?".
    EXPECT_EQ(map->fromLabel()->text(), db.getAirportFullName(codes[0]).value_or("?"));
    EXPECT_EQ(map->toLabel()->text(), db.getAirportFullName(codes[1]).value_or("?"));
    EXPECT_EQ(map->routeLabel()->text(), route);
    EXPECT_EQ(map->infoBottom()->text(), "Actual route taken");
    EXPECT_EQ(map->fromDescriptionLabel()->text(), "From:");
    // One decimal in each unit, e.g. "Approximately 123.4 miles/198.6 km".
    EXPECT_TRUE(QRegularExpression("^Approximately \\d+\\.\\d miles/\\d+\\.\\d km$")
                    .match(map->distanceLabel()->text())
                    .hasMatch())
        << map->distanceLabel()->text().toStdString();

    // Two pins, the origin green and selected.
    const auto annotations = map->mapView()->annotations();
    ASSERT_EQ(annotations.size(), 2u);
    for (const auto &a : annotations) {
        auto pin = std::dynamic_pointer_cast<platform::MapPinAnnotationView>(map->mapView()->viewForAnnotation(a));
        ASSERT_TRUE(pin);
        // The origin pin is told apart by its subtitle, which must equal the first code of the
        // route.
        const bool origin = a->subtitle() == codes[0];
        EXPECT_EQ(pin->pinColor(), origin ? platform::MapPinAnnotationView::PinColor::Green
                                          : platform::MapPinAnnotationView::PinColor::Red);
        EXPECT_TRUE(pin->canShowCallout());
    }
    ASSERT_EQ(map->mapView()->selectedAnnotations().size(), 1u);
    EXPECT_EQ(map->mapView()->selectedAnnotations().front()->subtitle(), codes[0]);

    // The line: the destination, the track newest first, the origin.
    const std::vector<feedsim::PathPoint> track = feedsim::archiveTrack(records[1]);
    // Destination, then the track, then the origin. With 10 track positions there are 12 points:
    // `points[1]` is `track.front()` and `points[10]` is `track.back()`.
    ASSERT_EQ(map->points().size(), track.size() + 2);
    EXPECT_EQ(map->points().front(), map->airportLocations().back().coordinate());
    EXPECT_EQ(map->points().back(), map->airportLocations().front().coordinate());
    EXPECT_NEAR(map->points()[1].latitude, track.front().lat, 1e-4);
    EXPECT_NEAR(map->points()[track.size()].longitude, track.back().lon, 1e-4);
    // The drawn line must use every point, with none dropped or added.
    EXPECT_EQ(map->trackLine()->pointCount(), map->points().size());

    // The map shows every pin.
    const platform::MapRect visible = map->mapView()->visibleMapRect();
    // Each pin's map point must lie within the visible rect, using its wrapping check.
    for (const auto &a : annotations)
        EXPECT_TRUE(visible.containsWrapped(platform::mapPointForCoordinate(a->coordinate())));

    // The screenshot waits for the zoom and the pin drops to end, so the picture is stable.
    EXPECT_TRUE(spinUntil([&] { return settled(map); }));
    screenshot(kHistoryTab, "history-route-map.png");
}

TEST_F(HistoryTabTest, PinsAreMadeOnceWhateverTheAppearances)
{
    const FeedRow row = findArchived([](const auto &records) {
        return records.size() > 2 && !records[1].flightNo.empty() && !records[1].route.empty();
    });
    KVPlaneHistoryViewController *tab = showHistory(row);
    ASSERT_TRUE(tab && tab->flightArray() && !tab->flightArray()->isEmpty());
    KVPlaneHistoryDetailViewController *map = openRow(tab, 0);
    ASSERT_TRUE(map);
    ASSERT_TRUE(spinUntil([&] { return map->trackLine() != nullptr; }));
    const std::size_t pins = map->mapView()->annotations().size();
    ASSERT_GT(pins, 0u);
    // Repeated appearances must reuse the pins made on the first one, not add more.
    map->viewWillAppear(false);
    map->viewWillAppear(false);
    EXPECT_EQ(map->mapView()->annotations().size(), pins);
}

TEST_F(HistoryTabTest, PoppingTheRouteMapDropsItsTrackRequest)
{
    const FeedRow row = findArchived([](const auto &records) { return records.size() > 2 && !records[1].flightNo.empty(); });
    KVPlaneHistoryViewController *tab = showHistory(row);
    ASSERT_TRUE(tab && tab->flightArray() && !tab->flightArray()->isEmpty());
    // The 1.5 s delay keeps the track request in flight while the map is popped.
    server->setFault(feedsim::Endpoint::ArchiveTrack, faultWith([](feedsim::FaultSpec &s) { s.delayMs = 1500; }));
    QPointer<KVPlaneHistoryDetailViewController> map = openRow(tab, 0);
    ASSERT_TRUE(map);
    // Waits up to 2 s until the server has seen a track query or the map reports loading; either
    // means a request is out.
    ASSERT_TRUE(spinUntil([&] {
        for (const auto &r : server->recentRequests())
            if (r.target.find("querytype=2") != std::string::npos)
                return true;
        return map->isLoadingTrack();
    }, 2000));
    EXPECT_TRUE(map->isLoadingTrack());
    // Popping must cancel the request at once, before any event is processed.
    tab->navigationController()->popViewController(false);
    EXPECT_FALSE(map->isLoadingTrack());
    // A cancelled request never hands its reply to the screen.
    spinUntil([&] { return map->trackLine() != nullptr; }, 300);
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->trackLine());
    // The popped map is freed by a deferred delete, which empties the `QPointer`.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(map.isNull());
    EXPECT_EQ(tab->navigationController()->topViewController(), tab);
}

TEST_F(HistoryTabTest, AFailedTrackLeavesThePinsWithoutALine)
{
    const FeedRow row = findArchived([](const auto &records) {
        // The route must be non-empty and contain no '>', so that airport pins can still be made
        // while the track fails.
        return records.size() > 2 && !records[1].route.empty() && records[1].route.find('>') == std::string::npos;
    });
    KVPlaneHistoryViewController *tab = showHistory(row);
    ASSERT_TRUE(tab && tab->flightArray() && !tab->flightArray()->isEmpty());
    // A 500 reply to the track request must end the loading state without a line.
    server->setFault(feedsim::Endpoint::ArchiveTrack, faultWith([](feedsim::FaultSpec &s) { s.status = 500; }));
    KVPlaneHistoryDetailViewController *map = openRow(tab, 0);
    ASSERT_TRUE(map);
    ASSERT_TRUE(spinUntil([&] { return !map->isLoadingTrack(); }));
    EXPECT_FALSE(map->trackLine());
    EXPECT_TRUE(map->points().empty());
    // Only the airport pins remain; with no track there are no points at all.
    EXPECT_EQ(map->mapView()->annotations().size(), map->airportLocations().size());
}

TEST_F(HistoryTabTest, UnusableTrackPositionsAreNotDrawn)
{
    const FeedRow row = findArchived(plainSecondRecord);
    const std::vector<feedsim::ArchiveRecord> records = recordsOf(row);
    KVPlaneHistoryViewController *tab = showHistory(row);
    ASSERT_TRUE(tab && tab->flightArray());
    const int index = rowOfFlight(tab, records[1].flightNo);
    ASSERT_GE(index, 0);
    // `badRows` spoils all but one position in six in the track reply.
    server->setFault(feedsim::Endpoint::ArchiveTrack, faultWith([](feedsim::FaultSpec &s) { s.badRows = true; }));
    KVPlaneHistoryDetailViewController *map = openRow(tab, index);
    ASSERT_TRUE(map);
    ASSERT_TRUE(spinUntil([&] { return map->trackLine() != nullptr; }));
    // One position in six is usable: the others are spoilt by the fault.
    const std::size_t positions = feedsim::archiveTrack(records[1]).size();
    // The usable positions are ceil(positions / 6), plus the two airports. For example, 13
    // positions give (13 + 5) / 6 = 3, so 5 points.
    EXPECT_EQ(map->points().size(), (positions + 5) / 6 + 2);
    for (const platform::Coordinate &c : map->points()) {
        EXPECT_TRUE(platform::isValidCoordinate(c));
        // A zero latitude counts as spoilt even if the coordinate is valid.
        EXPECT_NE(c.latitude, 0.0);
    }
}

TEST_F(HistoryTabTest, ListFaultsShowAFailureNoticeAndNoOverlay)
{
    const FeedRow row = findArchived([](const auto &records) { return records.size() > 2; });
    const struct
    {
        const char *name;
        feedsim::FaultSpec fault;
        // The flag selects which notice is expected: the failure text, or an empty notice.
        bool failed; // an archive that answers with no flights is an empty list, not a failure
    } cases[] = {
        {"nonjson", faultWith([](feedsim::FaultSpec &s) { s.nonJson = true; }), true},
        {"503", faultWith([](feedsim::FaultSpec &s) { s.status = 503; }), true},
        {"truncate", faultWith([](feedsim::FaultSpec &s) { s.truncate = true; }), true},
        {"close", faultWith([](feedsim::FaultSpec &s) { s.close = true; }), true},
        {"empty", faultWith([](feedsim::FaultSpec &s) { s.empty = true; }), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->setFault(feedsim::Endpoint::ArchiveFlights, c.fault);
        // Each case opens a fresh screen, because the previous one is deleted at the end of the
        // loop.
        KVPlaneHistoryViewController *tab = showHistory(row);
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->tableView()->numberOfRowsInSection(0), 0);
        EXPECT_FALSE(tab->progressHUD());
        EXPECT_EQ(tab->failureNotice(),
                  c.failed ? QStringLiteral("Could not load the flight history. Try again later.") : QString());
        // Only the 503 case is photographed, to keep a single failure picture.
        if (c.failed && std::string(c.name) == "503")
            screenshot(kHistoryTab, "history-failed.png");
        // The screen is deleted and nulled, and faults are cleared, so the next case starts clean.
        delete screen;
        screen = nullptr;
        server->clearFaults();
    }
}

TEST_F(HistoryTabTest, RowsShowTheArchivedRouteAsItStandsOrNA)
{
    const FeedRow row = findArchived([](const auto &records) { return !records.empty(); });
    KVPlaneHistoryViewController *tab = showHistory(row);
    ASSERT_TRUE(tab);
    const struct
    {
        const char *route;
        QString shown;
    } cases[] = {
        {"", QStringLiteral("N/A")},
        {"EWR,GVA", QStringLiteral("EWR,GVA")},
        {"YUL>GVA", QStringLiteral("YUL>GVA")},
        {"DUB.BGY", QStringLiteral("DUB.BGY")},
        {"LHR-JFK", QStringLiteral("LHR-JFK")},
    };
    // These flights bypass the server: `parseJSON` is fed directly, and each route must be shown
    // exactly as given.
    QJsonArray flights;
    for (int i = 0; i < int(std::size(cases)); ++i)
        flights.append(QJsonObject{{"flight", QJsonObject{{"flightno", QStringLiteral("KV%1").arg(i)},
                                                          {"route", QString::fromLatin1(cases[i].route)},
                                                          {"primary_key", i + 1},
                                                          {"timestamp", "2024-03-01 10:00:00"}}}});
    tab->parseJSON(QJsonObject{{"flights", flights}});
    ASSERT_EQ(tab->tableView()->numberOfRowsInSection(0), int(std::size(cases)));
    EXPECT_EQ(tab->failureNotice(), QString());
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].route);
        auto *cell = dynamic_cast<KVPlaneHistoryViewCell *>(tab->tableView()->cellForRowAtIndexPath({0, i}));
        ASSERT_TRUE(cell);
        // An empty route shows "N/A"; any other route is shown verbatim whatever its separator.
        EXPECT_EQ(cell->routeLabel()->text(), cases[i].shown);
    }
}

TEST_F(HistoryTabTest, ARouteWithoutKnownAirportsPinsAThinnedTrack)
{
    const FeedRow row = findArchived([](const auto &records) { return records.size() > 2; });
    KVPlaneHistoryViewController *tab = showHistory(row);
    ASSERT_TRUE(tab);
    // Empty route, so the map has no airports and must place pins along the track instead.
    ArchiveFlight flight(QStringLiteral("PVT1"), QString());
    flight.setFlightID(QStringLiteral("1"));
    // Fixes the picture size before the map is pushed.
    screen->view()->resize(320, 640);
    QCoreApplication::processEvents();
    auto *map = new KVPlaneHistoryDetailViewController;
    map->setFlight(flight);
    tab->navigationController()->pushViewController(map, false);
    QJsonArray positions;
    for (int i = 0; i < 3000; ++i)
        positions.append(QJsonObject{{"lat", 40.0 + i * 0.004}, {"lon", QString::number(-70.0 + i * 0.02)}});
    map->parseJSON(QJsonObject{{"locations", QJsonObject{{"location", positions}}}});
    EXPECT_EQ(map->points().size(), 3000u);
    // The 3000 positions are thinned to at most `kMaxTrackPins` red pins, and the note warns that
    // the route may not be accurate.
    EXPECT_EQ(map->mapView()->annotations().size(), KVRouteMap::kMaxTrackPins);
    EXPECT_EQ(map->infoBottom()->text(), "Route above may not be accurate");
    for (const auto &a : map->mapView()->annotations()) {
        auto pin = std::dynamic_pointer_cast<platform::MapPinAnnotationView>(map->mapView()->viewForAnnotation(a));
        ASSERT_TRUE(pin);
        EXPECT_EQ(pin->pinColor(), platform::MapPinAnnotationView::PinColor::Red);
    }
    EXPECT_TRUE(spinUntil([&] { return settled(map); }));
    screenshot(kHistoryTab, "history-route-map-track-pins.png");
}

} // namespace
