/*
 * Checks how flight-archive replies become what the history screens show. flightsFromReply folds a
 * flight list into one row per run of equal flight numbers, niceDateFromUtc formats archive times,
 * and trackFromReply reads a track's positions. KVRouteMap walks a flight's dash-separated route
 * codes through the lookup database to name airports, place pins, measure a distance and join the
 * airports to a track, and regionToFit frames the result. All route-map tests share one read-only
 * lookup database opened on first use, and the helpers build replies in the shape the parsers
 * read, so each case changes only the field under test.
 */
#include "core/history/ArchiveFlight.h"
#include "core/history/KVFlightArchive.h"
#include "core/history/KVRouteMap.h"
#include "core/lookup/KVFlightLookups.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const KVFlightLookups &referenceDb()
{
    // A function-local static, so the database file is opened once, on the first call, and every
    // later test reads the same instance through a const reference.
    static KVFlightLookups db(QStringLiteral(KORVANE_SOURCE_RESOURCES_DIR "/kvlookup.db"));
    return db;
}

QJsonValue archiveJson(const QByteArray &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    // Text that is not valid JSON gives a null document, which is not an array, so the caller
    // receives an empty object.
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// A list reply of entries (flight number, route), keys 1, 2, ... and one timestamp.
QJsonValue listReply(const QList<std::pair<QString, QString>> &entries)
{
    // Each entry is wrapped under "flight" with primary keys 1, 2, 3 … in order and the same
    // timestamp, so only the flight numbers and routes differ between entries.
    QJsonArray flights;
    int key = 1;
    for (const auto &[flightno, route] : entries)
        flights.append(QJsonObject{{"flight", QJsonObject{{"flightno", flightno},
                                                          {"route", route},
                                                          {"primary_key", key++},
                                                          {"timestamp", "2023-11-14 12:00:00"}}}});
    return QJsonObject{{"flights", flights}};
}

QStringList numbersOf(const QList<ArchiveFlight> &flights)
{
    QStringList out;
    for (const ArchiveFlight &f : flights)
        out << f.flightno();
    return out;
}

ArchiveFlight flightWithRoute(const QString &route)
{
    // The flight number and ID are fixed, so in the route-map tests only the route text varies.
    ArchiveFlight flight(QStringLiteral("BA117"), route);
    flight.setFlightID(QStringLiteral("77"));
    return flight;
}

// Great-circle distance on the mean Earth radius, metres.
double greatCircle(double lat1, double lon1, double lat2, double lon2)
{
    // Haversine formula: a is the square of half the chord between the points. For one degree
    // along a meridian, a = sin²(0.008727) ≈ 7.6e-5, giving about 111.2 km.
    const double r = 6371007.2, k = M_PI / 180.0;
    const double dp = (lat2 - lat1) * k, dl = (lon2 - lon1) * k;
    const double a = std::sin(dp / 2) * std::sin(dp / 2)
                     + std::cos(lat1 * k) * std::cos(lat2 * k) * std::sin(dl / 2) * std::sin(dl / 2);
    return 2 * r * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// ---- the flight list -------------------------------------------------------------------------

struct GroupingCase {
    const char *name;
    QList<std::pair<QString, QString>> entries;
    // The flight numbers expected, one per row, in reply order.
    QStringList rows;
};

// gtest finds this by argument-dependent lookup and prints the case by its name instead of its
// bytes, so the function is never called by name.
[[maybe_unused]] void PrintTo(const GroupingCase &c, std::ostream *os) { *os << c.name; }

class FlightListGrouping : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(FlightListGrouping, OneRowPerRunOfEqualFlightNumbers)
{
    // A row is made for each run of equal flight numbers next to each other, so the same number
    // returning after a different one starts a new row.
    EXPECT_EQ(numbersOf(KVFlightArchive::flightsFromReply(listReply(GetParam().entries))), GetParam().rows);
}

// Empty flight numbers at the start make no row, but an empty number after a row does; a reply
// holding only empty numbers gives no rows.
INSTANTIATE_TEST_SUITE_P(
    History, FlightListGrouping,
    ::testing::Values(
        GroupingCase{"RunsAndRepeats", {{"BA1", "LHR-JFK"}, {"BA1", "LHR-JFK"}, {"BA2", "JFK-LHR"}, {"BA1", "LHR-JFK"}},
                     {"BA1", "BA2", "BA1"}},
        GroupingCase{"LeadingEmptyNumbersAreLeftOut", {{"", "LHR-JFK"}, {"", "LHR-JFK"}, {"BA5", "LHR-CDG"}},
                     {"BA5"}},
        GroupingCase{"AnEmptyNumberLaterIsARow", {{"BA5", "LHR-CDG"}, {"", "CDG-LHR"}, {"BA7", "LHR-AMS"}},
                     {"BA5", "", "BA7"}},
        GroupingCase{"AllDifferent", {{"A1", ""}, {"A2", ""}, {"A3", ""}}, {"A1", "A2", "A3"}},
        GroupingCase{"NothingButEmpty", {{"", ""}}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FlightList, TheRunsFirstEntryMakesTheRow)
{
    // The run of two BA1 entries becomes a single row, built from its first entry.
    QJsonArray flights{
        QJsonObject{{"flight", QJsonObject{{"flightno", "BA1"}, {"route", "LHR-JFK"}, {"primary_key", 9007199254740991.0},
                                           {"timestamp", "2023-11-14 12:00:00"}}}},
        QJsonObject{{"flight", QJsonObject{{"flightno", "BA1"}, {"route", "JFK-LHR"}, {"primary_key", "8"},
                                           {"timestamp", "2023-11-14 11:00:00"}}}},
        QJsonObject{{"flight", QJsonObject{{"flightno", "BA2"}, {"route", ""}, {"primary_key", "x-17"},
                                           {"timestamp", "2023-11-14 10:00:00"}}}},
    };
    const QList<ArchiveFlight> rows = KVFlightArchive::flightsFromReply(QJsonObject{{"flights", flights}});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].route(), "LHR-JFK");
    // A primary key that is a large whole-number double is written out as plain digits, with no
    // exponent.
    EXPECT_EQ(rows[0].flightID(), "9007199254740991");
    EXPECT_EQ(rows[0].titleFlightno(), "Flight Number");
    EXPECT_EQ(rows[0].titleRoute(), "Route");
    // A text key is taken as it is, and an empty route stays empty rather than ending the row.
    EXPECT_EQ(rows[1].flightID(), "x-17");
    EXPECT_EQ(rows[1].route(), "");
}

TEST(FlightList, EntriesThatDoNotFitAreSkippedWithoutEndingARun)
{
    // Entries that do not fit are skipped: a bare text, a list, a numeric flight number, a key
    // that is a bool or has a fraction, and a list route. All three BA3 entries fail, so no BA3
    // row appears. Only skipped entries lie between the two BA1 entries, so they stay in a single
    // run.
    const QJsonValue reply = archiveJson(R"({"flights": [
        {"flight": {"flightno": "BA1", "route": "LHR-JFK", "primary_key": 1, "timestamp": "2023-11-14 12:00:00"}},
        "BA9",
        {"flight": [1, 2]},
        {"flight": {"flightno": 42, "route": "LHR-JFK", "primary_key": 2, "timestamp": "2023-11-14 12:00:00"}},
        {"flight": {"flightno": "BA3", "route": "LHR-JFK", "primary_key": true, "timestamp": "x"}},
        {"flight": {"flightno": "BA3", "route": "LHR-JFK", "primary_key": 1.5, "timestamp": "x"}},
        {"flight": {"flightno": "BA3", "route": ["LHR"], "primary_key": 3, "timestamp": "x"}},
        {"flight": {"flightno": "BA1", "route": "LHR-JFK", "primary_key": 4, "timestamp": "2023-11-14 12:00:00"}},
        {"flight": {"flightno": "BA4", "route": null, "primary_key": "5", "timestamp": "yesterday"}}
    ]})");
    const QList<ArchiveFlight> rows = KVFlightArchive::flightsFromReply(reply);
    EXPECT_EQ(numbersOf(rows), QStringList({"BA1", "BA4"}));
    ASSERT_EQ(rows.size(), 2);
    // A timestamp that cannot be read, and a null route, leave the row in place with a null time
    // and an empty route.
    EXPECT_TRUE(rows[1].timeStamp().isNull());
    EXPECT_EQ(rows[1].route(), "");
}

