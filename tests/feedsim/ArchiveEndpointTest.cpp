/*
 * Checks the simulator's archive endpoint. querytype 1 with adshex returns an aircraft's flight
 * records, newest first, and querytype 2 with flightid returns one record's track. The tests run
 * on a frozen world and compare replies with the snapshot's own functions (archiveRecords,
 * archiveRecord and stateAt), so the expected values come from the same model that produced the
 * reply. They also check that keys and coordinates arrive sometimes as numbers and sometimes as
 * text, that malformed queries get 400, and that faults set on one endpoint leave the other query
 * alone.
 */
#include "tests/feedsim/FeedSimTestSupport.h"

#include "tools/feedsim/src/Archive.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

using namespace feedsim;
using namespace feedsim::test;

namespace {

std::string flightsPath(const std::string &hex)
{
    return "/archiving/jsonserv.php?querytype=1&adshex=" + hex;
}

std::string trackPath(const std::string &id)
{
    return "/archiving/jsonserv.php?querytype=2&flightid=" + id;
}

// The key of an entry as text, whether the archive wrote it as a number or a text.
std::string keyText(const QJsonValue &key)
{
    // JSON numbers are doubles, and casting to qint64 formats the key as plain digits. For
    // example, 123 gives "123", so std::stoull and trackPath can use it.
    if (key.isDouble())
        return QString::number(qint64(key.toDouble())).toStdString();
    return key.toString().toStdString();
}

double degreesOf(const QJsonValue &v)
{
    // A text that does not parse gives 0, which the later near-comparisons reject.
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

class ArchiveEndpointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<FeedSimServer>(frozenOptions(7, 1500));
        ASSERT_TRUE(server->start()) << server->errorString();
        client = clientOf(*server);
    }

    QJsonObject replyOf(const std::string &path)
    {
        auto res = client->Get(path);
        EXPECT_TRUE(res);
        if (!res)
            return {};
        EXPECT_EQ(res->status, 200) << path;
        // A body that fails to parse gives an empty object, so the helpers below return empty
        // arrays and the tests fail on size.
        return parseJson(res->body).object();
    }

    QJsonArray flightsOf(const std::string &hex) { return replyOf(flightsPath(hex)).value("flights").toArray(); }

    QJsonArray trackOf(const std::string &id)
    {
        // The track lies nested under locations.location.
        return replyOf(trackPath(id)).value("locations").toObject().value("location").toArray();
    }

