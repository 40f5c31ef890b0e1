// The older flight history screens against the simulator: the list of earlier flights and the
// route map of one of them.
#include "core/history/Airport.h"
#include "core/lookup/KVFlightDataManager.h"
#include "detail/archive/ArchiveDetailViewController.h"
#include "detail/archive/ArchiveRootViewController.h"
#include "detail/archive/FlightCell.h"
#include "platform/geo/MapPolyline.h"
#include "platform/map/MapCanvas.h"
#include "platform/map/MapPinAnnotationView.h"
#include "platform/map/MapView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/detail_screens/ArchiveTestSupport.h"
#include "tests/support/ScopedFeedSim.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using korvane::test::faultWith;
using korvane::test::rowsOfRecords;
using korvane::test::spinUntil;
using platform::MapPinAnnotationView;

const KVFlightLookups &lookups()
{
    // The shared data manager's lookups, used to turn route codes into the airport names the route
    // map's text should show.
    return KVFlightDataManager::sharedInstance().lookups();
}

// One simulator serves every test of the suite. Each test gets its own window and navigation stack
// with a plain home screen at the bottom, and pushes the archive screens on top of it.
class ArchiveScreensTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A frozen world is made and started once for the whole suite, and deleted in
        // TearDownTestSuite.
        sim = new korvane::test::ScopedFeedSim(korvane::test::ScopedFeedSim::frozenWorld(1500, 7));
        ASSERT_TRUE(sim->start());
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }

    // Faults and the request log are cleared first so no test inherits another's delays or errors,
    // and so requested() sees only this test's traffic.
    void SetUp() override
    {
        (*sim)->clearFaults();
        (*sim)->clearRecentRequests();
        home = new platform::ViewController;
        home->setTitle(QStringLiteral("Detail"));
        navigation = new platform::NavigationController(home);
        window = std::make_unique<platform::Window>(QSize(360, 640));
        window->setRootViewController(navigation);
        window->show();
        // The window must be exposed before screens are pushed, so layout, map sizing and grabs
        // see a real window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The root is detached before the window is destroyed; then the navigation controller the
        // test made is deleted.
        window->setRootViewController(nullptr);
        window.reset();
        delete navigation;
        navigation = nullptr;
    }

    // An airframe of the simulated fleet: the hex and reg as the app sees them, plus the archive
    // records the simulator serves for it.
    struct Aircraft {
        QString hex;
        QString reg;
        std::vector<feedsim::ArchiveRecord> records;
    };

    // The first airframe of the simulated fleet whose archive fits.
    Aircraft archivedWhere(const std::function<bool(const std::vector<feedsim::ArchiveRecord> &)> &fits) const
    {
        // One snapshot is read so the fleet and its archives agree; the first airframe in fleet
        // order whose records pass wins.
        const auto snap = (*sim)->snapshot();
        for (const feedsim::Airframe &a : snap->fleet->airframes()) {
            std::vector<feedsim::ArchiveRecord> records = feedsim::archiveRecords(*snap, a.hex);
            if (fits(records))
                return {QString::fromStdString(a.hexText), QString::fromStdString(a.reg), std::move(records)};
        }
        // If none fits, the test is marked failed and an empty aircraft is returned, so later
        // steps run on empty values.
        ADD_FAILURE() << "no airframe fits";
        return {};
    }

    // Pushes the list of the aircraft as the detail screen does.
    ArchiveRootViewController *openList(const QString &hex, const QString &reg)
    {
        auto *list = new ArchiveRootViewController;
        // The hex and reg are set before the push; because the list asks as it appears, any delay
        // fault must be set before this call.
        list->setAdshex(hex);
        list->setReg(reg);
        navigation->pushViewController(list, false);
        QCoreApplication::processEvents();
        return list;
    }

    // Pushes the list and waits until its request has ended.
    ArchiveRootViewController *openLoadedList(const Aircraft &aircraft)
    {
        ArchiveRootViewController *list = openList(aircraft.hex, aircraft.reg);
        // Waits only for the request to end, not for rows: a failed request also ends loading
        // while the array stays empty.
        EXPECT_TRUE(spinUntil([&] { return !list->isLoading(); })) << "the list request did not end";
        return list;
    }

    // Selects the list's row of the record and answers the route map pushed for it.
    ArchiveDetailViewController *openRecord(ArchiveRootViewController *list, const feedsim::ArchiveRecord &record)
    {
        // Rows are matched to the record by its id as the flight ID; if none matches, the
        // expectation fails and null is returned.
        int index = -1;
        for (int i = 0; list->flightArray() && i < list->flightArray()->size(); ++i)
            if (list->flightArray()->at(i).flightID() == QString::number(record.id))
                index = i;
        EXPECT_GE(index, 0) << "no row of the record";
        if (index < 0)
            return nullptr;
        // Calls the selection method directly rather than tapping a cell, then reads the pushed
        // screen from the top of the stack.
        list->didSelectRowAtIndexPath(list->tableView(), platform::IndexPath{0, index});
        auto *map = qobject_cast<ArchiveDetailViewController *>(navigation->topViewController());
        EXPECT_TRUE(map);
        return map;
    }

    // Pushes a route map of a flight made by the test.
    ArchiveDetailViewController *openFlight(const QString &route, const QString &flightID = QStringLiteral("0"))
    {
        // A made-up flight named TST1 with the given route; the flight ID decides which track the
        // map asks the simulator for.
        ArchiveFlight flight(QStringLiteral("TST1"), route);
        flight.setFlightID(flightID);
        auto *map = new ArchiveDetailViewController;
        map->setAdshex(QStringLiteral("ABC123"));
        map->setFlight(flight);
        navigation->pushViewController(map, false);
        QCoreApplication::processEvents();
        return map;
    }

    static std::shared_ptr<MapPinAnnotationView> pinOf(ArchiveDetailViewController *map,
                                                       const std::shared_ptr<platform::MapAnnotation> &a)
    {
        // The pin view for an annotation, or null when the map has no view for it or the view is
        // not a pin.
        return std::dynamic_pointer_cast<MapPinAnnotationView>(map->mapView()->viewForAnnotation(a));
    }

    static bool settled(ArchiveDetailViewController *map)
    {
        // Screenshots wait until the map stops animating and no pin is still dropping, so the
        // image is stable.
        if (map->mapView()->canvas()->isAnimating())
            return false;
        for (const auto &a : map->mapView()->annotations())
            if (auto pin = pinOf(map, a); pin && pin->isDropping())
                return false;
        return true;
    }

    bool requested(const std::string &prefix) const
    {
        // rfind at position 0 only finds the prefix at the very start of the target, making this a
        // prefix match.
        for (const auto &r : (*sim)->recentRequests())
            if (r.target.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    void screenshot(const QString &name)
    {
        QCoreApplication::processEvents();
        // Saved under the test artifacts directory; a failed save reports the path.
        const QString path = QDir(korvane::test::artifactsDir()).filePath(name);
        EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite; every test reaches the simulator
    // through it.
    static korvane::test::ScopedFeedSim *sim;
    platform::ViewController *home = nullptr;
    platform::NavigationController *navigation = nullptr;
    std::unique_ptr<platform::Window> window;
};

korvane::test::ScopedFeedSim *ArchiveScreensTest::sim = nullptr;

TEST_F(ArchiveScreensTest, TheListShowsLoadingThenOneRowPerRunOfTheArchive)
{
    const Aircraft aircraft = archivedWhere([](const auto &records) {
        const qsizetype rows = rowsOfRecords(records).size();
        // At least four rows, and at least two records folded into other rows. For example, 6
        // records forming 4 rows passes, but 5 forming 4 does not.
        return rows >= 4 && rows + 2 <= qsizetype(records.size());
    });
    (*sim)->setFault(feedsim::Endpoint::ArchiveFlights, faultWith([](feedsim::FaultSpec &s) { s.delayMs = 400; }));
    // The 400 ms delay keeps the request running, so the list can be checked while loading: one
    // Loading... row and no array yet.
    ArchiveRootViewController *list = openList(aircraft.hex, aircraft.reg);
    EXPECT_EQ(list->title(), "Flights for " + aircraft.reg);
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
    platform::TableViewCell *loading = list->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->textLabel()->text(), "Loading...");
    EXPECT_FALSE(list->flightArray());

    ASSERT_TRUE(spinUntil([&] { return list->flightArray().has_value(); }));
    const QStringList rows = rowsOfRecords(aircraft.records);
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        // Each row is scrolled into view first so cellForRowAtIndexPath has a cell to return.
        list->tableView()->scrollToRowAtIndexPath({0, i}, platform::TableViewScrollPosition::None, false);
        auto *cell = dynamic_cast<FlightCell *>(list->tableView()->cellForRowAtIndexPath({0, i}));
        ASSERT_TRUE(cell) << i;
        EXPECT_EQ(list->tableView()->rectForRowAtIndexPath({0, i}).height(), FlightCell::kHeight);
        const ArchiveFlight &flight = list->flightArray()->at(i);
        // Tags 1 to 3 hold the row's flight text, route and time; tags 4 and 5 are fixed captions.
        EXPECT_EQ(cell->labelWithTag(1)->text(), rows[i]);
        EXPECT_EQ(cell->labelWithTag(2)->text(), flight.route());
        EXPECT_EQ(cell->labelWithTag(3)->text(), flight.timeStamp());
        EXPECT_FALSE(flight.timeStamp().isEmpty());
        EXPECT_EQ(cell->labelWithTag(4)->text(), "Flight Number");
        EXPECT_EQ(cell->labelWithTag(5)->text(), "Route");
    }
    list->tableView()->scrollToRowAtIndexPath({0, 0}, platform::TableViewScrollPosition::Top, false);
    // The list asked the archive with query type 1 and this hex.
    EXPECT_TRUE(requested("/archiving/jsonserv.php?querytype=1&adshex=" + aircraft.hex.toStdString()));
    screenshot(QStringLiteral("archive_list.png"));

    // Back from a route map, the list is kept as it is: no second request.
    (*sim)->clearRecentRequests();
    // Opening and leaving a route map must not reload the list; the selection is also cleared
    // right after the push.
    list->didSelectRowAtIndexPath(list->tableView(), platform::IndexPath{0, 1});
    ASSERT_TRUE(qobject_cast<ArchiveDetailViewController *>(navigation->topViewController()));
    EXPECT_FALSE(list->tableView()->indexPathForSelectedRow());
    navigation->popViewController(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), rows.size());
    EXPECT_FALSE(requested("/archiving/jsonserv.php?querytype=1"));
}

