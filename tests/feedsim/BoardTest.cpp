/*
 * Checks the simulator's flight schedule endpoint and airport board endpoint over HTTP, and
 * compares each reply with the server's own snapshot of rows, legs and airports. The BoardTest
 * fixture starts a server for each of its tests and hands out a client. Helpers pick an airborne
 * airline flight from the snapshot, so the queries target data known to exist. validScheduleRow
 * and validBoardRow define a well-formed row, and the fault-switch test counts the rows that pass
 * or fail them. Separate parameterized suites check airportTimeZone on fixed airports and the
 * replies to malformed or unusual queries.
 */
#include "tests/feedsim/FeedSimTestSupport.h"

#include "tools/feedsim/src/AirportTimeZone.h"
#include "tools/feedsim/src/Boards.h"
#include "tools/feedsim/src/Schedule.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <set>

using namespace feedsim;
using namespace feedsim::test;

namespace {

class BoardTest : public ::testing::Test {
protected:
    // A fatal ASSERT here ends SetUp, and gtest then skips the test body, so no test runs against
    // a server that failed to start.
    void SetUp() override
    {
        server = std::make_unique<FeedSimServer>(frozenOptions(7, 3000));
        ASSERT_TRUE(server->start()) << server->errorString();
        client = clientOf(*server);
    }

    // httplib::Result converts to false when no reply arrived, so every caller asserts on it
    // before reading status or body.
    httplib::Result get(const std::string &path) { return client->Get(path); }

    // An airline aircraft in the air, with a route of two IATA codes.
    const Row *airborneAirliner() const
    {
        // Returns a pointer into the snapshot's rows: the first row whose leg has a flight number
        // and whose origin and destination airports both have a nonempty IATA code. It returns
        // null when no row qualifies, and every caller asserts against that.
        for (const Row &row : server->snapshot()->rows) {
            const auto &airports = server->snapshot()->fleet->airports();
            // Leg origin and dest are indexes into the fleet's airport list, hence the size_t
            // casts.
            if (!row.leg->flightNo.empty() && !airports[size_t(row.leg->origin)].iata.empty()
                && !airports[size_t(row.leg->dest)].iata.empty())
                return &row;
        }
        return nullptr;
    }

    // Turns an airport index as stored on a leg (origin or dest) into that airport's IATA code.
    std::string iataOf(int index) const { return server->snapshot()->fleet->airports()[size_t(index)].iata; }

