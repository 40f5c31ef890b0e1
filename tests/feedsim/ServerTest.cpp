/*
 * Starts the feed simulator with frozenOptions() before each case and checks its HTTP replies. The
 * cases cover the plane feed's row shape and column order, its FAA and bounding-box filters,
 * flight paths, the clock endpoint, refused requests and the request log. The fixture's post and
 * get helpers send through one client bound to the running server. They record a failure when no
 * reply comes or the status differs, then return the body for the case to parse. Many cases
 * compare a reply with the server's own snapshot rows, so the expected values come from the same
 * world the server rendered.
 */
#include "tests/feedsim/FeedSimTestSupport.h"
#include "tools/feedsim/src/Render.h"

#include <QRegularExpression>

#include <cmath>
#include <set>

using namespace feedsim;
using namespace feedsim::test;

namespace {

// Each case gets a fresh started server and a client to it; BoundsRequestTest and BadRequestTest
// derive from this fixture and reuse the same setup.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<FeedSimServer>(frozenOptions());
        // ASSERT inside SetUp stops the case before any request is sent when the server cannot
        // start, and the stream adds the server's own error text to the failure.
        ASSERT_TRUE(server->start()) << server->errorString();
        client = clientOf(*server);
    }

    // Sends a POST with the query inside the path and returns the body. A missing reply is
    // recorded as a failure and yields an empty string, so later JSON parsing sees nothing instead
    // of crashing. A status other than expectStatus is also recorded, but the body is still
    // returned so 400 and 404 bodies can be inspected.
    std::string post(const std::string &path, int expectStatus = 200)
    {
        auto res = client->Post(path);
        EXPECT_TRUE(res) << path;
        if (!res)
            return {};
        EXPECT_EQ(res->status, expectStatus) << path << " " << res->body;
        return res->body;
    }

    // Same contract as post(), over GET; BadRequestTest and GetAndPost compare the two methods on
    // identical paths.
    std::string get(const std::string &path, int expectStatus = 200)
    {
        auto res = client->Get(path);
        EXPECT_TRUE(res) << path;
        if (!res)
            return {};
        EXPECT_EQ(res->status, expectStatus) << path << " " << res->body;
        return res->body;
    }

    // Owned here so the server outlives every request the case makes; the client is declared after
    // it and is therefore destroyed first.
    std::unique_ptr<FeedSimServer> server;
    std::unique_ptr<httplib::Client> client;
};

} // namespace

TEST_F(ServerTest, ListensOnLoopbackOnly)
{
    EXPECT_EQ(server->baseUrl(), "http://127.0.0.1:" + std::to_string(server->port()) + "/");
    ServerOptions o = frozenOptions();
    o.host = "0.0.0.0";
    // A second server built from the same options but asked to bind every interface must refuse to
    // start, with an error text that mentions loopback.
    FeedSimServer open(o);
    EXPECT_FALSE(open.start());
    EXPECT_NE(open.errorString().find("loopback"), std::string::npos);
}