// On a device in London, a flight of the archive that started in the hour the clocks skipped
// when they went forward (31 March 2024, 01:00 to 02:00 UTC) shows its time, in summer time.
TEST_F(ArchiveScreensTest, ATimeInTheHourTheLocalClockSkipsIsShown)
{
    // The time zone is set for this test only and put back after it.
    korvane::test::ScopedTimeZone london("Europe/London");
    constexpr std::int64_t kClocksForward = 1711846800; // 2024-03-31 01:00:00 UTC
    // Its destructor restores the suite's frozen clock, so the setting is undone even when an
    // ASSERT below returns early.
    struct ClockPutBack {
        ~ClockPutBack()
        {
            feedsim::ClockSettings back;
            back.mode = feedsim::ClockSettings::Mode::Frozen;
            back.frozenAt = korvane::test::ScopedFeedSim::kFrozenAt;
            (*sim)->setClock(back);
        }
    } putBack;
    feedsim::ClockSettings spring;
    spring.mode = feedsim::ClockSettings::Mode::Frozen;
    // Frozen four hours after the skipped hour starts; the search below looks for a record
    // starting in that hour.
    spring.frozenAt = kClocksForward + 4 * 3600;
    (*sim)->setClock(spring);

    // A record that makes a row of the list and starts in that hour.
    std::optional<feedsim::ArchiveRecord> skipped;
    const Aircraft aircraft = archivedWhere([&skipped](const auto &records) {
        for (size_t i = 0; i < records.size(); ++i) {
            // A record makes a row only when its flight number differs from the one before it. The
            // first record is compared with an empty string, so it makes a row unless its own
            // flight number is empty.
            const bool makesRow = records[i].flightNo != (i > 0 ? records[i - 1].flightNo : std::string());
            if (makesRow && records[i].start >= kClocksForward && records[i].start < kClocksForward + 3600) {
                skipped = records[i];
                return true;
            }
        }
        return false;
    });
    ASSERT_TRUE(skipped);
    ArchiveRootViewController *list = openLoadedList(aircraft);
    ASSERT_TRUE(list->flightArray());
    int index = -1;
    for (int i = 0; i < list->flightArray()->size(); ++i)
        if (list->flightArray()->at(i).flightID() == QString::number(skipped->id))
            index = i;
    ASSERT_GE(index, 0);
    list->tableView()->scrollToRowAtIndexPath({0, index}, platform::TableViewScrollPosition::Top, false);
    auto *cell = dynamic_cast<FlightCell *>(list->tableView()->cellForRowAtIndexPath({0, index}));
    ASSERT_TRUE(cell);
    // London summer time is UTC plus one hour, so a start at 01:20:00 UTC shows as 2:20:00.
    const QString summerTime =
        QDateTime::fromSecsSinceEpoch(skipped->start + 3600, QTimeZone::utc()).toString(QStringLiteral("h:mm:ss"));
    EXPECT_EQ(cell->labelWithTag(3)->text(), "Sunday, March 31, 2024 at " + summerTime + " AM BST");
    screenshot(QStringLiteral("archive_list_clocks_forward.png"));
}

