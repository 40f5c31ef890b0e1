/*
 * Tests KVSearchIndex, which looks up a typed phrase among aircraft and airports, ranks the hits
 * and turns schedule replies into extra results, and KVPlaceGeocoder, which finds places in a
 * tab-separated list. Before each test, the SearchIndexTest fixture builds six aircraft, five
 * airports and an index over them; the parameterised suites reuse it to check one phrase or one
 * reply per case. Results are written as flag:value, and in the cases shown 1 is a flight number,
 * 2 a registration, 3 a hex code, 4 an airport name, 5 an airport code, 7 an untracked schedule
 * row and 8 a callsign.
 */
#include "core/model/QUILAirport.h"
#include "core/model/QUILPlane.h"
#include "core/search/KVPlaceGeocoder.h"
#include "core/search/KVSearchIndex.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// The route has a default so that detail texts always have a second part.
std::shared_ptr<QUILPlane> plane(const QString &hex, const QString &flightNo, const QString &callsign,
                                 const QString &reg, const QString &route = QStringLiteral("LHR-JFK"))
{
    FeedRow row;
    row.adsHex = hex;
    row.planeActualFlightNo = flightNo;
    row.planeFlightNo = callsign;
    row.planeReg = reg;
    row.planeRoute = route;
    return QUILPlane::create(row);
}

std::shared_ptr<QUILAirport> airport(const QVariant &name, const QVariant &iata, const QVariant &icao)
{
    // Name and codes are QVariant so a test can leave one null, as it does for the airport known
    // only as BAXX.
    return QUILAirport::create({name, QStringLiteral("City"), QStringLiteral("Land"), iata, icao, 10.0, 20.0});
}

class SearchIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Planes with an empty flight number or callsign, and one with nothing but a hex code,
        // cover fields that are empty.
        planes = {plane("4CA123", "BA123", "BAW123", "G-EUPT"), plane("400AB1", "BA1", "BAW1", "G-XLEA"),
                  plane("A1B2C3", "", "SWR12", "HB-JCA"),       plane("3C6586", "LH400", "DLH400", "D-AIMA"),
                  plane("BAC001", "", "", "N123BA"),            plane("ABCDEF", "", "", "")};
        airports = {airport("Zürich Airport", "ZRH", "LSZH"), airport("Basel Mulhouse", "BSL", "LFSB"),
                    airport("Bamako Senou", "BKO", "GABS"),   airport(QVariant(), QVariant(), "BAXX"),
                    airport("Frankfurt am Main", "FRA", "EDDF")};
        // The index is built last, from the lists as they stand.
        index = KVSearchIndex(planes, airports);
    }

    QList<std::shared_ptr<QUILPlane>> planes;
    QList<std::shared_ptr<QUILAirport>> airports;
    KVSearchIndex index;
};

struct MatchCase {
    const char *phrase;
    // "flag:value" per result, in order after ranking.
    std::vector<std::string> expected;
};

// Makes a failing case print its phrase instead of raw bytes.
[[maybe_unused]] void PrintTo(const MatchCase &c, std::ostream *os) { *os << '"' << c.phrase << '"'; }