TEST_F(ServerTest, ReplyShapeAndRowOrder)
{
    const std::string body = post(kWorldIcao);
    const QJsonObject planes = planesOf(body);
    const auto snap = server->snapshot();
    // The feed is an object keyed by hex code, so its size equals the snapshot's row count only
    // when no two rows share a hex code.
    ASSERT_EQ(planes.size(), qsizetype(snap->rows.size()));
    // Keys must be exactly six upper-case hex digits.
    const QRegularExpression hexPattern(QStringLiteral("^[0-9A-F]{6}$"));
    for (auto it = planes.begin(); it != planes.end(); ++it) {
        ASSERT_TRUE(hexPattern.match(it.key()).hasMatch()) << it.key().toStdString();
        ASSERT_TRUE(it.value().isArray());
        const QJsonArray row = it.value().toArray();
        // Each row is a 13-value array in a fixed order: type, route, registration, callsign, lat,
        // lon, altitude, heading, speed, position time, squawk, data type and flight number.
        ASSERT_EQ(row.size(), 13);
        // Indexes 0-3, 10 and 12 must be JSON strings and the remaining seven must be JSON
        // numbers.
        for (int i : {0, 1, 2, 3, 10, 12})
            ASSERT_TRUE(row[i].isString()) << "value " << i;
        for (int i : {4, 5, 6, 7, 8, 9, 11})
            ASSERT_TRUE(row[i].isDouble()) << "value " << i;
        // Latitude and longitude stay inside the world's ranges and the heading stays in 0..359,
        // so no unwrapped value reaches the client.
        EXPECT_LE(std::fabs(row[4].toDouble()), 90.0);
        EXPECT_LE(std::fabs(row[5].toDouble()), 180.0);
        EXPECT_GE(row[7].toInt(), 0);
        EXPECT_LT(row[7].toInt(), 360);
        // Position times are never after the frozen clock. Rows with data type 1 may be up to 300
        // s old and all other rows at most 12 s, so with kFrozenAt = T a scheduled row may carry
        // T-300.
        EXPECT_LE(row[9].toInteger(), kFrozenAt);
        EXPECT_GE(row[9].toInteger(), kFrozenAt - (row[11].toInt() == 1 ? 300 : 12));
    }
    // The values sit in the row order: compare one aircraft with the world it came from.
    const Row &r = snap->rows[snap->rows.size() / 2];
    // The middle row of the snapshot is looked up in the reply by its hex code and every column is
    // compared with the leg and state it was rendered from.
    const QJsonArray row = planes.value(QString::fromStdString(r.leg->airframe->hexText)).toArray();
    EXPECT_EQ(row[0].toString().toStdString(), r.leg->airframe->type);
    EXPECT_EQ(row[1].toString().toStdString(), r.leg->routeIcao);
    EXPECT_EQ(row[2].toString().toStdString(), r.leg->airframe->reg);
    EXPECT_EQ(row[3].toString().toStdString(), r.leg->callsign);
    EXPECT_NEAR(row[4].toDouble(), r.state.lat, 1e-5);
    EXPECT_NEAR(row[5].toDouble(), r.state.lon, 1e-5);
    // Tolerances show how each value is rounded on the wire: altitude within 12.5 ft allows a 25
    // ft step, and heading and speed within half a unit allow whole numbers; the extra 1e-9 keeps
    // an exact .5 from failing.
    EXPECT_NEAR(row[6].toDouble(), r.state.altitude, 12.5);
    EXPECT_NEAR(row[7].toDouble(), r.state.heading, 0.5 + 1e-9);
    EXPECT_NEAR(row[8].toDouble(), r.state.speed, 0.5 + 1e-9);
    EXPECT_EQ(row[9].toInteger(), r.mtime);
    EXPECT_EQ(row[10].toString().toStdString(), r.leg->squawk);
    EXPECT_EQ(row[11].toInt(), r.leg->dataType);
    EXPECT_EQ(row[12].toString().toStdString(), r.leg->flightNo);
    // The IATA form differs only in the route text.
    const QJsonObject iata = planesOf(post(kWorldIata));
    // The same aircraft in the IATA feed must carry the leg's IATA route text, and its callsign
    // column must be identical to the ICAO reply.
    const QJsonArray iataRow = iata.value(QString::fromStdString(r.leg->airframe->hexText)).toArray();
    EXPECT_EQ(iataRow[1].toString().toStdString(), r.leg->routeIata);
    EXPECT_EQ(iataRow[3], row[3]);
}

TEST_F(ServerTest, GetAndPostBothTakeTheQueryInThePath)
{
    const std::string hex = server->snapshot()->rows.front().leg->airframe->hexText;
    // Four endpoints, each with its query in the path. The POST body must not be empty, so a pair
    // of empty replies cannot pass as equal.
    for (const std::string &path : {kWorldIcao, std::string("/APPAPI/timesync.php"),
                                    "/APPAPI/planeFlightPath.php?adshex=" + hex,
                                    std::string("/APPAPI/planeUpdateFAA.php?routetype=IATA&bounds=60,30,20,-20&FAA=0")}) {
        const std::string viaPost = post(path);
        EXPECT_FALSE(viaPost.empty());
        EXPECT_EQ(get(path), viaPost) << path;
    }
}