TEST_F(ArchiveScreensTest, TheHexCodeIsSentPercentEncoded)
{
    // The hex holds a space, an ampersand, an equals sign and a hash. Unless each is
    // percent-encoded, the ampersand would add a querytype parameter and the hash would cut the
    // URL short.
    ArchiveRootViewController *list = openList(QStringLiteral("4CA 7&querytype=2#x"), QStringLiteral("EI-DCL"));
    ASSERT_TRUE(spinUntil([&] { return !list->isLoading(); }));
    const auto asked = (*sim)->recentRequests();
    ASSERT_EQ(asked.size(), 1u);
    // Exactly one request, with the whole hex as a single parameter value.
    EXPECT_EQ(asked.front().target, "/archiving/jsonserv.php?querytype=1&adshex=4CA%207%26querytype%3D2%23x");
    // The archive refuses a code that is not one; the list keeps waiting.
    EXPECT_FALSE(list->flightArray());
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
}

TEST_F(ArchiveScreensTest, AFailedListKeepsLoadingAndIsAskedForAgainOnTheNextAppearance)
{
    const Aircraft aircraft = archivedWhere([](const auto &records) { return rowsOfRecords(records).size() >= 2; });
    // Four ways for the list request to fail: an error status, a body that is not JSON, a cut-off
    // body and a closed connection; each must leave the list loading with no array.
    for (const auto &fault : {faultWith([](feedsim::FaultSpec &s) { s.status = 503; }),
                              faultWith([](feedsim::FaultSpec &s) { s.nonJson = true; }),
                              faultWith([](feedsim::FaultSpec &s) { s.truncate = true; }),
                              faultWith([](feedsim::FaultSpec &s) { s.close = true; })}) {
        (*sim)->setFault(feedsim::Endpoint::ArchiveFlights, fault);
        ArchiveRootViewController *list = openLoadedList(aircraft);
        EXPECT_FALSE(list->flightArray());
        ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
        EXPECT_EQ(list->tableView()->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "Loading...");

        // Shown again (back from a screen above it): asked again, and now it answers.
        (*sim)->clearFaults();
        // Pushing and popping another screen makes the list appear again, which must send a new
        // request now that the faults are cleared.
        auto *above = new platform::ViewController;
        navigation->pushViewController(above, false);
        navigation->popViewController(false);
        ASSERT_TRUE(spinUntil([&] { return list->flightArray().has_value(); }));
        EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), rowsOfRecords(aircraft.records).size());
        navigation->popViewController(false);
        // The list is popped and its deferred deletion run, so the next fault starts with a fresh
        // list.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ArchiveScreensTest, ARowOpensItsRouteMapWithTextPinsLineAndDistance)
{
    const Aircraft aircraft = archivedWhere([](const auto &records) {
        // The second record needs a flight number and a route free of >, comma and full stop, so
        // the route splits into exactly two codes on the dash.
        return records.size() > 3 && !records[1].flightNo.empty() && !records[1].route.empty()
               && records[1].route.find_first_of(">,.") == std::string::npos;
    });
    const feedsim::ArchiveRecord &record = aircraft.records[1];
    ArchiveRootViewController *list = openLoadedList(aircraft);
    ArchiveDetailViewController *map = openRecord(list, record);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->title(), QString::fromStdString(record.flightNo));
    EXPECT_EQ(map->adshex(), aircraft.hex);
    // The track comes by a second request, so the test waits for the line.
    ASSERT_TRUE(spinUntil([&] { return map->trackLine() != nullptr; }));

    const QStringList codes = QString::fromStdString(record.route).split('-');
    ASSERT_EQ(codes.size(), 2);
    // An unknown code gives "?" in the expected text.
    const QString from = lookups().getAirportFullName(codes[0]).value_or("?");
    const QString to = lookups().getAirportFullName(codes[1]).value_or("?");
    // The text is the two names, then an approximate distance in miles and in km, each with one
    // decimal.
    const QRegularExpression text("^" + QRegularExpression::escape(from + " to \n" + to)
                                  + "\\napprox (\\d+\\.\\d) miles/ (\\d+\\.\\d) km$");
    const auto match = text.match(map->detailTextView()->text());
    ASSERT_TRUE(match.hasMatch()) << map->detailTextView()->text().toStdString();
    // The distance between the first and last airport is in metres. The 0.051 tolerance covers
    // rounding to one decimal: for example, 5570223 m shows as 5570.2 km, off by 0.023.
    const double metres = map->airportLocations().front().distanceFromLocation(map->airportLocations().back());
    EXPECT_NEAR(match.captured(1).toDouble(), metres * 0.000621371192237334, 0.051);
    EXPECT_NEAR(match.captured(2).toDouble(), metres / 1000.0, 0.051);
    EXPECT_EQ(map->infoBottom()->text(), "Actual route taken");
    // The text is as high as its lines, and the map starts below it.
    const platform::Label *detail = map->detailTextView();
    // The label must be tall enough for its text and at least three lines, and the map must begin
    // one point below it.
    EXPECT_GE(detail->height(), detail->sizeThatFits(QSizeF(detail->width(), 10000)).height());
    EXPECT_GE(detail->height(), 3 * QFontMetrics(detail->font()).height());
    EXPECT_EQ(map->mapView()->y(), detail->geometry().bottom() + 1);

    // Two pins, the origin green and selected; the line from the destination through the track
    // (newest first) to the origin.
    const auto annotations = map->mapView()->annotations();
    // Only the two airport pins: with both airports known, the track gets no pins.
    ASSERT_EQ(annotations.size(), 2u);
    for (const auto &a : annotations) {
        auto pin = pinOf(map, a);
        ASSERT_TRUE(pin);
        // The origin, the route's first code, is green; every other pin is red.
        EXPECT_EQ(pin->pinColor(), a->subtitle() == codes[0] ? MapPinAnnotationView::PinColor::Green
                                                             : MapPinAnnotationView::PinColor::Red);
        EXPECT_TRUE(pin->canShowCallout());
    }
    ASSERT_EQ(map->mapView()->selectedAnnotations().size(), 1u);
    EXPECT_EQ(map->mapView()->selectedAnnotations().front()->subtitle(), codes[0]);
    const std::vector<feedsim::PathPoint> track = feedsim::archiveTrack(record);
    // The line runs from the destination, through each track point, to the origin. For example, a
    // 20-point track makes 22 points, with points[1] the first track point and points[20] the
    // last.
    ASSERT_EQ(map->points().size(), track.size() + 2);
    EXPECT_EQ(map->points().front(), map->airportLocations().back().coordinate());
    EXPECT_EQ(map->points().back(), map->airportLocations().front().coordinate());
    EXPECT_NEAR(map->points()[1].latitude, track.front().lat, 1e-4);
    EXPECT_NEAR(map->points()[track.size()].longitude, track.back().lon, 1e-4);
    EXPECT_EQ(map->trackLine()->pointCount(), map->points().size());
    ASSERT_EQ(map->mapView()->overlays().size(), 1u);
    EXPECT_TRUE(requested("/archiving/jsonserv.php?querytype=2&flightid=" + std::to_string(record.id)));

    // Each pin must lie in the visible area, allowing for the map wrapping around the world.
    const platform::MapRect visible = map->mapView()->visibleMapRect();
    for (const auto &a : annotations)
        EXPECT_TRUE(visible.containsWrapped(platform::mapPointForCoordinate(a->coordinate())));
    EXPECT_TRUE(spinUntil([&] { return settled(map); }));
    screenshot(QStringLiteral("archive_detail.png"));
}