TEST(FlightList, RepliesWithoutAFlightListGiveNoRows)
{
    // No "flights" key, "flights" as an object or a text, or a top-level array: none of these is
    // read as a list, so each gives no rows.
    for (const QByteArray &text : {QByteArray("{}"), QByteArray(R"({"flights": {}})"), QByteArray("[]"),
                                   QByteArray(R"({"flights": "none"})")})
        EXPECT_TRUE(KVFlightArchive::flightsFromReply(archiveJson(text)).isEmpty()) << text.constData();
}

TEST(FlightList, PrimaryKeysAreNumbersOrTexts)
{
    // Whole numbers, including one above 2^52, are written as digits.
    EXPECT_EQ(KVFlightArchive::primaryKeyText(QJsonValue(12345)), std::optional<QString>("12345"));
    EXPECT_EQ(KVFlightArchive::primaryKeyText(QJsonValue(4503599627370497.0)),
              std::optional<QString>("4503599627370497"));
    EXPECT_EQ(KVFlightArchive::primaryKeyText(QJsonValue("A&B")), std::optional<QString>("A&B"));
    // An empty text, a fraction, 1e300 (even though it has no fraction), null and a list all give
    // no key.
    EXPECT_FALSE(KVFlightArchive::primaryKeyText(QJsonValue("")));
    EXPECT_FALSE(KVFlightArchive::primaryKeyText(QJsonValue(2.5)));
    EXPECT_FALSE(KVFlightArchive::primaryKeyText(QJsonValue(1e300)));
    EXPECT_FALSE(KVFlightArchive::primaryKeyText(QJsonValue(QJsonValue::Null)));
    EXPECT_FALSE(KVFlightArchive::primaryKeyText(QJsonValue(QJsonArray{1})));
}