TEST_F(ServerTest, FaaZeroLeavesOutScheduledAircraft)
{
    const QJsonObject all = planesOf(post(kWorldIcao));
    // FAA=0 and ts=0 ask for the feed without scheduled rows, those with data type 1.
    const QJsonObject noFaa = planesOf(post("/APPAPI/planeUpdateFAA.php?routetype=ICAO&FAA=0&ts=0"));
    int scheduled = 0;
    for (auto it = all.begin(); it != all.end(); ++it) {
        const bool isScheduled = it.value().toArray()[11].toInt() == 1;
        scheduled += isScheduled;
        EXPECT_EQ(noFaa.contains(it.key()), !isScheduled) << it.key().toStdString();
    }
    EXPECT_GT(scheduled, 0);
    // The scheduled count plus the filtered size must equal the full feed, so the filter drops
    // scheduled rows and nothing else; requiring scheduled > 0 keeps the check from passing on a
    // world without any.
    EXPECT_EQ(noFaa.size() + scheduled, all.size());
}

// One bounding-box request: the text sent as north,south,east,west and the box the server is
// expected to apply after clamping latitudes and wrapping longitudes.
struct BoundsCase {
    const char *name;
    const char *bounds;
    double north, south, east, west; // the box that is meant, in -90..90 and -180..180
    // Set when the sent east-west span covers a full turn, so every longitude lies inside.
    bool allLongitudes = false;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
[[maybe_unused]] void PrintTo(const BoundsCase &c, std::ostream *os) { *os << c.name; }

class BoundsRequestTest : public ServerTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(BoundsRequestTest, ListsExactlyTheAircraftInsideTheBox)
{
    const BoundsCase &c = GetParam();
    const QJsonObject all = planesOf(post(kWorldIcao));
    // FAA=1 keeps scheduled rows, so the box reply is compared with the unfiltered world feed.
    const QJsonObject box = planesOf(post(std::string("/APPAPI/planeUpdateFAA.php?routetype=ICAO&bounds=") + c.bounds + "&FAA=1"));
    int expected = 0;
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QJsonArray row = it.value().toArray();
        const double lat = row[4].toDouble(), lon = row[5].toDouble();
        // When west <= east the box is one interval. Otherwise it crosses 180 and is two pieces:
        // for west 150 and east -150, lon 170 and lon -170 are inside, lon 0 is not.
        const bool lonInside = c.allLongitudes || (c.west <= c.east ? (lon >= c.west && lon <= c.east)
                                                                    : (lon >= c.west || lon <= c.east));
        const bool inside = lat <= c.north && lat >= c.south && lonInside;
        expected += inside;
        EXPECT_EQ(box.contains(it.key()), inside) << it.key().toStdString() << " " << lat << "," << lon;
        if (inside) {
            // An aircraft inside the box must carry the same row as in the world feed, not merely
            // be listed.
            EXPECT_EQ(box.value(it.key()).toArray(), row);
        }
    }
    EXPECT_EQ(box.size(), expected);
    // A box that held every aircraft or none would pass the membership check trivially, so each
    // case must hold some but not all of them.
    EXPECT_GT(expected, 0);
    EXPECT_LT(expected, all.size());
}