TEST_F(ArchiveScreensTest, RoutesWithCodesTheDatabaseCannotNameShowNoRouteText)
{
    // Any record with a track will do; the routes below are the test's own, so only the track
    // comes from the archive.
    const Aircraft aircraft = archivedWhere([](const auto &records) { return !records.empty(); });
    const feedsim::ArchiveRecord &record = aircraft.records.front();
    const std::size_t positions = feedsim::archiveTrack(record).size();
    ASSERT_GT(positions, 1u);
    struct Case {
        QString route;
        std::size_t airportPins;
    };
    // "*", "????" and one letter name no airport here: they end the route like unknown codes.
    for (const Case &c : {Case{"LHR-XYZ", 1}, Case{"LHR-*", 1}, Case{"?\?\?\?-LHR", 0}, Case{"X-JFK", 0},
                          Case{"LHR->JFK", 1}, Case{"", 0}, Case{"LHR' OR '1'='1", 0}}) {
        // Each made-up route is given this record's id so the map loads a real track.
        ArchiveDetailViewController *map = openFlight(c.route, QString::number(record.id));
        ASSERT_TRUE(spinUntil([&] { return map->trackLine() != nullptr; })) << c.route.toStdString();
        EXPECT_EQ(map->detailTextView()->text(), "Cannot determine route information") << c.route.toStdString();
        EXPECT_EQ(map->infoBottom()->text(), "Route above may not be accurate");
        // The expected pin count is the airports each route still yields: one for LHR-XYZ, LHR-*
        // and LHR->JFK, none for the rest.
        EXPECT_EQ(map->airportLocations().size(), c.airportPins) << c.route.toStdString();
        // Without two airports each track position has a pin of its own, and the line is the
        // track alone.
        EXPECT_EQ(map->points().size(), positions);
        // Track pins are capped by KVRouteMap::kMaxTrackPins, so a track longer than the cap shows
        // only that many pins.
        EXPECT_EQ(map->mapView()->annotations().size(), c.airportPins + std::min(positions, KVRouteMap::kMaxTrackPins));
        for (const auto &a : map->mapView()->annotations())
            EXPECT_EQ(pinOf(map, a)->pinColor(), a->subtitle() == "LHR" ? MapPinAnnotationView::PinColor::Green
                                                                        : MapPinAnnotationView::PinColor::Red);
        navigation->popViewController(false);
    }
}