// The archive's UTC times as the lists show them, in the local zone: also a time whose clock
// reading the local clock skips when it springs forward, and one it shows twice when it falls back.
struct ArchiveTimeCase {
    const char *name;
    const char *zone;
    QString text;
    // A null text here is separate from an empty one; the test checks null-ness on its own.
    QString shown; // null: the text does not parse
};

[[maybe_unused]] void PrintTo(const ArchiveTimeCase &c, std::ostream *os) { *os << c.name; }

class ArchiveTimes : public ::testing::TestWithParam<ArchiveTimeCase> {};

TEST_P(ArchiveTimes, AreReadAsUtcAndShownInTheLocalZoneInEnglish)
{
    // The zone is set for this scope only. Because a null QString compares equal to an empty one,
    // the second check separates "not parsed" from an empty result.
    korvane::test::ScopedTimeZone zone(GetParam().zone);
    const QString shown = ArchiveFlight::niceDateFromUtc(GetParam().text);
    EXPECT_EQ(shown, GetParam().shown);
    EXPECT_EQ(shown.isNull(), GetParam().shown.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    History, ArchiveTimes,
    ::testing::Values(
        ArchiveTimeCase{"OneHourEastOfUtc", "KVT-1", "2023-11-14 12:00:00",
                        "Tuesday, November 14, 2023 at 1:00:00 PM KVT"},
        ArchiveTimeCase{"BeforeTheSpringForward", "Europe/London", "2024-03-31 00:59:59",
                        "Sunday, March 31, 2024 at 12:59:59 AM GMT"},
        // 01:30 does not exist on a London clock that day; 01:30 UTC is 02:30 summer time.
        ArchiveTimeCase{"InTheHourTheLocalClockSkips", "Europe/London", "2024-03-31 01:30:00",
                        "Sunday, March 31, 2024 at 2:30:00 AM BST"},
        ArchiveTimeCase{"AfterTheSpringForward", "Europe/London", "2024-03-31 02:00:00",
                        "Sunday, March 31, 2024 at 3:00:00 AM BST"},
        // The London clock reads 01:30 twice that day: first in summer time, then in winter time.
        ArchiveTimeCase{"FirstOfTheRepeatedHour", "Europe/London", "2024-10-27 00:30:00",
                        "Sunday, October 27, 2024 at 1:30:00 AM BST"},
        ArchiveTimeCase{"SecondOfTheRepeatedHour", "Europe/London", "2024-10-27 01:30:00",
                        "Sunday, October 27, 2024 at 1:30:00 AM GMT"},
        ArchiveTimeCase{"Empty", "Europe/London", QString(), QString()},
        ArchiveTimeCase{"NotATime", "Europe/London", "yesterday", QString()},
        ArchiveTimeCase{"NoSuchDay", "Europe/London", "2024-02-30 01:00:00", QString()},
        ArchiveTimeCase{"ZoneAlreadyNamed", "Europe/London", "2024-03-31 01:30:00 Z", QString()},
        ArchiveTimeCase{"IsoSeparator", "Europe/London", "2024-03-31T01:30:00", QString()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FlightList, NiceDateReadsTheTextInTheLocalZone)
{
    // niceDate reads its text as local time, so 12:00 stays 12:00:00 PM in KVT-1, where
    // niceDateFromUtc would show 1 PM. A day-first date is not read at all.
    korvane::test::ScopedTimeZone zone("KVT-1");
    EXPECT_TRUE(ArchiveFlight::niceDate(QStringLiteral("2023-11-14 12:00:00")).contains(QStringLiteral("12:00:00 PM")));
    EXPECT_TRUE(ArchiveFlight::niceDate(QStringLiteral("14/11/2023")).isNull());
}

TEST(FlightList, QueryValuesArePercentEncoded)
{
    const QString list = KVFlightArchive::flightListPath(QStringLiteral("4CA&x=1 #"));
    // &, = and space become %26, %3D and %20, so the hex code cannot start a new parameter.
    EXPECT_EQ(list, QStringLiteral("archiving/jsonserv.php?querytype=1&adshex=4CA%26x%3D1%20%23"));
    const QString track = KVFlightArchive::flightTrackPath(QStringLiteral("12/../3?a"));
    // / and ? become %2F and %3F, so the flight ID stays a single query value however it is
    // written.
    EXPECT_EQ(track, QStringLiteral("archiving/jsonserv.php?querytype=2&flightid=12%2F..%2F3%3Fa"));
}

// ---- the track -------------------------------------------------------------------------------

TEST(Track, PositionsMayBeNumbersOrTextsAndUnusableOnesAreSkipped)
{
    // A latitude or longitude may be a number or a text; " -1.5 " is trimmed and read. Positions
    // are skipped when either value is zero, missing, null, not a number, out of range (95, -181),
    // overflowing (1e999), nan or inf, and a list is no position at all. Only three of the
    // fourteen entries survive.
    const QJsonValue reply = archiveJson(R"({"locations": {"location": [
        {"lat": 51.5, "lon": -0.4},
        {"lat": "50.25", "lon": " -1.5 "},
        {"lat": 0, "lon": 10},
        {"lat": 10, "lon": "0"},
        {"lat": "n/a", "lon": 10},
        {"lat": 10, "lon": null},
        {"lat": 10},
        {"lat": 95.0, "lon": 10},
        {"lat": 10, "lon": -181},
        {"lat": "1e999", "lon": 10},
        {"lat": "nan", "lon": 10},
        {"lat": "inf", "lon": 10},
        [1, 2],
        {"lat": -33.9, "lon": 151.2}
    ]}})");
    const std::vector<platform::Coordinate> track = KVFlightArchive::trackFromReply(reply);
    ASSERT_EQ(track.size(), 3u);
    EXPECT_EQ(track[0], (platform::Coordinate{51.5, -0.4}));
    EXPECT_EQ(track[1], (platform::Coordinate{50.25, -1.5}));
    EXPECT_EQ(track[2], (platform::Coordinate{-33.9, 151.2}));
    // A "location" that is an object, or a reply with no "locations", gives an empty track.
    EXPECT_TRUE(KVFlightArchive::trackFromReply(archiveJson(R"({"locations": {"location": {}}})")).empty());
    EXPECT_TRUE(KVFlightArchive::trackFromReply(archiveJson("{}")).empty());
}

