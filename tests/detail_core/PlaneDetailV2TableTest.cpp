/*
 * Checks KVPlaneDetailV2Table::load, which turns one feed row and a KVPlaneDetailV2Airline into
 * titled sections of display text. It also checks the airline value that load depends on. The
 * airline is built first from the callsign by forCallsign and may then take a metadata reply
 * through applyMetadata. It is passed to load with a unit choice, a local-time flag and the lookup
 * manager. The tests cover route order, the live values in each unit, the last-update text and its
 * failure cases, the aircraft and country sections, and the encoded request paths.
 */
#include "core/detail/KVPlaneDetailV2Table.h"
#include "core/lookup/KVFlightDataManager.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace {

// A shared manager for this file, opened once on first use and reused by every case.
const KVFlightDataManager &v2Lookups()
{
    static KVFlightDataManager manager(QStringLiteral(KORVANE_SOURCE_RESOURCES_DIR "/kvlookup.db"));
    return manager;
}

// An airline-flight row whose route can be swapped per case. Its speed of 100, altitude of 10000
// and heading of 90 are the inputs the unit cases convert.
FeedRow airliner(const QString &route = QStringLiteral("LHR-JFK"))
{
    FeedRow row;
    row.adsHex = QStringLiteral("400A0B");
    row.planeType = QStringLiteral("A320");
    row.planeRoute = route;
    row.planeReg = QStringLiteral("G-EUUA");
    row.planeFlightNo = QStringLiteral("BAW12");
    row.planeActualFlightNo = QStringLiteral("BA12");
    row.speed = 100;
    row.altitude = 10000;
    row.heading = 90;
    row.mtime = 1367417109; // 2013-05-01 14:05:09 UTC
    row.squawk = QStringLiteral("4521");
    return row;
}

// Expected airport names come from the same database the table reads, so no name is fixed in the
// test. The result is ? when the database has no row for the code.
QString airportName(const char *code)
{
    return v2Lookups().getAirportFullName(QString::fromLatin1(code)).value_or(QStringLiteral("?"));
}

// Text that is not an object, or that fails to parse, gives an empty object.
QJsonValue v2Json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

TEST(PlaneDetailV2Table, RouteOrderOriginDestinationThenStops)
{
    const KVPlaneDetailV2Airline airline = KVPlaneDetailV2Airline::forCallsign(QStringLiteral("BAW12"), v2Lookups());
    struct Case {
        const char *route;
        QStringList expected;
    };
    // A three-piece route lists the first and last piece, then the middle one. A four-piece route
    // keeps its written order. A route starting with *> puts Unknown before the named airport, and
    // an empty route gives no rows.
    for (const Case &c : {Case{"LHR-FRA-JFK", {airportName("LHR"), airportName("JFK"), airportName("FRA")}},
                          Case{"LHR-FRA-JFK-CDG",
                               {airportName("LHR"), airportName("FRA"), airportName("JFK"), airportName("CDG")}},
                          // Unknown pieces, an empty one, two or five characters give no row.
                          Case{"LHR-XQZ-JFK", {airportName("LHR"), airportName("JFK")}},
                          Case{"LHR--LH-EGLLX", {airportName("LHR")}},
                          Case{"*>LHR", {QStringLiteral("Unknown"), airportName("LHR")}},
                          Case{"", {}}}) {
        const auto table = KVPlaneDetailV2Table::load(airliner(QString::fromLatin1(c.route)), airline, 0, false, v2Lookups());
        EXPECT_EQ(table.routeArray, c.expected) << c.route;
    }
}