    std::unique_ptr<FeedSimServer> server;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(ArchiveEndpointTest, FlightListsGoBackNewestFirstWithRunsOfEqualNumbers)
{
    const auto snap = server->snapshot();
    int runs = 0, emptyNumbers = 0, numericKeys = 0, textKeys = 0, airborneChecked = 0;
    int checked = 0, unmatched = 0;
    for (const Row &row : snap->rows) {
        // Only the first 80 rows are checked, and the threshold of 75 below is counted against
        // that number.
        if (++checked > 80)
            break;
        const std::string hex = row.leg->airframe->hexText;
        const QJsonArray flights = flightsOf(hex);
        ASSERT_FALSE(flights.isEmpty()) << hex;
        QDateTime previous;
        QString previousNumber;
        for (int i = 0; i < flights.size(); ++i) {
            const QJsonObject f = flights[i].toObject().value("flight").toObject();
            ASSERT_TRUE(f.value("flightno").isString() && f.value("route").isString()) << hex;
            const QDateTime at = QDateTime::fromString(f.value("timestamp").toString(), "yyyy-MM-dd HH:mm:ss");
            ASSERT_TRUE(at.isValid()) << f.value("timestamp").toString().toStdString();
            // Timestamps must not increase along the list, since the newest record comes first.
            if (previous.isValid()) {
                EXPECT_LE(at, previous) << hex;
            }
            previous = at;
            const QString number = f.value("flightno").toString();
            // Counts a run each time a non-empty flight number repeats the one just before it.
            if (i > 0 && !number.isEmpty() && number == previousNumber)
                ++runs;
            emptyNumbers += number.isEmpty() ? 1 : 0;
            previousNumber = number;
            (f.value("primary_key").isDouble() ? numericKeys : textKeys) += 1;
        }
        // The aircraft is in the air: its newest record is of this leg, not yet matched to a
        // flight number, and starts at its take-off.
        const QJsonObject first = flights.first().toObject().value("flight").toObject();
        // An empty flight number on the newest record means this leg has no number matched yet.
        unmatched += first.value("flightno").toString().isEmpty() ? 1 : 0;
        const QString route = QString::fromStdString(row.leg->routeIata);
        if (!route.isEmpty()) {
            QString archived = first.value("route").toString();
            // The separators '>', ',' and '.' are all turned into '-' before comparing, e.g. "A>B"
            // becomes "A-B".
            archived.replace(QRegularExpression("[>,.]"), "-");
            EXPECT_EQ(archived, route) << hex;
            ++airborneChecked;
        }
    }
    // (An aircraft may have landed since its last report.)
    EXPECT_GE(unmatched, 75);
    // These lower bounds only require that each variety of record and key actually appears in the
    // replies.
    EXPECT_GT(runs, 10);
    EXPECT_GT(emptyNumbers, 10);
    EXPECT_GT(numericKeys, 10);
    EXPECT_GT(textKeys, 10);
    EXPECT_GT(airborneChecked, 10);
}

TEST_F(ArchiveEndpointTest, TimestampsAreUtc)
{
    const auto snap = server->snapshot();
    const Row &row = snap->rows.front();
    const QJsonArray flights = flightsOf(row.leg->airframe->hexText);
    ASSERT_FALSE(flights.isEmpty());
    const QJsonObject newest = flights.first().toObject().value("flight").toObject();
    const std::vector<ArchiveRecord> records = archiveRecords(*snap, row.leg->airframe->hex);
    ASSERT_FALSE(records.empty());
    QDateTime at = QDateTime::fromString(newest.value("timestamp").toString(), "yyyy-MM-dd HH:mm:ss");
    // fromString reads the time as local. Setting UTC keeps the same clock reading, so it equals
    // the record start only if the archive wrote UTC.
    at.setTimeZone(QTimeZone::utc());
    EXPECT_EQ(at.toSecsSinceEpoch(), records.front().start);
}

TEST_F(ArchiveEndpointTest, TracksFollowTheLegMinuteByMinuteNewestFirst)
{
    const auto snap = server->snapshot();
    int checked = 0, texts = 0, numbers = 0;
    for (const Row &row : snap->rows) {
        // Fifteen rows with all of their records keep the number of requests modest.
        if (checked >= 15)
            break;
        const QJsonArray flights = flightsOf(row.leg->airframe->hexText);
        for (const QJsonValue &entry : flights) {
            const QJsonObject f = entry.toObject().value("flight").toObject();
            const std::string id = keyText(f.value("primary_key"));
            const std::optional<ArchiveRecord> record = archiveRecord(*snap, std::stoull(id));
            ASSERT_TRUE(record) << id;
            const QJsonArray track = trackOf(id);
            // The point count is the ceiling of the span over the interval, plus one. For example,
            // with a span of 125 s and an interval of 60 s: (125 + 59) / 60 = 3, plus 1 gives 4
            // points.
            ASSERT_EQ(track.size(), qsizetype((record->end - record->start + kTrackIntervalS - 1) / kTrackIntervalS) + 1)
                << id;
            // Newest first: the first position is where the record ends, the last where it starts.
            const AircraftState end = record->leg->stateAt(double(record->end));
            const AircraftState start = record->leg->stateAt(double(record->start));
            const QJsonObject newest = track.first().toObject();
            const QJsonObject oldest = track.last().toObject();
            // The tolerance of 1e-4 degrees allows for the rounding of written coordinates.
            EXPECT_NEAR(degreesOf(newest.value("lat")), end.lat, 1e-4);
            EXPECT_NEAR(degreesOf(newest.value("lon")), end.lon, 1e-4);
            EXPECT_NEAR(degreesOf(oldest.value("lat")), start.lat, 1e-4);
            EXPECT_NEAR(degreesOf(oldest.value("lon")), start.lon, 1e-4);
            // Counts text against number latitudes, since both forms must occur across the tracks.
            for (const QJsonValue &p : track) {
                const QJsonValue lat = p.toObject().value("lat");
                (lat.isString() ? texts : numbers) += 1;
                ASSERT_TRUE(lat.isString() || lat.isDouble());
            }
        }
        ++checked;
    }
    EXPECT_GT(texts, 20);
    EXPECT_GT(numbers, 20);
}

TEST_F(ArchiveEndpointTest, UnknownKeysGiveAnEmptyTrackAndBadQueriesAreRefused)
{
    // Keys with no matching record give an empty track rather than an error status.
    for (const std::string id : {"1", "0", "999999999999999999"})
        EXPECT_TRUE(trackOf(id).isEmpty()) << id;
    // The hex ABCDEF may belong to a real airframe, so its list must be empty only when the fleet
    // lacks it.
    EXPECT_TRUE(flightsOf("ABCDEF").isEmpty() || server->snapshot()->fleet->findByHex(0xABCDEF));
    // A key of a real aircraft, but of a leg older than the archive goes back.
    const auto snap = server->snapshot();
    const std::vector<ArchiveRecord> records = archiveRecords(*snap, snap->rows.front().leg->airframe->hex);
    ASSERT_FALSE(records.empty());
    // (The first part of a leg: every leg has one.)
    const std::uint64_t first = records.front().id & ~std::uint64_t(3);
    // Shifting by two moves the count into whole-leg steps, so subtracting goes back kArchiveLegs
    // + 3 legs, beyond what the archive holds.
    const std::uint64_t back = std::uint64_t(kArchiveLegs + 3) << 2;
    // This ensures the subtraction stays within the masked low field instead of borrowing from the
    // bits above it.
    ASSERT_GT(first & 0xFFFFFFF, back);
    const std::uint64_t old = first - back;
    EXPECT_FALSE(archiveRecord(*snap, old));
    EXPECT_TRUE(trackOf(std::to_string(old)).isEmpty());
    // Each query below is answered with 400: the unknown querytype 3, a missing querytype, a
    // missing adshex, a non-digit flightid and a non-hex adshex.
    for (const std::string &path :
         {std::string("/archiving/jsonserv.php?querytype=3&adshex=ABC"),
          std::string("/archiving/jsonserv.php?adshex=ABC"), std::string("/archiving/jsonserv.php?querytype=1"),
          std::string("/archiving/jsonserv.php?querytype=2&flightid=12a"),
          std::string("/archiving/jsonserv.php?querytype=1&adshex=XYZ")}) {
        auto res = client->Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << path;
    }
}

TEST_F(ArchiveEndpointTest, EachQueryHasItsOwnFaultSwitches)
{
    const Row &row = server->snapshot()->rows.front();
    const std::string hex = row.leg->airframe->hexText;
    const QJsonArray flights = flightsOf(hex);
    ASSERT_FALSE(flights.isEmpty());
    // The key of the newest record, whose track is known to be non-empty.
    const std::string id = keyText(flights.first().toObject().value("flight").toObject().value("primary_key"));
    ASSERT_FALSE(trackOf(id).isEmpty());

    // A 503 on the track query must leave the flight list answering as before.
    server->setFault(Endpoint::ArchiveTrack, faultWith([](FaultSpec &s) { s.status = 503; }));
    auto failed = client->Get(trackPath(id));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 503);
    EXPECT_EQ(flightsOf(hex).size(), flights.size());
    // Faults are cleared between checks so that one setting does not carry into the next.
    server->clearFaults();