// ---- the route map ---------------------------------------------------------------------------

TEST(RouteMap, TwoKnownAirportsGiveNamesPinsAndTheDistance)
{
    // Both codes are known and have places, so the route is accurate and gets two pins, the first
    // marked as the origin.
    const KVRouteMap map(flightWithRoute(QStringLiteral("LHR-JFK")), referenceDb());
    EXPECT_TRUE(map.routeAccurate());
    EXPECT_EQ(map.infoText(), "Actual route taken");
    EXPECT_EQ(map.fromName(), referenceDb().getAirportFullName(QStringLiteral("LHR")));
    EXPECT_EQ(map.toName(), referenceDb().getAirportFullName(QStringLiteral("JFK")));
    EXPECT_EQ(map.firstAirport(), std::optional<QString>("LHR"));
    ASSERT_EQ(map.airportPins().size(), 2u);
    EXPECT_TRUE(map.isOrigin(*map.airportPins()[0]));
    EXPECT_FALSE(map.isOrigin(*map.airportPins()[1]));
    EXPECT_EQ(map.airportPins()[1]->subtitle(), "JFK");
    const platform::Coordinate lhr = *referenceDb().getAirportLocation(QStringLiteral("LHR"));
    const platform::Coordinate jfk = *referenceDb().getAirportLocation(QStringLiteral("JFK"));
    EXPECT_EQ(map.airportPins()[0]->coordinate(), lhr);
    ASSERT_TRUE(map.distance());
    const double expected = greatCircle(lhr.latitude, lhr.longitude, jfk.latitude, jfk.longitude);
    // The map's distance must agree with the haversine figure to within 0.1 percent.
    EXPECT_NEAR(*map.distance(), expected, expected * 0.001);
    const QRegularExpression figures(QStringLiteral("^Approximately (\\d+\\.\\d) miles/(\\d+\\.\\d) km$"));
    const auto match = figures.match(*map.distanceText());
    ASSERT_TRUE(match.hasMatch()) << map.distanceText()->toStdString();
    // The text shows one decimal, so 0.1 covers its rounding, with a millionth of the distance
    // added for the difference in Earth models.
    EXPECT_NEAR(match.captured(1).toDouble(), expected * KVRouteMap::kMilesPerMetre, 0.1 + expected * 1e-6);
    EXPECT_NEAR(match.captured(2).toDouble(), expected / 1000.0, 0.1 + expected * 1e-6);
}

