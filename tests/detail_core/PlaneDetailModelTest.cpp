/*
 * Checks KVPlaneDetailModel against the bundled lookup database. The static callsign helpers are
 * tested without a model. Other tests call parsePlaneData on a feed row first, since the airline
 * texts, request paths and photo state all start from that row. They then layer on applyMetadata
 * or processImages and read the derived texts. A metadata reply must be a JSON object, and each
 * member is used only when it has the expected type. The photo list moves between Loading, List,
 * None and Failed depending on what processImages receives.
 */
#include "core/detail/KVPlaneDetailModel.h"
#include "core/lookup/KVFlightDataManager.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Opens the lookup database once, on first call, and hands every model in this file the same
// manager. The function-local static keeps it alive for the whole run.
const KVFlightDataManager &lookups()
{
    static KVFlightDataManager manager(QStringLiteral(KORVANE_SOURCE_RESOURCES_DIR "/kvlookup.db"));
    return manager;
}

// Builds a feed row with a fixed hex, type, route and live values; only the callsign, registration
// and optional published flight number vary. A speed of 100 knots is what later shows as 115 mph,
// since 100 × 1.15 ≈ 115.
FeedRow rowWith(const QString &callsign, const QString &reg, const QString &flightNo = QString())
{
    FeedRow row;
    row.adsHex = QStringLiteral("4CA7B3");
    row.planeType = QStringLiteral("A320");
    row.planeRoute = QStringLiteral("LHR-JFK");
    row.planeReg = reg;
    // The callsign goes into planeFlightNo and the published number into planeActualFlightNo.
    // flightNo() reads the latter and shows N/A when it is empty.
    row.planeFlightNo = callsign;
    row.planeActualFlightNo = flightNo;
    row.speed = 100;
    row.altitude = 35000;
    row.heading = 90;
    row.mtime = 1367417109;
    return row;
}