class SearchMatchTest : public SearchIndexTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(SearchMatchTest, FindsAndRanks)
{
    // search returns hits unranked; rank reorders them in place before the comparison.
    auto results = index.search(QString::fromUtf8(GetParam().phrase));
    KVSearchIndex::rank(results);
    std::vector<std::string> got;
    for (const KVSearchResult &r : results)
        got.push_back(std::to_string(r.flag) + ":" + r.value.toStdString());
    EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Phrases, SearchMatchTest,
    ::testing::Values(
        MatchCase{"", {}},
        // Flight number wins over callsign and registration; shorter values first; aircraft
        // before airports; an airport's name wins over its codes.
        MatchCase{"ba",
              {"1:BA1", "1:BA123", "3:BAC001", "5:BAXX", "4:Bamako Senou", "4:Basel Mulhouse"}},
        MatchCase{"BA12", {"1:BA123"}},
        MatchCase{"baw", {"8:BAW1", "8:BAW123"}},
        MatchCase{"swr", {"8:SWR12"}},
        MatchCase{"g-e", {"2:G-EUPT"}},
        MatchCase{"n123", {"2:N123BA"}},
        MatchCase{"abcd", {"3:ABCDEF"}},
        MatchCase{"3c65", {"3:3C6586"}},
        // Diacritics and case both ignored, either way round.
        MatchCase{"zurich", {"4:Zürich Airport"}},
        MatchCase{"ZÜR", {"4:Zürich Airport"}},
        MatchCase{"zrh", {"5:ZRH"}},
        MatchCase{"lszh", {"5:LSZH"}},
        MatchCase{"eddf", {"5:EDDF"}},
        // A phrase longer than every field matches nothing; no infix matches.
        MatchCase{"BA1234", {}},
        MatchCase{"123", {}},
        MatchCase{"urich", {}}),
    [](const auto &info) {
        // Phrases contain hyphens and non-ASCII letters, which gtest does not accept in test
        // names, so cases are named by their index.
        std::string name = "p" + std::to_string(info.index);
        return name;
    });

TEST_F(SearchIndexTest, DetailsFollowTheKindOfMatch)
{
    // A flight-number hit reports key planeActualFlightNo, with the registration and route as
    // detail. A registration hit shows the callsign and route, a hex hit only the callsign, and an
    // airport name hit its city and country.
    auto byFlight = index.search(QStringLiteral("BA123"));
    ASSERT_EQ(byFlight.size(), 1u);
    EXPECT_EQ(byFlight[0].key, "planeActualFlightNo");
    EXPECT_EQ(byFlight[0].detail, "G-EUPT    LHR-JFK");
    auto byReg = index.search(QStringLiteral("G-EU"));
    ASSERT_EQ(byReg.size(), 1u);
    EXPECT_EQ(byReg[0].detail, "BAW123    LHR-JFK");
    auto byHex = index.search(QStringLiteral("A1B2"));
    ASSERT_EQ(byHex.size(), 1u);
    EXPECT_EQ(byHex[0].detail, "SWR12");
    auto byName = index.search(QStringLiteral("Frank"));
    ASSERT_EQ(byName.size(), 1u);
    EXPECT_EQ(byName[0].detail, "City, Land");
    auto byCode = index.search(QStringLiteral("FRA"));
    ASSERT_EQ(byCode.size(), 1u); // "Frankfurt" begins with the code too: one row, by name
    EXPECT_EQ(byCode[0].flag, KVSearchResult::AirportName);
}

TEST_F(SearchIndexTest, SearchesTheSnapshotNotTheLiveAircraft)
{
    // A changed copy of the row is applied to the live plane; the index still finds the old number
    // and not the new one.
    FeedRow changed = planes[0]->snapshot().row;
    changed.planeActualFlightNo = QStringLiteral("XY999");
    planes[0]->updateFromRow(changed);
    auto results = index.search(QStringLiteral("BA123"));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].value, "BA123");
    EXPECT_TRUE(index.search(QStringLiteral("XY9")).empty());
}

struct ScheduleCase {
    const char *name;
    const char *reply;
    std::vector<std::string> expected; // "flag:value:detail"
};

[[maybe_unused]] void PrintTo(const ScheduleCase &c, std::ostream *os) { *os << c.name; }