TEST(RouteMap, TheLineRunsFromTheLastAirportThroughTheTrackToTheFirst)
{
    const KVRouteMap map(flightWithRoute(QStringLiteral("LHR-JFK")), referenceDb());
    const std::vector<platform::Coordinate> positions{{45.0, -40.0}, {50.0, -20.0}};
    // The line runs from JFK (the last airport) through the two track positions to LHR (the
    // first): four points. An accurate route adds no track pins.
    const KVRouteMap::Track track = map.trackFor(positions);
    ASSERT_EQ(track.points.size(), 4u);
    EXPECT_EQ(track.points.front(), map.airportLocations().back().coordinate());
    EXPECT_EQ(track.points[1], positions[0]);
    EXPECT_EQ(track.points.back(), map.airportLocations().front().coordinate());
    EXPECT_TRUE(track.pins.empty());
    // No track: a line between the two airports only.
    EXPECT_EQ(map.trackFor({}).points.size(), 2u);
}

TEST(RouteMap, AnArrowEndsTheWalkAfterTheFirstAirport)
{
    // The route is not read past LHR, so it is inaccurate, with one pin, no destination and no
    // distance.
    const KVRouteMap map(flightWithRoute(QStringLiteral("LHR->JFK")), referenceDb());
    EXPECT_FALSE(map.routeAccurate());
    EXPECT_EQ(map.infoText(), "Route above may not be accurate");
    ASSERT_EQ(map.airportPins().size(), 1u);
    EXPECT_FALSE(map.toName());
    EXPECT_FALSE(map.distance());
    // Each track position gets a pin of its own, and the line is the track alone.
    const KVRouteMap::Track track = map.trackFor({{45.0, -40.0}, {50.0, -20.0}});
    // With a single airport the line is just the two track positions. Each position gets its own
    // pin, which is not the origin and has an empty title.
    EXPECT_EQ(track.points.size(), 2u);
    ASSERT_EQ(track.pins.size(), 2u);
    EXPECT_FALSE(map.isOrigin(*track.pins[0]));
    EXPECT_EQ(track.pins[0]->title(), QString());
}