    std::unique_ptr<FeedSimServer> server;
    std::unique_ptr<httplib::Client> client;
};

// A schedule row is an array of exactly five entries: entries 0, 2 and 3 must be strings and entry
// 4 a string or null. Entry 1 is not checked here, though the limit test reads it as an integer. A
// non-array value gives an empty toArray(), so it fails the size check whatever the order of the
// tests.
bool validScheduleRow(const QJsonValue &value)
{
    const QJsonArray row = value.toArray();
    return value.isArray() && row.size() == 5 && row[0].isString() && row[2].isString() && row[3].isString()
           && (row[4].isString() || row[4].isNull());
}

// A board row is an object with string flightno_new, depapt and arrapt, and a string arr_time on
// arrivals or dep_time on departures. Its status is null or a number from 0 to 3, and its adshex
// is a string or null. A status of 4, or "2" as text, fails the check.
bool validBoardRow(const QJsonValue &value, bool arrival)
{
    const QJsonObject row = value.toObject();
    const QJsonValue status = row.value(QStringLiteral("status"));
    return value.isObject() && row.value(QStringLiteral("flightno_new")).isString()
           && row.value(QStringLiteral("depapt")).isString() && row.value(QStringLiteral("arrapt")).isString()
           && row.value(arrival ? QStringLiteral("arr_time") : QStringLiteral("dep_time")).isString()
           && (status.isNull() || (status.isDouble() && status.toInt() >= 0 && status.toInt() <= 3))
           && (row.value(QStringLiteral("adshex")).isString() || row.value(QStringLiteral("adshex")).isNull());
}

// Queries the schedule by the airborne flight's own number. Every row must begin with that number,
// and the row of exactly that number to the leg's destination must name the leg's origin and have
// null in entry 4. Entry 4 is where a marketed number names its operating flight, which the second
// half checks.
TEST_F(BoardTest, ScheduleListsTheTrackedFlightAndItsCodesharesUnderTheirNumbers)
{
    const Row *row = airborneAirliner();
    ASSERT_NE(row, nullptr);
    const std::string number = row->leg->flightNo;
    auto res = get("/APPAPI/flightSchedule.php?icao=" + number);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const QJsonArray rows = parseJson(res->body).array();
    bool found = false;
    for (const QJsonValue &v : rows) {
        ASSERT_TRUE(validScheduleRow(v));
        const QJsonArray r = v.toArray();
        EXPECT_TRUE(r[0].toString().startsWith(QString::fromStdString(number)));
        if (r[0].toString().toStdString() == number && r[3].toString().toStdString() == iataOf(row->leg->dest)) {
            found = true;
            EXPECT_EQ(r[2].toString().toStdString(), iataOf(row->leg->origin));
            EXPECT_TRUE(r[4].isNull());
        }
    }
    EXPECT_TRUE(found) << res->body;

    // Somewhere in the world partners sell flights that are in the air now; their rows name the
    // operating number that the feed shows.
    const auto snap = server->snapshot();
    const ScheduledLeg *shared = nullptr;
    // Rows are turned into schedules one by one and kept here. The loop breaks as soon as it takes
    // a pointer to the last element, so no later push_back can move that element.
    std::vector<ScheduledLeg> legs;
    for (const Row &r : snap->rows) {
        if (r.leg->flightNo.empty())
            continue;
        // The aliasing constructor of shared_ptr points at r.leg while sharing ownership with the
        // snapshot's first leg, which gives scheduleFor the shared_ptr it takes.
        legs.push_back(scheduleFor(*snap->fleet, std::shared_ptr<const Leg>(snap->legs.front(), r.leg)));
        // The leg must have codeshares and a scheduled departure later than three hours (10800
        // seconds) before the snapshot time, so only legs that departed recently or depart later
        // qualify.
        if (!legs.back().codeshares.empty() && legs.back().scheduledDeparture() > snap->time - 3 * 3600) {
            shared = &legs.back();
            break;
        }
    }
    ASSERT_NE(shared, nullptr);
    const std::string marketed = shared->codeshares.front();
    res = get("/APPAPI/flightSchedule.php?icao=" + marketed);
    ASSERT_TRUE(res);
    bool operatedBy = false;
    // Any row of the marketed number whose entry 4 names the operating flight number satisfies the
    // check.
    for (const QJsonValue &v : parseJson(res->body).array())
        operatedBy = operatedBy
                     || (v.toArray()[0].toString().toStdString() == marketed
                         && v.toArray()[4].toString().toStdString() == shared->leg->flightNo);
    EXPECT_TRUE(operatedBy) << res->body;
}

TEST_F(BoardTest, ScheduleMatchesAnyCaseAndKeepsItsLimit)
{
    const Row *row = airborneAirliner();
    ASSERT_NE(row, nullptr);
    // The first two characters of the flight number serve as a prefix. Its upper and lower forms
    // must give byte-identical bodies holding a nonempty list no longer than kScheduleRowLimit,
    // with entry 1 never decreasing down the list.
    const std::string prefix = row->leg->flightNo.substr(0, 2);
    std::string lower = prefix;
    // Casting to unsigned char before std::tolower avoids undefined behaviour for negative char
    // values.
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    auto upperRes = get("/APPAPI/flightSchedule.php?icao=" + prefix);
    auto lowerRes = get("/APPAPI/flightSchedule.php?icao=" + lower);
    ASSERT_TRUE(upperRes && lowerRes);
    EXPECT_EQ(upperRes->body, lowerRes->body);
    const QJsonArray rows = parseJson(upperRes->body).array();
    EXPECT_GT(rows.size(), 0);
    EXPECT_LE(rows.size(), kScheduleRowLimit);
    // Starting from 0 also requires the first row's entry 1 to be non-negative.
    qint64 previous = 0;
    for (const QJsonValue &v : rows) {
        EXPECT_GE(v.toArray()[1].toInteger(), previous);
        previous = v.toArray()[1].toInteger();
    }
}

TEST_F(BoardTest, AirportBoardAgreesWithTheFeed)
{
    const Row *row = airborneAirliner();
    ASSERT_NE(row, nullptr);
    const std::string dest = iataOf(row->leg->dest);
    // tz=0 asks for the board with a device offset of zero; the next test shows that the offset
    // does not change the times.
    auto res = get("/APPAPI/airportInfo.php?iata=" + dest + "&tz=0");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const QJsonObject board = parseJson(res->body).object();
    // Accepts 24-hour times from 00:00 to 23:59 with two-digit hours; "24:00" and "7:05" both
    // fail.
    const QRegularExpression clock(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    bool tracked = false;
    // Both lists are checked the same way. On arrivals the destination must be the queried airport
    // and arr_time is read; on departures the origin must be that airport and dep_time is read.
    for (const char *side : {"arr", "dep"}) {
        const bool arrival = std::string(side) == "arr";
        const QJsonArray rows = board.value(QLatin1String(side)).toArray();
        EXPECT_LE(rows.size(), kBoardRowLimit);
        for (const QJsonValue &v : rows) {
            ASSERT_TRUE(validBoardRow(v, arrival)) << side;
            const QJsonObject r = v.toObject();
            EXPECT_EQ(r.value(arrival ? QStringLiteral("arrapt") : QStringLiteral("depapt")).toString().toStdString(),
                      dest);
            EXPECT_TRUE(clock.match(r.value(arrival ? QStringLiteral("arr_time") : QStringLiteral("dep_time"))
                                        .toString())
                            .hasMatch());
            if (r.value(QStringLiteral("adshex")).isString()) {
                bool ok = false;
                const Row *live =
                    server->snapshot()->findRow(r.value(QStringLiteral("adshex")).toString().toUInt(&ok, 16));
                ASSERT_NE(live, nullptr);
                EXPECT_EQ(live->leg->flightNo, r.value(QStringLiteral("flightno_new")).toString().toStdString());
                // A flight in the air has not landed.
                EXPECT_NE(r.value(QStringLiteral("status")).toInt(-1), 0);
            }
            // The airborne flight counts as found only on the arrivals list of its own
            // destination, matched by its airframe's hex text.
            if (arrival && r.value(QStringLiteral("adshex")).toString().toStdString() == row->leg->airframe->hexText)
                tracked = true;
        }
    }
    EXPECT_TRUE(tracked) << "the airborne flight to " << dest << " is on its arrivals board";
}

TEST_F(BoardTest, TimesAreOnTheAirportsClock)
{
    const Row *row = airborneAirliner();
    ASSERT_NE(row, nullptr);
    const std::string dest = iataOf(row->leg->dest);
    auto gmt = get("/APPAPI/airportInfo.php?iata=" + dest + "&tz=0");
    auto ahead = get("/APPAPI/airportInfo.php?iata=" + dest + "&tz=5");
    ASSERT_TRUE(gmt && ahead);
    // The device's offset does not move the airport's clock.
    EXPECT_EQ(gmt->body, ahead->body);

    // The tracked flight's arrival time is its scheduled arrival on the destination's clock.
    const QTimeZone zone = airportTimeZone(server->snapshot()->fleet->airports()[size_t(row->leg->dest)]);
    const double now = double(server->snapshot()->time);
    double arrival = -1;
    // Scans the scheduled legs from two hours before to eight hours after the snapshot time for
    // the leg with the same airframe and window. The loop has no break, so the last match wins.
    // arrival stays -1 if nothing matched, which fails the ASSERT below.
    for (const ScheduledLeg &s : scheduledLegsBetween(*server->snapshot()->fleet, now - 2 * 3600.0, now + 8 * 3600.0))
        if (s.leg->airframe == row->leg->airframe && s.leg->window == row->leg->window)
            arrival = s.scheduledArrival();
    ASSERT_GE(arrival, 0);
    // The scheduled arrival is floored to whole seconds and formatted as HH:mm on the
    // destination's clock. For example, an arrival at 14:07:59 local time shows as "14:07".
    const QString expected =
        QDateTime::fromSecsSinceEpoch(qint64(std::floor(arrival)), zone).toString(QStringLiteral("HH:mm"));
    bool found = false;
    for (const QJsonValue &v : parseJson(gmt->body).object().value(QStringLiteral("arr")).toArray()) {
        const QJsonObject r = v.toObject();
        // Only the tracked airframe's row is compared; the other rows on the board are skipped.
        if (r.value(QStringLiteral("adshex")).toString().toStdString() != row->leg->airframe->hexText)
            continue;
        EXPECT_EQ(r.value(QStringLiteral("arr_time")).toString(), expected);
        found = true;
    }
    EXPECT_TRUE(found);
}

// One airport, paired with the UTC offset its zone must have in January, and named after the test
// instance.
struct ZoneCase {
    const char *name;
    Airport airport;
    int januaryOffsetMinutes; // east of UTC
};

class AirportZoneTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(AirportZoneTest, CountryAndLongitudePickTheZone)
{
    const ZoneCase &c = GetParam();
    const QTimeZone zone = airportTimeZone(c.airport);
    ASSERT_TRUE(zone.isValid());
    // A mid-January instant is used, when northern zones keep standard time and southern zones
    // keep summer time.
    const QDateTime january(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
    // offsetFromUtc returns seconds, so a case of -300 minutes expects -18000. The zone id is
    // printed on failure.
    EXPECT_EQ(zone.offsetFromUtc(january), c.januaryOffsetMinutes * 60) << zone.id().constData();
}

// Only country, latitude and longitude are set, and the other Airport members keep their defaults,
// so the zone must come from these three values.
Airport airportAt(const char *country, double lat, double lon)
{
    Airport a;
    a.country = country;
    a.lat = lat;
    a.lon = lon;
    return a;
}

// The cases include four zones in one country and two in another, so longitude must choose among
// them. They also include offsets of 330 and 345 minutes that are not whole hours, and a country
// named Nowhere that must still give a valid zone, here 120 minutes at 31 degrees east. The last
// argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Zones, AirportZoneTest,
    ::testing::Values(ZoneCase{"NewYork", airportAt("United States", 40.64, -73.78), -300},
                      ZoneCase{"Chicago", airportAt("United States", 41.98, -87.90), -360},
                      ZoneCase{"Denver", airportAt("United States", 39.86, -104.67), -420},
                      ZoneCase{"LosAngeles", airportAt("United States", 33.94, -118.41), -480},
                      ZoneCase{"London", airportAt("United Kingdom", 51.47, -0.45), 0},
                      ZoneCase{"Madrid", airportAt("Spain", 40.47, -3.56), 60},
                      ZoneCase{"Delhi", airportAt("India", 28.57, 77.10), 330},
                      ZoneCase{"Kathmandu", airportAt("Nepal", 27.70, 85.36), 345},
                      ZoneCase{"Sydney", airportAt("Australia", -33.95, 151.18), 660},
                      ZoneCase{"Perth", airportAt("Australia", -31.94, 115.97), 480},
                      ZoneCase{"Prague", airportAt("Czech Republic", 50.10, 14.26), 60},
                      ZoneCase{"UnknownCountry", airportAt("Nowhere", 0.0, 31.0), 120}),
    [](const ::testing::TestParamInfo<ZoneCase> &info) { return std::string(info.param.name); });

// An IATA code with no airport still answers with both lists present and empty, as this exact
// body.
TEST_F(BoardTest, UnknownAirportHasEmptyBoards)
{
    auto res = get("/APPAPI/airportInfo.php?iata=ZZZ&tz=0");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "{\"arr\":[],\"dep\":[]}");
}

struct BadQuery {
    const char *name;
    const char *target;
};

// gtest calls PrintTo to show a parameter in its output, so a case shows by name rather than as
// raw bytes. The function is found by argument-dependent lookup, hence maybe_unused.
[[maybe_unused]] void PrintTo(const BadQuery &c, std::ostream *os) { *os << c.name; }

// Deriving from BoardTest gives each case its own started server, and WithParamInterface adds
// GetParam.
class BadBoardQueryTest : public BoardTest, public ::testing::WithParamInterface<BadQuery> {};

// Each malformed query must be refused with status 400 and a JSON object whose error member is a
// string.
TEST_P(BadBoardQueryTest, AnswersWith400)
{
    auto res = get(GetParam().target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_TRUE(parseJson(res->body).object().value(QStringLiteral("error")).isString());
}

// The refused queries are a schedule query with no, empty or repeated icao, and a board query with
// no, empty or two-letter iata, or with a tz of 15 or 5.5. Other tests show that tz=0 and tz=5 are
// accepted.
INSTANTIATE_TEST_SUITE_P(Queries, BadBoardQueryTest,
                         ::testing::Values(BadQuery{"noPhrase", "/APPAPI/flightSchedule.php"},
                                           BadQuery{"emptyPhrase", "/APPAPI/flightSchedule.php?icao="},
                                           BadQuery{"twoPhrases", "/APPAPI/flightSchedule.php?icao=BA&icao=LH"},
                                           BadQuery{"noCode", "/APPAPI/airportInfo.php?tz=0"},
                                           BadQuery{"emptyCode", "/APPAPI/airportInfo.php?iata=&tz=0"},
                                           BadQuery{"shortCode", "/APPAPI/airportInfo.php?iata=LH&tz=0"},
                                           BadQuery{"offsetTooFar", "/APPAPI/airportInfo.php?iata=LHR&tz=15"},
                                           BadQuery{"offsetNotWhole", "/APPAPI/airportInfo.php?iata=LHR&tz=5.5"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct OddPhrase {
    const char *name;
    const char *query; // as it arrives, percent-escaped where a client escapes it
    const char *phrase;
};

[[maybe_unused]] void PrintTo(const OddPhrase &c, std::ostream *os) { *os << c.name; }

class OddPhraseTest : public BoardTest, public ::testing::WithParamInterface<OddPhrase> {};

// The search sends whatever was typed; like the service, the schedule answers every such phrase
// with a list of the flights whose numbers begin with it, which for most is empty.
TEST_P(OddPhraseTest, AnswersWithAList)
{
    // The query is appended already escaped, so the server sees the percent escapes a client would
    // send.
    auto res = get(std::string("/APPAPI/flightSchedule.php?icao=") + GetParam().query);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const QJsonDocument doc = parseJson(res->body);
    ASSERT_TRUE(doc.isArray()) << res->body;
    // The phrase is upper-cased before the prefix test, so "ab" is matched against numbers
    // beginning "AB". QString::toUpper also upper-cases letters outside ASCII.
    const QString phrase = QString::fromUtf8(GetParam().phrase).toUpper();
    for (const QJsonValue &v : doc.array()) {
        EXPECT_TRUE(validScheduleRow(v));
        EXPECT_TRUE(v.toArray()[0].toString().startsWith(phrase)) << res->body;
    }
}

// The cases bring a dash, a lone dash, an escaped blank, a two-byte UTF-8 letter, an escaped slash
// and question mark, and a 36-character phrase.
INSTANTIATE_TEST_SUITE_P(Phrases, OddPhraseTest,
                         ::testing::Values(OddPhrase{"registrationWithDash", "ZS-ABC", "ZS-ABC"},
                                           OddPhrase{"dashOnly", "-", "-"},
                                           OddPhrase{"phraseWithBlank", "BA%201", "BA 1"},
                                           OddPhrase{"accentedLetters", "%C3%89Z", "\u00C9Z"},
                                           OddPhrase{"punctuation", "N1%2F2.%3F", "N1/2.?"},
                                           OddPhrase{"longPhrase", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
                                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BoardTest, FaultSwitchesSpoilOnlyTheirEndpoint)
{
    const Row *row = airborneAirliner();
    ASSERT_NE(row, nullptr);
    const std::string board = "/APPAPI/airportInfo.php?iata=" + iataOf(row->leg->dest) + "&tz=0";
    const std::string schedule = "/APPAPI/flightSchedule.php?icao=" + row->leg->flightNo.substr(0, 2);

    // With bad rows switched on for the board, its arrivals must mix valid and invalid rows, while
    // every schedule row stays valid.
    server->setFault(Endpoint::AirportBoard, faultWith([](FaultSpec &s) { s.badRows = true; }));
    auto res = get(board);
    ASSERT_TRUE(res);
    int good = 0, bad = 0;
    for (const QJsonValue &v : parseJson(res->body).object().value(QStringLiteral("arr")).toArray())
        (validBoardRow(v, true) ? good : bad)++;
    EXPECT_GT(good, 0);
    EXPECT_GT(bad, 0);
    auto untouched = get(schedule);
    ASSERT_TRUE(untouched);
    for (const QJsonValue &v : parseJson(untouched->body).array())
        EXPECT_TRUE(validScheduleRow(v));

    // Faults are cleared before the schedule is switched, so the board's switch does not carry
    // over into the rest of the test.
    server->clearFaults();
    server->setFault(Endpoint::Schedule, faultWith([](FaultSpec &s) { s.badRows = true; }));
    res = get(schedule);
    ASSERT_TRUE(res);
    good = bad = 0;
    for (const QJsonValue &v : parseJson(res->body).array())
        (validScheduleRow(v) ? good : bad)++;
    EXPECT_GT(good, 0);
    EXPECT_GT(bad, 0);

    // With the empty switch on, the schedule answers "{}", an empty object where a list is
    // normally sent.
    server->setFault(Endpoint::Schedule, faultWith([](FaultSpec &s) { s.empty = true; }));
    res = get(schedule);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "{}");
    // The nonJson switch makes the board's body unparseable as JSON.
    server->setFault(Endpoint::AirportBoard, faultWith([](FaultSpec &s) { s.nonJson = true; }));
    res = get(board);
    ASSERT_TRUE(res);
    EXPECT_FALSE(isJson(res->body));
}

} // namespace