class ScheduleReplyTest : public SearchIndexTest, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(ScheduleReplyTest, GivesTheRowsThePartnersSell)
{
    // Each reply row holds a flight number, a second value, origin, destination, and an operating
    // code or null. A row operated by a tracked aircraft, matched by its flight number or
    // callsign, gives flag 1 with "Operating as". A row whose own number is tracked is dropped,
    // and any other row gives flag 7 with origin and destination. Short rows, non-arrays, a number
    // as operating code and an empty flight number are skipped, and a reply that is not an array
    // gives nothing.
    const auto results = index.scheduleResults(QJsonDocument::fromJson(GetParam().reply));
    std::vector<std::string> got;
    for (const KVSearchResult &r : results)
        got.push_back(std::to_string(r.flag) + ":" + r.value.toStdString() + ":" + r.detail.toStdString());
    EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ScheduleReplyTest,
    ::testing::Values(
        ScheduleCase{"codeshareOfTracked", R"([["AA6200",0,"LHR","JFK","BA123"]])",
                     {"1:AA6200:Operating as BA123"}},
        ScheduleCase{"operatingByCallsign", R"([["LX4000",0,"FRA","ZRH","DLH400"]])",
                     {"1:LX4000:Operating as DLH400"}},
        ScheduleCase{"ownNumberTracked", R"([["BA123",0,"LHR","JFK",null]])", {}},
        ScheduleCase{"untracked", R"([["BA9",0,"LHR","EDI",null],["QF1",0,"SYD","LHR","QF9"]])",
                     {"7:BA9:LHR - EDI", "7:QF1:SYD - LHR"}},
        ScheduleCase{"unfitRowsSkipped",
                     R"([["BA9",0,"LHR"],[1,2,3,4,5],"BA1",{"icao":"BA1"},["BA8",0,"LHR","EDI",7],
                        ["",0,"A","B",null],["BA7",0,"LHR","MAN",null]])",
                     {"7:BA7:LHR - MAN"}},
        ScheduleCase{"notAnArray", R"({"rows":[]})", {}},
        ScheduleCase{"notJson", "<html>", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SearchIndexTest, CodeshareRowSelectsTheOperatingAircraft)
{
    // Besides pointing the result at the operating aircraft, scheduleResults records the codeshare
    // number on that plane.
    const auto results = index.scheduleResults(QJsonDocument::fromJson(R"([["AA6200",0,"LHR","JFK","BA123"]])"));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].plane, planes[0]);
    EXPECT_EQ(planes[0]->searchCodeshare(), "AA6200");
}

TEST(PlaceGeocoderTest, FindsPlacesByNamePrefixMostPopulousFirst)
{
    // Three lines are rejected: a non-numeric latitude, a latitude of 95 and an empty country. The
    // comment header is not counted, so 3 places are kept and 3 lines skipped.
    const KVPlaceGeocoder geocoder(QByteArray("# name\tcountry\tlat\tlon\tpop\n"
                                              "Zürich\tSwitzerland\t47.37\t8.55\t400000\n"
                                              "Zug\tSwitzerland\t47.17\t8.52\t30000\n"
                                              "Zaragoza\tSpain\t41.65\t-0.88\t700000\n"
                                              "Broken\tNowhere\tnorth\t8\t1\n"
                                              "Far\tAway\t95\t8\t1\n"
                                              "Nameless\t\t1\t1\t1\n"));
    EXPECT_EQ(geocoder.placeCount(), 3u);
    EXPECT_EQ(geocoder.skippedLines(), 3);
    // "zu" matches Zürich despite the umlaut, and results run by population, 400000 before 30000.
    // Likewise the first "z" result is Zaragoza, the most populous at 700000.
    auto found = geocoder.geocode(QStringLiteral("zu"));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "Zürich");
    EXPECT_EQ(found[1].name, "Zug");
    EXPECT_EQ(geocoder.geocode(QStringLiteral("z"), 1).front().name, "Zaragoza");
    // Empty text and a match inside a name both find nothing.
    EXPECT_TRUE(geocoder.geocode(QString()).empty());
    EXPECT_TRUE(geocoder.geocode(QStringLiteral("rich")).empty());
}

TEST(PlaceGeocoderTest, ShipsItsPlaces)
{
    // The default constructor loads a built-in list of more than 1000 places.
    const KVPlaceGeocoder geocoder;
    EXPECT_GT(geocoder.placeCount(), 1000u);
    const auto found = geocoder.geocode(QStringLiteral("istanbul"));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().name, "Istanbul");
}

} // namespace