TEST(RouteMap, OneCodeSetsTheOriginOnly)
{
    // A route of one known code is still accurate. It names and pins only the origin and has no
    // distance text.
    const KVRouteMap map(flightWithRoute(QStringLiteral("LHR")), referenceDb());
    EXPECT_TRUE(map.routeAccurate());
    EXPECT_TRUE(map.fromName());
    EXPECT_FALSE(map.toName());
    EXPECT_FALSE(map.distanceText());
    EXPECT_EQ(map.airportPins().size(), 1u);
}

TEST(RouteMap, AirportsWithoutAPlaceGetNoPinAndNoDistance)
{
    // "*" is named "Unknown" but has no place: no pin at 0, 0 and no distance from there.
    for (const QString &route : {QStringLiteral("*-JFK"), QStringLiteral("LHR-????"), QStringLiteral("X-JFK")}) {
        // Each route names one airport that has no place. The route stays accurate, but only the
        // other airport gets a pin, and with no second place there is no distance.
        const KVRouteMap map(flightWithRoute(route), referenceDb());
        EXPECT_TRUE(map.routeAccurate()) << route.toStdString();
        EXPECT_EQ(map.airportPins().size(), 1u) << route.toStdString();
        for (const auto &pin : map.airportPins())
            EXPECT_NE(pin->coordinate(), (platform::Coordinate{0.0, 0.0}));
        EXPECT_FALSE(map.distance()) << route.toStdString();
    }
}

TEST(RouteMap, UnusableCodesEndTheWalk)
{
    struct Case {
        QString route;
        std::size_t pins;
    };
    // The walk stops at the first code it cannot use, keeping the pins it has placed: a two-letter
    // first code or a quoted text gives none, while "JFKXX" or the unknown "QQQ" after LHR leaves
    // one. A trailing dash leaves both airports. Every one of these routes is inaccurate.
    for (const Case &c : {Case{"", 0}, Case{"LH-JFK", 0}, Case{"LHR-JFKXX", 1}, Case{"LHR-QQQ-JFK", 1},
                          Case{"LHR-JFK-", 2}, Case{"LHR' OR 1=1 --", 0}}) {
        const KVRouteMap map(flightWithRoute(c.route), referenceDb());
        EXPECT_FALSE(map.routeAccurate()) << c.route.toStdString();
        EXPECT_EQ(map.airportPins().size(), c.pins) << c.route.toStdString();
    }
    // "LHR-JFK-" reached two airports: the distance is theirs, but "To" stays empty.
    const KVRouteMap map(flightWithRoute(QStringLiteral("LHR-JFK-")), referenceDb());
    EXPECT_TRUE(map.distance());
    EXPECT_FALSE(map.toName());
}

TEST(RouteMap, ALongTrackIsThinnedForPins)
{
    // An empty route has no airports, so the line is the track alone, and every track position is
    // a candidate for a pin.
    const KVRouteMap map(flightWithRoute(QString()), referenceDb());
    std::vector<platform::Coordinate> positions;
    for (int i = 0; i < 3000; ++i)
        positions.push_back({10.0 + i * 0.01, 20.0 + i * 0.01});
    const KVRouteMap::Track track = map.trackFor(positions);
    EXPECT_EQ(track.points.size(), positions.size());
    // 3,000 positions are thinned to kMaxTrackPins pins, keeping the first and last positions.
    ASSERT_EQ(track.pins.size(), KVRouteMap::kMaxTrackPins);
    EXPECT_EQ(track.pins.front()->coordinate(), positions.front());
    EXPECT_EQ(track.pins.back()->coordinate(), positions.back());
    // A short track keeps a pin for each position.
    EXPECT_EQ(map.trackFor({positions.begin(), positions.begin() + 5}).pins.size(), 5u);
}