TEST_F(ArchiveScreensTest, TrackFaultsLeaveTheAirportsAndDrawOnlyUsablePositions)
{
    const Aircraft aircraft = archivedWhere([](const auto &records) {
        return records.size() > 2 && !records[1].flightNo.empty() && !records[1].route.empty()
               && records[1].route.find_first_of(">,.") == std::string::npos;
    });
    const feedsim::ArchiveRecord &record = aircraft.records[1];
    ArchiveRootViewController *list = openLoadedList(aircraft);

    (*sim)->setFault(feedsim::Endpoint::ArchiveTrack, faultWith([](feedsim::FaultSpec &s) { s.status = 500; }));
    ArchiveDetailViewController *map = openRecord(list, record);
    ASSERT_TRUE(map);
    // With the track request failing with status 500, loading ends with no line and no points, yet
    // both airport pins remain.
    ASSERT_TRUE(spinUntil([&] { return !map->isLoadingTrack(); }));
    EXPECT_FALSE(map->trackLine());
    EXPECT_TRUE(map->points().empty());
    EXPECT_EQ(map->mapView()->annotations().size(), 2u);
    navigation->popViewController(false);

    // One position in six is usable: the others are spoilt by the fault and neither drawn nor
    // pinned.
    (*sim)->setFault(feedsim::Endpoint::ArchiveTrack, faultWith([](feedsim::FaultSpec &s) { s.badRows = true; }));
    map = openRecord(list, record);
    ASSERT_TRUE(map);
    ASSERT_TRUE(spinUntil([&] { return map->trackLine() != nullptr; }));
    // With bad rows, one position in six survives, rounding up, plus the two airports: a
    // 13-position track gives 3 usable points and 5 in all.
    EXPECT_EQ(map->points().size(), (feedsim::archiveTrack(record).size() + 5) / 6 + 2);
    // No point on the line may be invalid or sit on a zero latitude or longitude.
    for (const platform::Coordinate &c : map->points()) {
        EXPECT_TRUE(platform::isValidCoordinate(c));
        EXPECT_NE(c.latitude, 0.0);
        EXPECT_NE(c.longitude, 0.0);
    }
    EXPECT_EQ(map->mapView()->annotations().size(), 2u);
}

