/*
 * Tests KVAirportBoardData, which turns an airport board reply into arrival and departure rows and
 * builds the relative request path for a board. fromReply takes a parsed QJsonDocument, keeps rows
 * whose fields have the expected types and counts the rest. requestPath joins a percent-encoded
 * airport code with a whole-hour offset.
 */
#include "core/board/KVAirportBoardData.h"

#include <gtest/gtest.h>

namespace {

TEST(AirportBoardDataTest, ReadsBothListsAndSkipsUnfitRows)
{
    // There are seven arrival entries: two usable objects, an object with a numeric flight number,
    // a string, an array, one object with a number as its departure airport, and one with a
    // fractional status and no arrival airport. That gives 2 kept and 5 skipped.
    const auto data = KVAirportBoardData::fromReply(QJsonDocument::fromJson(R"({
        "arr": [
            {"flightno_new":"BA117","depapt":"JFK","arrapt":"LHR","arr_time":"09:30","status":1,
             "ETA_diff":"+25 min","adshex":"4CA123"},
            {"flightno_new":"LH900","depapt":"FRA","arrapt":"LHR","arr_time":"09:45","status":null,
             "ETA_diff":null,"adshex":null},
            {"flightno_new":5,"status":"late"}, "row", [1],
            {"flightno_new":"XX9","depapt":7,"arrapt":null,"arr_time":"10:00"},
            {"flightno_new":"XX8","depapt":"CDG","arr_time":"10:00","status":1.5}
        ],
        "dep": [
            {"flightno_new":"BA118","depapt":"LHR","arrapt":"JFK","dep_time":"11:00","status":3,
             "ETA_diff":"On time","adshex":"4CA124"}
        ]})"));
    ASSERT_EQ(data.arrivals().size(), 2u);
    EXPECT_EQ(data.skippedRows(), 5);
    const KVBoardRow &a = data.arrivals()[0];
    EXPECT_EQ(a.flightNo, "BA117");
    // An arrival row shows the other end of the flight, its departure airport; the departure row
    // below likewise shows its arrival airport.
    EXPECT_EQ(a.airport, "JFK");
    EXPECT_EQ(a.time, "09:30");
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.etaDiff, QStringLiteral("+25 min"));
    EXPECT_EQ(a.adsHex, "4CA123");
    const KVBoardRow &b = data.arrivals()[1];
    // Nulls are tolerated: a null status becomes -1, a null ETA_diff leaves etaDiff without a
    // value, and a null adshex gives empty text.
    EXPECT_EQ(b.status, -1);
    EXPECT_FALSE(b.etaDiff.has_value());
    EXPECT_TRUE(b.adsHex.isEmpty());
    ASSERT_EQ(data.departures().size(), 1u);
    EXPECT_EQ(data.departures()[0].airport, "JFK");
    EXPECT_EQ(data.departures()[0].time, "11:00");
}

TEST(AirportBoardDataTest, OtherRepliesGiveAnEmptyBoard)
{
    // A JSON array, an object without the lists, text that is not JSON, and lists of the wrong
    // type all give empty boards.
    for (const char *body : {"[]", "{}", "<html>", R"({"arr":{},"dep":"none"})"}) {
        const auto data = KVAirportBoardData::fromReply(QJsonDocument::fromJson(body));
        EXPECT_TRUE(data.arrivals().empty()) << body;
        EXPECT_TRUE(data.departures().empty()) << body;
    }
}

struct PathCase {
    const char *iata;
    int seconds;
    const char *expected;
};

TEST(AirportBoardDataTest, RequestCarriesTheEncodedCodeAndWholeHours)
{
    // The offset in seconds is cut to whole hours toward zero, so 5.5 h gives 5 and -3.5 h gives
    // -3. An empty or blank code gives an empty path, and reserved characters, spaces and
    // non-ASCII bytes are percent-encoded.
    const PathCase cases[] = {
        {"LHR", 0, "airportInfo.php?iata=LHR&tz=0"},
        {"DEL", 5 * 3600 + 1800, "airportInfo.php?iata=DEL&tz=5"},
        {"YYT", -(3 * 3600 + 1800), "airportInfo.php?iata=YYT&tz=-3"},
        {"A&B", 3600, "airportInfo.php?iata=A%26B&tz=1"},
        {"", 0, ""},
        {"  ", 0, ""},
        // Codes whose encoding holds "%" sequences that look like substitution markers.
        {"A/B", 5 * 3600, "airportInfo.php?iata=A%2FB&tz=5"},
        {"A,B", 2 * 3600, "airportInfo.php?iata=A%2CB&tz=2"},
        {"%1", 3600, "airportInfo.php?iata=%251&tz=1"},
        {"%2", -3600, "airportInfo.php?iata=%252&tz=-1"},
        {"A B", 0, "airportInfo.php?iata=A%20B&tz=0"},
        {"\xc3\x84", 9 * 3600, "airportInfo.php?iata=%C3%84&tz=9"},
    };
    for (const PathCase &c : cases)
        EXPECT_EQ(KVAirportBoardData::requestPath(QString::fromUtf8(c.iata), c.seconds), c.expected) << c.iata;
}

} // namespace