// Expected boxes are worked out from the sent text. North above 90 and south below -90 are clamped
// to the poles; 212.64 wraps to -147.36, 215.5 to -144.5, -230 to 130, and 750,710 to 30,-10. The
// span from -130 to 250 is 380 degrees, which covers every longitude.
INSTANTIATE_TEST_SUITE_P(Boxes, BoundsRequestTest,
                         ::testing::Values(BoundsCase{"europe", "60,35,30,-10", 60, 35, 30, -10},
                                           BoundsCase{"crossingIDL", "70,-60,-150,150", 70, -60, -150, 150},
                                           BoundsCase{"crossingIDLnarrow", "10,-45,-175,165", 10, -45, -175, 165},
                                           BoundsCase{"northAtlantic", "65,40,-10,-60", 65, 40, -10, -60},
                                           // A map's box is neither clamped nor wrapped: a wide
                                           // window at world zoom passes the poles and 180.
                                           BoundsCase{"wideWindowAtWorldZoom", "117.83,1.24,212.64,-105.77", 90, 1.24,
                                                      -147.36, -105.77},
                                           BoundsCase{"pastBothPoles", "96.5,-101.25,40,-20", 90, -90, 40, -20},
                                           BoundsCase{"eastPast180", "45,-35,215.5,120", 45, -35, -144.5, 120},
                                           BoundsCase{"westPastMinus180", "50,-40,-100,-230", 50, -40, -100, 130},
                                           BoundsCase{"fullWorldSpan", "50,-40,250,-130", 50, -40, 180, -180, true},
                                           BoundsCase{"turnsRoundTheWorld", "60,35,750,710", 60, 35, 30, -10}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ServerTest, SameSeedAndClockGiveTheSameBytes)
{
    FeedSimServer twin(frozenOptions());
    ASSERT_TRUE(twin.start());
    // A second server built from the same options must give byte-identical world feeds in both
    // route forms and an identical path for one aircraft.
    httplib::Client twinClient("127.0.0.1", twin.port());
    const std::string hex = server->snapshot()->rows[10].leg->airframe->hexText;
    for (const std::string &path : {kWorldIcao, kWorldIata, "/APPAPI/planeFlightPath.php?adshex=" + hex}) {
        auto res = twinClient.Post(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, post(path)) << path;
    }
    // A server built with a different frozenOptions argument must give a different world feed, so
    // the equality above is not true of every pair of servers.
    FeedSimServer other(frozenOptions(8));
    ASSERT_TRUE(other.start());
    httplib::Client otherClient("127.0.0.1", other.port());
    auto res = otherClient.Post(kWorldIcao);
    ASSERT_TRUE(res);
    EXPECT_NE(res->body, post(kWorldIcao));
}

TEST_F(ServerTest, PathEndsAtTheAircraftsReportedPosition)
{
    const QJsonObject planes = planesOf(post(kWorldIcao));
    const auto snap = server->snapshot();
    int checked = 0;
    // Checks about 25 evenly spaced rows: the step is a 25th of the row count, so at least 20 are
    // visited.
    for (size_t i = 0; i < snap->rows.size(); i += snap->rows.size() / 25) {
        const Row &r = snap->rows[i];
        const QString hex = QString::fromStdString(r.leg->airframe->hexText);
        const QJsonArray row = planes.value(hex).toArray();
        // The hex code is sent in lower case, so the path endpoint must accept either case.
        const QJsonArray path = parseJson(post("/APPAPI/planeFlightPath.php?adshex=" + hex.toLower().toStdString()))
                                    .object()
                                    .value(QStringLiteral("path"))
                                    .toArray();
        // Each path point is [lat, lon, altitude]. Its last point must hold exactly the same JSON
        // values the feed shows for that aircraft, so the track ends where the aircraft is
        // reported.
        ASSERT_GE(path.size(), 1);
        const QJsonArray last = path.last().toArray();
        ASSERT_EQ(last.size(), 3);
        EXPECT_EQ(last[0], row[4]) << hex.toStdString();
        EXPECT_EQ(last[1], row[5]) << hex.toStdString();
        EXPECT_EQ(last[2], row[6]) << hex.toStdString();
        // It starts on the runway of the origin and samples once a minute.
        EXPECT_EQ(path.first().toArray()[2].toInt(), 0);
        // One point per kTrackIntervalS from departure, plus the current position. With a 60 s
        // interval and 130 s since departure this gives ceil(2.17) + 1 = 4 points.
        EXPECT_EQ(path.size(), qsizetype(std::ceil((double(r.mtime) - r.leg->departure) / kTrackIntervalS)) + 1);
        ++checked;
    }
    // Guards against the loop above stepping over too few rows.
    EXPECT_GE(checked, 20);
}

TEST_F(ServerTest, PathWithTimestampEndsThen)
{
    const auto snap = server->snapshot();
    const Row *chosen = nullptr;
    for (const Row &r : snap->rows) {
        // Picks an aircraft airborne for more than 30 minutes, so departure + 900 s falls well
        // inside its flight.
        if (r.mtime - r.leg->departure > 1800) {
            chosen = &r;
            break;
        }
    }
    ASSERT_NE(chosen, nullptr);
    // The server takes a tmestamp parameter (spelled so) and cuts the track at that second.
    const std::int64_t then = std::int64_t(chosen->leg->departure) + 900;
    const QJsonArray path = parseJson(post("/APPAPI/planeFlightPath.php?adshex=" + chosen->leg->airframe->hexText
                                           + "&tmestamp=" + std::to_string(then)))
                                .object()
                                .value(QStringLiteral("path"))
                                .toArray();
    // The cut path must end at the leg's own computed position for that second, within 1e-5
    // degrees.
    ASSERT_GE(path.size(), 2);
    const AircraftState s = chosen->leg->stateAt(double(then));
    EXPECT_NEAR(path.last().toArray()[0].toDouble(), s.lat, 1e-5);
    EXPECT_NEAR(path.last().toArray()[1].toDouble(), s.lon, 1e-5);
}

TEST_F(ServerTest, UnknownAircraftHasAnEmptyPath)
{
    // Counts upward from 1 until the fleet has no airframe with that code, giving a valid hex code
    // that no aircraft uses.
    std::uint32_t unused = 1;
    while (server->snapshot()->fleet->findByHex(unused))
        ++unused;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", unused);
    // An unknown but well-formed code is not an error: the reply is 200 with an empty path array.
    EXPECT_EQ(post(std::string("/APPAPI/planeFlightPath.php?adshex=") + hex), "{\"path\":[]}");
}

TEST_F(ServerTest, ServerClockRunsAtItsOffset)
{
    EXPECT_EQ(parseJson(get("/APPAPI/timesync.php")).object().value(QStringLiteral("servertime")).toInteger(), kFrozenAt);
    // The offset moves the served clock: the frozen time T becomes T + 3600 on timesync.
    server->setClockOffset(3600);
    EXPECT_EQ(parseJson(get("/APPAPI/timesync.php")).object().value(QStringLiteral("servertime")).toInteger(),
              kFrozenAt + 3600);
    // Position times are on the server's clock too.
    const QJsonObject planes = planesOf(post(kWorldIcao));
    ASSERT_FALSE(planes.isEmpty());
    // Feed position times follow the shifted clock too; 300 s is the oldest a row may be, as in
    // the row-shape case.
    EXPECT_GE(planes.begin().value().toArray()[9].toInteger(), kFrozenAt + 3600 - 300);
}

TEST_F(ServerTest, TheWorldMovesWithTheClock)
{
    const QJsonObject before = planesOf(post(kWorldIcao));
    ClockSettings later;
    later.mode = ClockSettings::Mode::Frozen;
    // Moving the frozen clock by 60 s must move the world that the same server renders.
    later.frozenAt = kFrozenAt + 60;
    server->setClock(later);
    const QJsonObject after = planesOf(post(kWorldIcao));
    int moved = 0;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (after.contains(it.key()) && after.value(it.key()).toArray()[4] != it.value().toArray()[4])
            ++moved;
    }
    // Over 90% of the aircraft present in both feeds must have a changed latitude; a few with an
    // unchanged latitude, or that landed or departed, are allowed.
    EXPECT_GT(moved, before.size() * 9 / 10);
}