    // A non-JSON body on the flight list must leave the track query working.
    server->setFault(Endpoint::ArchiveFlights, faultWith([](FaultSpec &s) { s.nonJson = true; }));
    auto page = client->Get(flightsPath(hex));
    ASSERT_TRUE(page);
    EXPECT_FALSE(isJson(page->body));
    EXPECT_FALSE(trackOf(id).isEmpty());
    server->clearFaults();

    // Bad rows mix unusable values among the good ones.
    server->setFault(Endpoint::ArchiveTrack, faultWith([](FaultSpec &s) { s.badRows = true; }));
    const QJsonArray bad = trackOf(id);
    int unusable = 0;
    for (const QJsonValue &p : bad) {
        const QJsonObject o = p.toObject();
        bool latOk = false, lonOk = false;
        // latOk and lonOk are set only by parsing a text. The lines below also accept a plain
        // number.
        const double lat = o.value("lat").isString() ? o.value("lat").toString().toDouble(&latOk) : o.value("lat").toDouble();
        const double lon = o.value("lon").isString() ? o.value("lon").toString().toDouble(&lonOk) : o.value("lon").toDouble();
        latOk = latOk || o.value("lat").isDouble();
        lonOk = lonOk || o.value("lon").isDouble();
        // A point is unusable when its text does not parse, its latitude is exactly 0 or beyond
        // ±90, or its longitude is not finite.
        if (!latOk || !lonOk || lat == 0 || std::abs(lat) > 90 || !std::isfinite(lon))
            ++unusable;
    }
    EXPECT_GT(unusable, 0);
    // The fault on the track is still set here, which does not matter because faults are set per
    // endpoint. The empty fault makes the body exactly "{}".
    server->setFault(Endpoint::ArchiveFlights, faultWith([](FaultSpec &s) { s.empty = true; }));
    auto empty = client->Get(flightsPath(hex));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->body, "{}");
    // These names map to and from the endpoint values in both directions.
    EXPECT_EQ(std::string(endpointName(Endpoint::ArchiveFlights)), "jsonserv_flights");
    EXPECT_EQ(endpointFromName("jsonserv_track"), Endpoint::ArchiveTrack);
}

} // namespace