TEST(RouteMap, TheRegionHoldsEveryPinWithAMargin)
{
    // No coordinates give no region.
    EXPECT_FALSE(KVRouteMap::regionToFit({}));
    // The centre is the midpoint of the extremes and each span is the extremes' range plus 20
    // percent. Latitude: centre 46.055, span 10.83 × 1.2 = 12.996. Longitude: centre -37.12, span
    // 73.32 × 1.2 = 87.984. The middle point changes neither.
    const auto region = KVRouteMap::regionToFit({{51.47, -0.46}, {40.64, -73.78}, {45.0, -40.0}});
    ASSERT_TRUE(region);
    EXPECT_NEAR(region->center.latitude, (51.47 + 40.64) / 2, 1e-9);
    EXPECT_NEAR(region->center.longitude, (-0.46 - 73.78) / 2, 1e-9);
    EXPECT_NEAR(region->span.latitudeDelta, (51.47 - 40.64) * 1.2, 1e-9);
    EXPECT_NEAR(region->span.longitudeDelta, (73.78 - 0.46) * 1.2, 1e-9);
}

} // namespace

namespace {

// ---- the older route map -----------------------------------------------------------------------

TEST(OlderRouteMap, OnlyAirportsTheDatabaseHoldsAreNamed)
{
    const KVFlightLookups &db = referenceDb();
    EXPECT_EQ(db.getKnownAirportFullName(QStringLiteral("LHR")), db.getAirportFullName(QStringLiteral("LHR")));
    EXPECT_EQ(db.getKnownAirportFullName(QStringLiteral("EGLL")), db.getAirportFullName(QStringLiteral("LHR")));
    for (const KVFlightLookups::Text &code : {KVFlightLookups::Text(), KVFlightLookups::Text("*"),
                                              KVFlightLookups::Text("????"), KVFlightLookups::Text("X"),
                                              KVFlightLookups::Text("LH"), KVFlightLookups::Text("QQQ"),
                                              KVFlightLookups::Text("L' OR 1=1")})
        EXPECT_FALSE(db.getKnownAirportFullName(code)) << code.value_or("(none)").toStdString();
}

struct OlderTextCase {
    const char *name;
    QString route;
    // When true, the detail text starts with each airport's full name, joined by " to " and a line
    // break.
    bool named;          // the route text names the airports
    std::size_t pins;    // airport pins
    bool distance;
};

class OlderRouteText : public ::testing::TestWithParam<OlderTextCase> {};

TEST_P(OlderRouteText, NamesJoinedByToOrTheRouteIsUnknown)
{
    const OlderTextCase &c = GetParam();
    // KnownOnly naming builds the detail text: the airport names, or "Cannot determine route
    // information", with an "approx … miles/ … km" line last when a distance exists.
    const KVRouteMap map(flightWithRoute(c.route), referenceDb(), KVRouteMap::CodeNames::KnownOnly);
    const QString text = map.detailText();
    const QStringList lines = text.split('\n');
    if (c.named) {
        QStringList names;
        for (const QString &code : c.route.split('-'))
            names << *referenceDb().getAirportFullName(code);
        EXPECT_TRUE(text.startsWith(names.join(" to \n"))) << text.toStdString();
        EXPECT_EQ(map.infoText(), "Actual route taken");
    } else {
        EXPECT_EQ(lines.front(), "Cannot determine route information");
        EXPECT_EQ(map.infoText(), "Route above may not be accurate");
    }
    EXPECT_EQ(map.airportPins().size(), c.pins);
    const QRegularExpression approx(QStringLiteral("^approx \\d+\\.\\d miles/ \\d+\\.\\d km$"));
    EXPECT_EQ(approx.match(lines.back()).hasMatch(), c.distance) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    History, OlderRouteText,
    ::testing::Values(OlderTextCase{"TwoKnown", "LHR-JFK", true, 2, true},
                      OlderTextCase{"ThreeKnown", "LHR-JFK-LAX", true, 3, true},
                      OlderTextCase{"OneKnown", "LHR", true, 1, false},
                      OlderTextCase{"UnknownSecond", "LHR-XYZ", false, 1, false},
                      OlderTextCase{"StarEndsTheWalk", "LHR-*", false, 1, false},
                      OlderTextCase{"QuestionMarksFirst", "?\?\?\?-JFK", false, 0, false},
                      OlderTextCase{"OneLetter", "X-JFK", false, 0, false},
                      OlderTextCase{"UnknownAfterTwoKeepsTheDistance", "LHR-JFK-XYZ", false, 2, true},
                      OlderTextCase{"NoRoute", "", false, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OlderRouteMap, TheDistanceLineGivesMilesAndKilometres)
{
    const KVRouteMap map(flightWithRoute(QStringLiteral("LHR-JFK")), referenceDb(), KVRouteMap::CodeNames::KnownOnly);
    ASSERT_TRUE(map.distance());
    // The distance line is the last one in the detail text, each figure with one decimal.
    const QRegularExpression figures(QStringLiteral("\\napprox (\\d+\\.\\d) miles/ (\\d+\\.\\d) km$"));
    const auto match = figures.match(map.detailText());
    ASSERT_TRUE(match.hasMatch());
    // 0.051 allows for rounding to one decimal (0.05) and little more.
    EXPECT_NEAR(match.captured(1).toDouble(), *map.distance() * KVRouteMap::kMilesPerMetre, 0.051);
    EXPECT_NEAR(match.captured(2).toDouble(), *map.distance() / 1000.0, 0.051);
}

struct RegionCase {
    const char *name;
    std::vector<double> longitudes;
    // Expected centre longitude; it may be given as 180 because the check compares it modulo 360.
    double centre;
    double span;
};

class RegionAcrossTheAntimeridian : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionAcrossTheAntimeridian, TheShorterWayRound)
{
    // All points share a latitude of -18, so only the longitudes shape the region.
    std::vector<platform::Coordinate> coordinates;
    for (double lon : GetParam().longitudes)
        coordinates.push_back({-18.0, lon});
    const auto region = KVRouteMap::regionToFit(coordinates);
    ASSERT_TRUE(region);
    // 180 and -180 are the same meridian.
    EXPECT_NEAR(platform::wrapLongitude(region->center.longitude - GetParam().centre), 0.0, 1e-9);
    EXPECT_GE(region->center.longitude, -180.0);
    // The centre is reported in [-180, 180), so a centre on the antimeridian comes back as -180.
    EXPECT_LT(region->center.longitude, 180.0);
    EXPECT_NEAR(region->span.longitudeDelta, GetParam().span, 1e-9);
}

// The region covers the points the short way, leaving out the largest gap between them. Fiji to
// Tonga runs east from 177.4 to 184.8: span 7.4, centre 181.1, which wraps to -178.9. For -170, 0
// and 170, two 170° gaps tie, and the expected centre of 95 is the cover from 0 east to 190. Eight
// points 45° apart leave 315°, and 315 × 1.2 = 378 is capped at 360, centred at -22.5. A single
// point has a span of zero.
INSTANTIATE_TEST_SUITE_P(
    History, RegionAcrossTheAntimeridian,
    ::testing::Values(RegionCase{"FijiToTonga", {177.4, -175.2}, -178.9, 7.4 * 1.2},
                      RegionCase{"ThreeAcross", {170.0, -170.0, 175.0}, 180.0, 20.0 * 1.2},
                      RegionCase{"NotAcross", {-10.0, 10.0}, 0.0, 20.0 * 1.2},
                      RegionCase{"Spread", {-170.0, 0.0, 170.0}, 95.0, 190.0 * 1.2},
                      RegionCase{"AtMostTheWholeWorld", {-180.0, -135.0, -90.0, -45.0, 0.0, 45.0, 90.0, 135.0}, -22.5, 360.0},
                      RegionCase{"OnePoint", {120.0}, 120.0, 0.0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