struct BadRequestCase {
    const char *name;
    const char *path;
};

// Lets gtest print a case by its name.
[[maybe_unused]] void PrintTo(const BadRequestCase &c, std::ostream *os) { *os << c.name; }

class BadRequestTest : public ServerTest, public ::testing::WithParamInterface<BadRequestCase> {};

TEST_P(BadRequestTest, AnswersWith400AndAMessage)
{
    // Every refused request must fail the same way over POST and over GET: status 400 and a
    // non-empty "error" text in a JSON object.
    for (bool viaPost : {true, false}) {
        const std::string body = viaPost ? post(GetParam().path, 400) : get(GetParam().path, 400);
        const QJsonObject o = parseJson(body).object();
        EXPECT_FALSE(o.value(QStringLiteral("error")).toString().isEmpty()) << body;
    }
}

// Each case breaks one rule: a missing or unknown routetype, an FAA value other than 0 or 1, a ts
// with trailing text, and bounds that are not four finite numbers. Bounds with north below south
// are refused, as are a repeated parameter, a missing hex code, non-hex or seven-digit codes, and
// a negative tmestamp.
INSTANTIATE_TEST_SUITE_P(
    Requests, BadRequestTest,
    ::testing::Values(BadRequestCase{"noRouteType", "/APPAPI/planeUpdateFAA.php?FAA=1&ts=0"},
                      BadRequestCase{"routeType", "/APPAPI/planeUpdateFAA.php?routetype=XYZ&FAA=1&ts=0"},
                      BadRequestCase{"faa", "/APPAPI/planeUpdateFAA.php?routetype=ICAO&FAA=on&ts=0"},
                      BadRequestCase{"ts", "/APPAPI/planeUpdateFAA.php?routetype=ICAO&FAA=1&ts=12abc"},
                      BadRequestCase{"boundsCount", "/APPAPI/planeUpdateFAA.php?routetype=ICAO&bounds=1,2,3&FAA=1"},
                      BadRequestCase{"boundsText", "/APPAPI/planeUpdateFAA.php?routetype=ICAO&bounds=a,b,c,d&FAA=1"},
                      BadRequestCase{"boundsTrailingText",
                                     "/APPAPI/planeUpdateFAA.php?routetype=ICAO&bounds=60,35,30,-10deg&FAA=1"},
                      BadRequestCase{"boundsNotFinite",
                                     "/APPAPI/planeUpdateFAA.php?routetype=ICAO&bounds=1e999,35,30,-10&FAA=1"},
                      BadRequestCase{"boundsNaN", "/APPAPI/planeUpdateFAA.php?routetype=ICAO&bounds=nan,35,30,-10&FAA=1"},
                      BadRequestCase{"boundsOrder", "/APPAPI/planeUpdateFAA.php?routetype=ICAO&bounds=10,20,3,4&FAA=1"},
                      BadRequestCase{"twice", "/APPAPI/planeUpdateFAA.php?routetype=ICAO&routetype=IATA"},
                      BadRequestCase{"noHex", "/APPAPI/planeFlightPath.php"},
                      BadRequestCase{"hex", "/APPAPI/planeFlightPath.php?adshex=ZZZZZZ"},
                      BadRequestCase{"hexLength", "/APPAPI/planeFlightPath.php?adshex=ABCDEF0"},
                      BadRequestCase{"tmestamp", "/APPAPI/planeFlightPath.php?adshex=ABCDEF&tmestamp=-5"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ServerTest, UnknownPathsAre404)
{
    get("/APPAPI/nothing.php", 404);
    // The bare root is not an endpoint either.
    post("/", 404);
}

TEST_F(ServerTest, LogsEachRequest)
{
    // Cleared first so the log holds exactly the three requests made below, oldest first.
    server->clearRecentRequests();
    const std::string world = post(kWorldIcao);
    get("/APPAPI/timesync.php");
    get("/APPAPI/planeFlightPath.php?adshex=nothex", 400);
    const auto log = server->recentRequests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].target, kWorldIcao);
    EXPECT_EQ(log[0].status, 200);
    // The logged byte count is the size of the body the client received.
    EXPECT_EQ(log[0].bytes, world.size());
    EXPECT_EQ(log[1].method, "GET");
    EXPECT_EQ(log[1].target, "/APPAPI/timesync.php");
    EXPECT_EQ(log[2].status, 400);
    // The same log is served as JSON. The case asks for at least three entries because the log
    // request itself may also be recorded; the first entry is still the feed request.
    const QJsonArray remote = parseJson(get("/__feedsim/requests")).object().value(QStringLiteral("requests")).toArray();
    ASSERT_GE(remote.size(), 3);
    EXPECT_EQ(remote[0].toObject().value(QStringLiteral("target")).toString().toStdString(), kWorldIcao);
}