TEST_F(ArchiveScreensTest, PinsAreMadeOnceWhateverTheAppearances)
{
    ArchiveDetailViewController *map = openFlight(QStringLiteral("LHR-JFK"));
    ASSERT_TRUE(spinUntil([&] { return !map->isLoadingTrack(); }));
    ASSERT_EQ(map->mapView()->annotations().size(), 2u);
    // Shown again after a screen above it, and once more by hand.
    navigation->pushViewController(new platform::ViewController, false);
    navigation->popViewController(false);
    map->viewWillAppear(false);
    EXPECT_EQ(map->mapView()->annotations().size(), 2u);
    // A second track reply replaces the line rather than adding one.
    map->parseJSON(QJsonObject{{"locations", QJsonObject{{"location", QJsonArray{QJsonObject{{"lat", 50}, {"lon", -30}}}}}}});
    map->parseJSON(QJsonObject{{"locations", QJsonObject{{"location", QJsonArray{QJsonObject{{"lat", 51}, {"lon", -31}}}}}}});
    // Still one overlay: the second line replaced the first.
    EXPECT_EQ(map->mapView()->overlays().size(), 1u);
    EXPECT_EQ(map->mapView()->annotations().size(), 2u);
}

TEST_F(ArchiveScreensTest, TheMapFitsAcrossTheAntimeridianAndIgnoresAirportsWithoutAPlace)
{
    // Nadi (Fiji, 177 E) to Tonga (175 W): the short way crosses 180 degrees.
    ArchiveDetailViewController *map = openFlight(QStringLiteral("NAN-TBU"));
    // Both codes resolve to airports, so the fit has a point on each side of 180.
    ASSERT_EQ(map->airportLocations().size(), 2u);
    ASSERT_TRUE(spinUntil([&] { return !map->isLoadingTrack(); }));
    // Two track positions on opposite sides of the antimeridian; with the two airports they make
    // four points.
    const QJsonArray crossing{QJsonObject{{"lat", -20.5}, {"lon", -176.5}}, QJsonObject{{"lat", -19.0}, {"lon", 179.5}}};
    map->parseJSON(QJsonObject{{"locations", QJsonObject{{"location", crossing}}}});
    EXPECT_EQ(map->points().size(), 4u);
    // Averaging 177 and -175 naively would centre near 1 and span about 352 degrees; the check
    // rules that out by requiring a centre beyond 170 and a span under 40.
    const auto fitsTheRoute = [&] {
        const platform::CoordinateRegion region = map->mapView()->region();
        EXPECT_GT(std::abs(region.center.longitude), 170.0);
        EXPECT_LT(region.span.longitudeDelta, 40.0);
        const platform::MapRect visible = map->mapView()->visibleMapRect();
        for (const platform::Location &place : map->airportLocations())
            EXPECT_TRUE(visible.containsWrapped(platform::mapPointForCoordinate(place.coordinate())));
    };
    fitsTheRoute();

    // A pin of a route airport that has no place of its own does not pull the map to 0, 0.
    auto nowhere = std::make_shared<Airport>(QStringLiteral("Nowhere"), QStringLiteral("ZZZ"));
    map->mapView()->addAnnotation(nowhere);
    // Refitting with the extra pin must leave the view fitted to the route as before.
    map->zoomToFitMapAnnotations(map->mapView());
    fitsTheRoute();
    EXPECT_TRUE(spinUntil([&] { return settled(map); }));
    screenshot(QStringLiteral("archive_detail_antimeridian.png"));
}