// Keeps a top-level array as an array and anything else as an object. Text that fails to parse
// gives a null document and so an empty object.
QJsonValue json(const char *text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

struct CallsignCase {
    const char *callsign;
    const char *padded;
    const char *code;
};

TEST(PlaneDetailModel, PaddedCallsignAndAirlineCode)
{
    // The empty callsign becomes 000 and 7 becomes 007, so short input is zero-filled to three
    // characters. Five- and six-character callsigns pass through unchanged. The codes are checked
    // case by case: N123AB gives AB, and lower-case ezy7 keeps its case as ezy.
    for (const CallsignCase &c : {CallsignCase{"", "000", "00"}, CallsignCase{"7", "007", "00"},
                                  CallsignCase{"12", "012", "01"}, CallsignCase{"BAW12", "BAW12", "BAW"},
                                  CallsignCase{"ezy7", "ezy7", "ezy"}, CallsignCase{"N123AB", "N123AB", "AB"}}) {
        // airlineCode is given the padded form, so the expected codes for short callsigns are
        // taken from 007 and 012.
        const QString padded = KVPlaneDetailModel::paddedCallsign(QString::fromUtf8(c.callsign));
        EXPECT_EQ(padded, QString::fromUtf8(c.padded)) << c.callsign;
        EXPECT_EQ(KVPlaneDetailModel::airlineCode(padded), QString::fromUtf8(c.code)) << c.callsign;
    }
}

TEST(PlaneDetailModel, AirlineFlightRule)
{
    // Only the plain letters-and-digits callsign passes. A callsign with a space, one equal to the
    // registration, and one with a lower-case prefix and a dot are all rejected.
    EXPECT_TRUE(KVPlaneDetailModel::isAirlineFlight("BAW12", "G-EUUA"));
    EXPECT_FALSE(KVPlaneDetailModel::isAirlineFlight("GOTO FMS", "G-EUUA"));
    EXPECT_FALSE(KVPlaneDetailModel::isAirlineFlight("GEUUA", "GEUUA"));
    EXPECT_FALSE(KVPlaneDetailModel::isAirlineFlight("z.NO-REG", "G-EUUA"));
}

TEST(PlaneDetailModel, DerivedTextsOfAnAirlineFlightAndOfAPrivateOne)
{
    // The callsign's code resolves in the database to a full name and a radio callsign. These
    // combine with the published number into the shared designator, shaped as number, name, then
    // callsign in brackets.
    KVPlaneDetailModel airline(lookups());
    airline.parsePlaneData(rowWith("BAW12", "G-EUUA", "BA12"));
    EXPECT_EQ(airline.flightNo(), "BA12");
    EXPECT_EQ(airline.airlineName(), "BAW");
    EXPECT_EQ(airline.airlineSQLName().value_or("nil"), "British Airways");
    EXPECT_EQ(airline.airlineCallsign(), "SPEEDBIRD");
    EXPECT_EQ(airline.airlineSharedDesignator(), "BA12 British Airways (SPEEDBIRD)");
    EXPECT_EQ(airline.speedWithKts(), "115 mph (100 kts)");
    EXPECT_EQ(airline.aircraftData().size(), 3);
    // Right after parsing no image reply has arrived, so the photo state is Loading.
    EXPECT_EQ(airline.photoState(), KVPlaneDetailModel::PhotoState::Loading);

    // A flight whose callsign equals its registration has no SQL name. Its designator is N/A
    // followed by a space, because the empty name part is still joined on.
    KVPlaneDetailModel own(lookups());
    own.parsePlaneData(rowWith("GEUUA", "GEUUA"));
    EXPECT_EQ(own.flightNo(), "N/A");
    EXPECT_FALSE(own.airlineSQLName().has_value());
    EXPECT_EQ(own.airlineCallsign(), "N/A");
    EXPECT_EQ(own.airlineSharedDesignator(), "N/A ");
}

TEST(PlaneDetailModel, OperatorRuleAndCountryFromTheMetadata)
{
    struct Case {
        const char *callsign;
        const char *reply;
        const char *airlineName;
        const char *country;
        const char *op;
    };
    // Metadata overrides the database. Private replaces the airline name outright, while any other
    // operator is shown with the radio callsign in brackets. An unknown country code gives N/A.
    // Members of the wrong type, a numeric country or a null operator, are ignored and the reply
    // is still accepted.
    for (const Case &c : {
             Case{"BAW12", R"({"aircraft":{"country":"G","Operator":"Private"}})", "Private", "United Kingdom",
                  "Private"},
             Case{"BAW12", R"({"aircraft":{"country":"G","Operator":"BA Cityflyer"}})",
                  "BA Cityflyer (SPEEDBIRD)", "United Kingdom", "BA Cityflyer"},
             Case{"GEUUA", R"({"aircraft":{"country":"ZZZ","Operator":"Acme"}})", "Acme (N/A)", "N/A", "Acme"},
             Case{"BAW12", R"({"aircraft":{"country":7,"Operator":null}})", "BAW", "N/A", "N/A"},
         }) {
        KVPlaneDetailModel model(lookups());
        // Every case uses registration GEUUA, so the third case, whose callsign matches it, has no
        // airline callsign and shows (N/A).
        model.parsePlaneData(rowWith(c.callsign, "GEUUA"));
        ASSERT_TRUE(model.applyMetadata(json(c.reply))) << c.reply;
        EXPECT_EQ(model.airlineName(), QString::fromUtf8(c.airlineName)) << c.reply;
        EXPECT_EQ(model.airlineCountry(), QString::fromUtf8(c.country)) << c.reply;
        EXPECT_EQ(model.airlineOperator(), QString::fromUtf8(c.op)) << c.reply;
    }
    KVPlaneDetailModel model(lookups());
    // An array is no metadata object: it is refused and metadata() stays empty.
    EXPECT_FALSE(model.applyMetadata(json("[1,2]")));
    EXPECT_FALSE(model.metadata().has_value());
}

TEST(PlaneDetailModel, ScheduleStatusAndAirframeMembersAreTypeChecked)
{
    KVPlaneDetailModel model(lookups());
    model.parsePlaneData(rowWith("BAW12", "G-EUUA", "BA12"));
    // Before any metadata, the status pair defaults to -1 and N/A, and routeList splits the feed
    // route into its two codes.
    EXPECT_EQ(model.statusPair(), (QVariantList{-1, "N/A"}));
    EXPECT_EQ(model.routeList("LHR-JFK").size(), 2);

    // The route record is positional, so it is built at its full length of empty strings. Only the
    // slots the assertions read are then filled, one of them with a number instead of text.
    QJsonArray record;
    for (int i = 0; i < 84; ++i)
        record.append(QString());
    record[6] = "LHR";
    record[9] = "CDG";
    record[12] = "0930";
    record[42] = "LHRAMSCDG";
    record[52] = "AF";
    record[53] = "1234";
    record[82] = 5;
    // Aircraft members that are null or empty strings read as absent from airframeText. Status is
    // taken as a number and text pair.
    QJsonObject reply{{"aircraft", QJsonObject{{"REGON", "2011-04-18"}, {"base", QJsonValue::Null}, {"Con No", ""}}},
                      {"route", record},
                      {"status", QJsonArray{1, "1435"}}};
    ASSERT_TRUE(model.applyMetadata(reply));
    EXPECT_EQ(model.airframeText("REGON").value_or("nil"), "2011-04-18");
    EXPECT_FALSE(model.airframeText("base"));
    EXPECT_FALSE(model.airframeText("Con No"));
    EXPECT_EQ(model.statusPair(), (QVariantList{1, "1435"}));
    // Once metadata is applied, routeList yields three entries from the record and does not use
    // the two-code argument.
    EXPECT_EQ(model.routeList("XXX-YYY").size(), 3);
    EXPECT_EQ(model.scheduleText("departure_time_formatted").value_or("nil"), "09:30");
    EXPECT_FALSE(model.scheduleText("departure_terminal_indicator")); // a number in the record
    // The two filled designator slots are joined into AF1234 at the start of the single shared
    // designator.
    ASSERT_EQ(model.sharedDesignators().size(), 1);
    EXPECT_TRUE(model.sharedDesignators()[0].startsWith("AF1234 "));
}

TEST(PlaneDetailModel, PhotoListStates)
{
    KVPlaneDetailModel model(lookups());
    model.parsePlaneData(rowWith("BAW12", "G-EUUA"));
    EXPECT_EQ(model.photoState(), KVPlaneDetailModel::PhotoState::Loading);

    // An entry is kept only if it is an object whose thumbnail and URL both use http or https. A
    // non-web scheme in either field, a missing URL or a bare string drops the entry, so here only
    // the first and last survive.
    model.processImages(json(R"J([{"THUMBNAILPATH":"http://h/t1","URL":"http://h/p1"},
                                 {"THUMBNAILPATH":"javascript:alert(1)","URL":"http://h/p2"},
                                 {"THUMBNAILPATH":"https://h/t3"},
                                 {"THUMBNAILPATH":"https://h/t4","URL":"file:///etc/passwd"},
                                 "stray",
                                 {"THUMBNAILPATH":"https://h/t5","URL":"https://h/p5"}])J"));
    EXPECT_EQ(model.photoState(), KVPlaneDetailModel::PhotoState::List);
    EXPECT_EQ(model.planeImages(), (QStringList{"http://h/p1", "https://h/p5"}));
    EXPECT_EQ(model.planeThumbnailImages(), (QStringList{"http://h/t1", "https://h/t5"}));

    // An empty list gives None.
    model.processImages(json("[]"));
    EXPECT_EQ(model.photoState(), KVPlaneDetailModel::PhotoState::None);
    // Parsing the row again restarts the photo cycle before the request failure, signalled by
    // nullopt, is reported as Failed with no images.
    model.parsePlaneData(rowWith("BAW12", "G-EUUA"));
    model.processImages(std::nullopt); // the request failed
    EXPECT_EQ(model.photoState(), KVPlaneDetailModel::PhotoState::Failed);
    EXPECT_TRUE(model.planeImages().isEmpty());
}

TEST(PlaneDetailModel, RequestPathsEncodeEveryValue)
{
    // Every query value is percent-encoded, so & and = in a registration become %26 and %3D, and a
    // space and # become %20 and %23, rather than splitting the query.
    EXPECT_EQ(KVPlaneDetailModel::photoListPath("G-EU&A=1"), "/queryphoneJSON.php?querytext=G-EU%26A%3D1");
    EXPECT_EQ(KVPlaneDetailModel::metadataPath("4CA7B3", "BA 12#"),
              "/APPAPI/planeMetaDataV2.php?adshex=4CA7B3&flightno=BA%2012%23");
    KVPlaneDetailModel model(lookups());
    FeedRow row = rowWith("BAW12", "G-EUUA");
    model.parsePlaneData(row);
    // The image name is the airline code, an underscore and the type, with ? replaced by z. The
    // scale prints with six decimals, so 2 becomes 2.000000.
    EXPECT_EQ(model.technicalImagePath("A3?", 2), "/planeimages/getimageV2.asp?imagename=BAW_A3z.png&scale=2.000000");
}

} // namespace