TEST(PlaneDetailV2Table, LiveValuesInTheChosenUnits)
{
    const KVPlaneDetailV2Airline airline = KVPlaneDetailV2Airline::forCallsign(QStringLiteral("BAW12"), v2Lookups());
    struct Case {
        int measureType;
        const char *speed;
        const char *altitude;
    };
    // Measure type 1 gives km/h and metres: 100 × 1.852 ≈ 185 and 10000 × 0.3048 = 3048. Type 0
    // gives mph with knots and feet, and type 2 gives unknown for both.
    for (const Case &c : {Case{1, "185 km/h", "3048 m"}, Case{0, "115 mph / 100 kts", "10000 ft"},
                          Case{2, "unknown", "unknown"}}) {
        const auto table = KVPlaneDetailV2Table::load(airliner(), airline, c.measureType, false, v2Lookups());
        // Five rows are required so that fixed indices can be used: course, speed, squawk,
        // altitude and last update.
        ASSERT_EQ(table.sectionTwoValues.size(), 5);
        EXPECT_EQ(table.sectionTwoValues[1], c.speed) << c.measureType;
        EXPECT_EQ(table.sectionTwoValues[3], c.altitude) << c.measureType;
    }
    const auto table = KVPlaneDetailV2Table::load(airliner(), airline, 0, false, v2Lookups());
    EXPECT_EQ(table.sectionTwoTitles,
              QStringList({"Course:", "Speed:", "Squawk:", "Altitude:", "Last Update:"}));
    EXPECT_EQ(table.sectionTwoValues[0], QStringLiteral("90°"));
    EXPECT_EQ(table.sectionTwoValues[2], "4521");
    // With local time off, the last-update cell is the same UTC text as timestamp.
    EXPECT_EQ(table.sectionTwoValues[4], "2013-05-01 14:05:09 UTC");
    EXPECT_EQ(table.timestamp, "2013-05-01 14:05:09 UTC");

    // A fractional heading keeps its decimal, and an empty squawk shows N/A.
    FeedRow silent = airliner();
    silent.squawk.clear();
    silent.heading = 271.5;
    const auto other = KVPlaneDetailV2Table::load(silent, airline, 0, false, v2Lookups());
    EXPECT_EQ(other.sectionTwoValues[0], QStringLiteral("271.5°"));
    EXPECT_EQ(other.sectionTwoValues[2], "N/A");
}