TEST_F(ArchiveScreensTest, AClosedScreenGetsNoReply)
{
    // Both requests are delayed 1.2 s so the screens can be closed while they run.
    const Aircraft aircraft = archivedWhere([](const auto &records) { return rowsOfRecords(records).size() >= 2; });
    (*sim)->setFault(feedsim::Endpoint::ArchiveFlights, faultWith([](feedsim::FaultSpec &s) { s.delayMs = 1200; }));
    (*sim)->setFault(feedsim::Endpoint::ArchiveTrack, faultWith([](feedsim::FaultSpec &s) { s.delayMs = 1200; }));

    // The list, popped while its request runs.
    QPointer<ArchiveRootViewController> list = openList(aircraft.hex, aircraft.reg);
    ASSERT_TRUE(list->isLoading());
    navigation->popViewController(false);
    // Popping stops loading at once; the 300 ms wait then shows that no late reply fills the
    // array.
    EXPECT_FALSE(list->isLoading());
    spinUntil([&] { return list && list->flightArray().has_value(); }, 300);
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->flightArray());
    // The popped list stays alive until deferred deletes run, and is gone afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull());

    // The route map, popped while its track request runs; then one deleted outright.
    QPointer<ArchiveDetailViewController> map = openFlight(QStringLiteral("LHR-JFK"),
                                                           QString::number(aircraft.records.front().id));
    // The map must still be loading its delayed track when it is popped.
    ASSERT_TRUE(map->isLoadingTrack());
    navigation->popViewController(false);
    EXPECT_FALSE(map->isLoadingTrack());
    spinUntil([&] { return map && map->trackLine() != nullptr; }, 300);
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->trackLine());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(map.isNull());

    (*sim)->clearRecentRequests();
    // This time the screen is deleted outright instead of by a deferred delete.
    map = openFlight(QStringLiteral("LHR-JFK"), QString::number(aircraft.records.front().id));
    ASSERT_TRUE(map->isLoadingTrack());
    navigation->popViewController(false);
    delete map.data();
    // The simulator still answers; nothing reaches the deleted screen.
    spinUntil([&] {
        for (const auto &r : (*sim)->recentRequests())
            if (r.status != 0)
                return true;
        return false;
    }, 3000);
    QCoreApplication::processEvents();
    // Reaching this point with home on top shows the late reply reached no screen.
    EXPECT_EQ(navigation->topViewController(), home);
}

} // namespace