// "Last Update:" with LocalTime on: the locale's medium date and time in the local zone.
TEST(PlaneDetailV2Table, LocalLastUpdateUsesTheLocalesMediumStyles)
{
    // Saves TZ and forces UTC, so local and UTC times match and only the locale changes the text.
    // tzset makes the C library reread TZ.
    const QByteArray tz = qgetenv("TZ");
    qputenv("TZ", "UTC");
    tzset();
    const KVPlaneDetailV2Airline airline;
    const struct {
        const char *locale;
        bool localTime;
        const char *shown;
    } cases[] = {
        {"en_US", true, "May 1, 2013, 2:05:09 PM"},
        {"de_DE", true, "1. Mai 2013, 14:05:09"},
        {"en_GB", true, "1 May 2013, 14:05:09"},
        {"de_DE", false, "2013-05-01 14:05:09 UTC"},
    };
    for (const auto &c : cases) {
        // load reads the default locale. With localTime false the locale has no effect, and
        // timestamp stays in UTC in every case.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const auto table = KVPlaneDetailV2Table::load(airliner(), airline, 0, c.localTime, v2Lookups());
        EXPECT_EQ(table.sectionTwoValues.value(4), QString::fromUtf8(c.shown)) << c.locale << c.localTime;
        EXPECT_EQ(table.timestamp, "2013-05-01 14:05:09 UTC");
    }
    // Restores the C locale and the previous TZ, unsetting it when qgetenv had returned null, so
    // later tests see the original environment.
    QLocale::setDefault(QLocale::c());
    if (tz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", tz);
    tzset();
}

// NaN, infinity and a time of 1e300 seconds each leave both timestamp and the last-update cell
// empty, whether local time is on or off.
TEST(PlaneDetailV2Table, AnUnusablePositionTimeGivesNoTimestamp)
{
    const KVPlaneDetailV2Airline airline;
    for (double mtime : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
        FeedRow row = airliner();
        row.mtime = mtime;
        for (bool localTime : {false, true}) {
            const auto table = KVPlaneDetailV2Table::load(row, airline, 0, localTime, v2Lookups());
            EXPECT_TRUE(table.timestamp.isEmpty()) << mtime;
            EXPECT_TRUE(table.sectionTwoValues[4].isEmpty()) << mtime;
        }
    }
}

TEST(PlaneDetailV2Table, AircraftDataAirlineAndCountrySections)
{
    // A known type with an airline flight: maker, model, power, hex and the airline's full name.
    KVPlaneDetailV2Airline airline = KVPlaneDetailV2Airline::forCallsign(QStringLiteral("BAW12"), v2Lookups());
    // forCallsign keeps the three-letter code from the callsign and looks up its radio callsign.
    EXPECT_EQ(airline.code, "BAW");
    EXPECT_EQ(airline.icao.value_or("nil"), "nil"); // a 3-letter code has no IATA row
    EXPECT_EQ(airline.callsign.value_or("nil"), "SPEEDBIRD");
    auto table = KVPlaneDetailV2Table::load(airliner(), airline, 0, false, v2Lookups());
    EXPECT_EQ(table.sectionFourTitles,
              QStringList({"Aircraft Manufacturer:", "Model:", "Power:", "ADSHEX Code:", "Airline:"}));
    // mid(3) skips the maker, model and power texts and checks the hex and the airline, shown as
    // full name with the radio callsign in brackets.
    EXPECT_EQ(table.sectionFourValues.mid(3), QStringList({"400A0B", "British Airways (SPEEDBIRD)"}));
    EXPECT_EQ(table.sectionFiveValues, QStringList{"United Kingdom"});

    // The metadata's operator and country win over the database.
    ASSERT_TRUE(airline.applyMetadata(v2Json(R"({"Country":"D","Operator":"Lufthansa"})"), v2Lookups()));
    EXPECT_EQ(airline.operatorHeader(), "Lufthansa (SPEEDBIRD)");
    table = KVPlaneDetailV2Table::load(airliner(), airline, 0, false, v2Lookups());
    // With an operator set, the table's airline row shows the operator alone, while operatorHeader
    // adds the callsign in brackets.
    EXPECT_EQ(table.sectionFourValues.last(), "Lufthansa");
    EXPECT_EQ(table.sectionFiveValues, QStringList{"Germany"});

    // An unknown type, no airline and no country: two rows, an empty airline, no country.
    FeedRow unknown = airliner();
    unknown.planeType = QStringLiteral("ZZZZ");
    unknown.planeFlightNo = QStringLiteral("XQZ1");
    const auto bare = KVPlaneDetailV2Table::load(
        unknown, KVPlaneDetailV2Airline::forCallsign(unknown.planeFlightNo, v2Lookups()), 0, false, v2Lookups());
    EXPECT_EQ(bare.sectionFourTitles, QStringList({"ADSHEX Code:", "Airline:"}));
    EXPECT_EQ(bare.sectionFourValues, QStringList({"400A0B", ""}));
    EXPECT_TRUE(bare.sectionFiveValues.isEmpty());
}

TEST(PlaneDetailV2Table, MetadataRepliesAreTypeChecked)
{
    struct Case {
        const char *reply;
        bool taken;
        std::optional<QString> country;
        std::optional<QString> operatorName;
        const char *header;
    };
    // Only an empty object is refused. A reply with wrongly typed members, an unknown country
    // code, a quoted value that matches no code, or an empty operator is accepted but sets
    // nothing. Private and Corporate become the header alone, without the callsign.
    for (const Case &c : {Case{"{}", false, std::nullopt, std::nullopt, ""},
                          Case{R"({"Country":"G","Operator":"Private"})", true, "United Kingdom", "Private", "Private"},
                          Case{R"({"Country":"G","Operator":"Corporate"})", true, "United Kingdom", "Corporate",
                               "Corporate"},
                          Case{R"({"Country":7,"Operator":["BAW"]})", true, std::nullopt, std::nullopt, ""},
                          Case{R"({"Country":"ZZZ"})", true, std::nullopt, std::nullopt, ""},
                          Case{R"({"Country":"G' OR '1'='1","Operator":""})", true, std::nullopt, std::nullopt, ""}}) {
        KVPlaneDetailV2Airline airline = KVPlaneDetailV2Airline::forCallsign(QStringLiteral("BAW12"), v2Lookups());
        EXPECT_EQ(airline.applyMetadata(v2Json(c.reply), v2Lookups()), c.taken) << c.reply;
        EXPECT_EQ(airline.country, c.country) << c.reply;
        EXPECT_EQ(airline.operatorName, c.operatorName) << c.reply;
        EXPECT_EQ(airline.operatorHeader(), c.header) << c.reply;
    }
    KVPlaneDetailV2Airline airline;
    // A JSON string is refused even when its text looks like an object.
    EXPECT_FALSE(airline.applyMetadata(QJsonValue(QStringLiteral("{}")), v2Lookups()));
}

TEST(PlaneDetailV2Table, RequestPathsEncodeEveryValue)
{
    // The hex is percent-encoded, so a space, & and = cannot add extra query parameters.
    EXPECT_EQ(KVPlaneDetailV2Table::metadataPath(QStringLiteral("40 0A&x=1")),
              "/APPAPI/planeMetaDataV1.php?adshex=40%200A%26x%3D1");
    KVPlaneDetailV2Airline airline;
    airline.code = QStringLiteral("EZY");
    // With no icao the code names the image, and ? becomes z.
    EXPECT_EQ(KVPlaneDetailV2Table::technicalImagePath(airline, QStringLiteral("A32?")),
              "/planeimages/getimage.asp?imagename=EZY_A32z.png");
    airline.icao = QStringLiteral("BAW");
    // Once icao is set it replaces the code. Quote, ampersand and equals are percent-encoded in
    // the name.
    EXPECT_EQ(KVPlaneDetailV2Table::technicalImagePath(airline, QStringLiteral("B7'&=")),
              "/planeimages/getimage.asp?imagename=BAW_B7%27%26%3D.png");
}

} // namespace
