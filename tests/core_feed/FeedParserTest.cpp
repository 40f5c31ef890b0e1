// Reading live-feed reply bodies into validated rows.
#include "core/feed/kvFeedParser.h"
#include "tests/core_feed/FeedTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include <climits>

using feedtest::fixture;

namespace {

// Checks kvFeedParser::parse, which turns a reply body into a result: a parsed flag, error text,
// and an optional planes reply of FeedRow values in body order, with lookup by hex code and a
// skippedRows count. A row is accepted only if its first 13 values have the expected JSON kinds
// and a position within the range the row table below sets out; values after the 13th are ignored.
// Given the previous reply, repeated texts reuse that reply's string storage. The parser keeps its
// buffers between calls up to kRetainedCapacity bytes, measured through retainedCapacity. The
// whole-world fixture yields four typed rows, with 400A1B first and C0FFEE last.
TEST(FeedParser, WholeWorldFixtureGivesTypedRowsInOrder)
{
    const auto result = kvFeedParser::parse(fixture(QStringLiteral("whole_world.json")));
    ASSERT_TRUE(result.parsed);
    ASSERT_TRUE(result.planes);
    ASSERT_EQ(result.planes->count(), 4);
    EXPECT_EQ(result.planes->skippedRows, 0);

    const FeedRow *row = result.planes->row(QStringLiteral("A1B2C3"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->adsHex, QStringLiteral("A1B2C3"));
    EXPECT_EQ(row->planeType, QStringLiteral("B738"));
    EXPECT_EQ(row->planeRoute, QStringLiteral("KJFK-KBOS"));
    EXPECT_EQ(row->planeReg, QStringLiteral("N12345"));
    EXPECT_EQ(row->planeFlightNo, QStringLiteral("AAL12"));
    EXPECT_DOUBLE_EQ(row->lat, 40.6413);
    EXPECT_DOUBLE_EQ(row->lon, -73.7781);
    EXPECT_DOUBLE_EQ(row->altitude, 8000);
    EXPECT_DOUBLE_EQ(row->heading, 45);
    EXPECT_DOUBLE_EQ(row->speed, 280);
    EXPECT_DOUBLE_EQ(row->mtime, 1700000005);
    EXPECT_EQ(row->squawk, QStringLiteral("2217"));
    EXPECT_EQ(row->dataType, 1);
    EXPECT_EQ(row->planeActualFlightNo, QStringLiteral("AA12"));
    EXPECT_TRUE(row->timestamp.isNull());

    EXPECT_EQ(result.planes->rows.front().adsHex, QStringLiteral("400A1B"));
    EXPECT_EQ(result.planes->rows.back().adsHex, QStringLiteral("C0FFEE"));
}

TEST(FeedParser, MalformedRowsAreSkippedAndCounted)
{
    const auto result = kvFeedParser::parse(fixture(QStringLiteral("malformed_rows.json")));
    ASSERT_TRUE(result.parsed);
    ASSERT_TRUE(result.planes);
    EXPECT_EQ(result.planes->count(), 3);
    EXPECT_EQ(result.planes->skippedRows, 7);
    EXPECT_TRUE(result.planes->contains(QStringLiteral("GOOD01")));
    EXPECT_TRUE(result.planes->contains(QStringLiteral("GOOD02")));
    // LONG01 has values past its 13, yet it is accepted and not counted as skipped.
    EXPECT_TRUE(result.planes->contains(QStringLiteral("LONG01"))); // its 13 values are sound
}

// A row that carries values after its 13 (a field the service has added) is read from its first
// 13, with or without a previous reply to share texts with; values after them are never looked at.
TEST(FeedParser, ValuesAfterTheThirteenthAreNotRead)
{
    // Baseline reply whose texts the second parse can share.
    const QByteArray first = R"({"planes":{
        "AAAAA1":["A320","EGLL-LFPG","G-EUUA","BAW304",51.47,-0.46,12000,135,310,1700000000,"4521",0,"BA304"]}})";
    // AAAAA1 carries extra values of mixed kinds after its 13, among them nested JSON and 1e300,
    // and AAAAA2 one extra number; both must be read only from their first 13 values.
    const QByteArray longer = R"({"planes":{
        "AAAAA1":["A321","EGLL-LIRF","G-EUUA","BAW304",51.5,-0.4,13000,140,320,1700000010,"4521",0,"BA304",
                  "new",{"x":[1]},null,1e300],
        "AAAAA2":["B738","EHAM-LEMD","PH-BXA","KLM1",52.3,4.76,5000,200,250,1700000011,"1200",1,"KL1",7]}})";
    const auto previous = kvFeedParser::parse(first);
    ASSERT_TRUE(previous.planes);
    // Parsed alone and against the previous reply, because sharing texts takes a separate reading
    // path.
    for (const FeedReply *against : {static_cast<const FeedReply *>(nullptr), previous.planes.get()}) {
        SCOPED_TRACE(against ? "against a previous reply" : "alone");
        const auto result = kvFeedParser::parse(longer, against);
        ASSERT_TRUE(result.planes);
        EXPECT_EQ(result.planes->skippedRows, 0);
        ASSERT_EQ(result.planes->count(), 2);
        const FeedRow *row = result.planes->row(QStringLiteral("AAAAA1"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->planeType, QStringLiteral("A321"));
        EXPECT_EQ(row->planeRoute, QStringLiteral("EGLL-LIRF"));
        EXPECT_DOUBLE_EQ(row->lat, 51.5);
        EXPECT_DOUBLE_EQ(row->mtime, 1700000010);
        EXPECT_EQ(row->squawk, QStringLiteral("4521"));
        EXPECT_EQ(row->dataType, 0);
        EXPECT_EQ(row->planeActualFlightNo, QStringLiteral("BA304"));
        const FeedRow *other = result.planes->row(QStringLiteral("AAAAA2"));
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->dataType, 1);
        EXPECT_EQ(other->planeActualFlightNo, QStringLiteral("KL1"));
    }
}

struct RowCase {
    const char *name;
    // JSON for one row, spliced in as the value of ABC123.
    const char *row;
    // Whether the row is stored; rejected rows must raise skippedRows to 1.
    bool accepted;
};

void PrintTo(const RowCase &c, std::ostream *os)
{
    *os << c.name;
}

class FeedParserRowKinds : public ::testing::TestWithParam<RowCase>
{
};

// The body parses whatever the row is, so only the row decides: accepted means stored with
// skippedRows 0, rejected means absent with skippedRows 1.
TEST_P(FeedParserRowKinds, OnlyRowsWhoseFirstThirteenValuesFitAreAccepted)
{
    const RowCase c = GetParam();
    const QByteArray body = QByteArray("{\"planes\":{\"ABC123\":") + c.row + "}}";
    const auto result = kvFeedParser::parse(body);
    ASSERT_TRUE(result.parsed) << c.name;
    ASSERT_TRUE(result.planes) << c.name;
    EXPECT_EQ(result.planes->contains(QStringLiteral("ABC123")), c.accepted) << c.name;
    EXPECT_EQ(result.planes->skippedRows, c.accepted ? 0 : 1) << c.name;
}

// Kinds are strict: a quoted latitude, a numeric squawk, a text or bool data type, a null route
// and a nested array are rejected. A 14th value is ignored only when the first 13 are sound.
// Bounds are inclusive: 90 and -180 pass, 90.0001 and 180.5 fail.
INSTANTIATE_TEST_SUITE_P(
    Table, FeedParserRowKinds,
    ::testing::Values(
        RowCase{"plain", R"(["A320","R","G-X","CS",1.5,2,3,4,5,6,"7000",0,"FN"])", true},
        RowCase{"integersAndNegatives", R"(["A320","R","G-X","CS",-1,-2,0,360,0,1700000000,"7000",99,"FN"])", true},
        RowCase{"exponentNumbers", R"(["A320","R","G-X","CS",1e1,2E-1,3.5e3,4,5,6,"7000",1,"FN"])", true},
        RowCase{"emptyTexts", R"(["","","","",1,2,3,4,5,6,"",0,""])", true},
        RowCase{"unicodeTexts", R"(["A320","São Paulo","G-ÉÅ","CS",1,2,3,4,5,6,"7000",0,"FN"])", true},
        RowCase{"twelveValues", R"(["A320","R","G-X","CS",1,2,3,4,5,6,"7000",0])", false},
        RowCase{"fourteenValues", R"(["A320","R","G-X","CS",1,2,3,4,5,6,"7000",0,"FN",1])", true},
        RowCase{"extraValuesOfEveryKind", R"(["A320","R","G-X","CS",1,2,3,4,5,6,"7000",0,"FN",null,"x",[1],{"a":1},true])", true},
        RowCase{"extraValuesAfterABadThirteenth", R"(["A320","R","G-X","CS",1,2,3,4,5,6,"7000",0,12,"FN"])", false},
        RowCase{"extraValuesAfterAnImpossiblePosition", R"(["A320","R","G-X","CS",91,2,3,4,5,6,"7000",0,"FN",1])", false},
        RowCase{"emptyArray", R"([])", false},
        RowCase{"object", R"({"a":1})", false},
        RowCase{"number", R"(5)", false},
        RowCase{"null", R"(null)", false},
        RowCase{"latAsText", R"(["A320","R","G-X","CS","1",2,3,4,5,6,"7000",0,"FN"])", false},
        RowCase{"typeAsNumber", R"([320,"R","G-X","CS",1,2,3,4,5,6,"7000",0,"FN"])", false},
        RowCase{"squawkAsNumber", R"(["A320","R","G-X","CS",1,2,3,4,5,6,7000,0,"FN"])", false},
        RowCase{"dataTypeAsText", R"(["A320","R","G-X","CS",1,2,3,4,5,6,"7000","99","FN"])", false},
        RowCase{"dataTypeAsBool", R"(["A320","R","G-X","CS",1,2,3,4,5,6,"7000",true,"FN"])", false},
        RowCase{"routeNull", R"(["A320",null,"G-X","CS",1,2,3,4,5,6,"7000",0,"FN"])", false},
        RowCase{"nestedArray", R"(["A320","R","G-X","CS",[1],2,3,4,5,6,"7000",0,"FN"])", false},
        // Positions that cannot be: skipped like any other bad row.
        RowCase{"edgesOfTheWorld", R"(["A320","R","G-X","CS",90,-180,3,4,5,6,"7000",0,"FN"])", true},
        RowCase{"otherEdgesOfTheWorld", R"(["A320","R","G-X","CS",-90,180,3,4,5,6,"7000",0,"FN"])", true},
        RowCase{"latitudeAboveNinety", R"(["A320","R","G-X","CS",90.0001,2,3,4,5,6,"7000",0,"FN"])", false},
        RowCase{"latitudeBelowMinusNinety", R"(["A320","R","G-X","CS",-91,2,3,4,5,6,"7000",0,"FN"])", false},
        RowCase{"longitudeAbove180", R"(["A320","R","G-X","CS",1,180.5,3,4,5,6,"7000",0,"FN"])", false},
        RowCase{"longitudeBelowMinus180", R"(["A320","R","G-X","CS",1,-1e3,3,4,5,6,"7000",0,"FN"])", false},
        RowCase{"hugeLatitude", R"(["A320","R","G-X","CS",1e308,2,3,4,5,6,"7000",0,"FN"])", false}),
    [](const ::testing::TestParamInfo<RowCase> &info) { return std::string(info.param.name); });

struct BodyCase {
    const char *name;
    QByteArray body;
    // Whether the body is read as JSON; when it is not, errorText must be set.
    bool parsed;
    // Whether the result holds a planes reply.
    bool hasPlanes;
};

void PrintTo(const BodyCase &c, std::ostream *os)
{
    *os << c.name;
}

class FeedParserBodies : public ::testing::TestWithParam<BodyCase>
{
};

// Only bodies that are not valid JSON clear parsed. Valid JSON without a planes object (a
// top-level array or string, a missing key, or a planes value that is an array, null or text)
// parses but has no planes, and an empty planes object gives an empty planes reply.
TEST_P(FeedParserBodies, BodiesWithoutAPlanesObjectAreEmptyReplies)
{
    const BodyCase c = GetParam();
    const auto result = kvFeedParser::parse(c.body);
    EXPECT_EQ(result.parsed, c.parsed) << c.name;
    EXPECT_EQ(bool(result.planes), c.hasPlanes) << c.name;
    if (!c.parsed) {
        EXPECT_FALSE(result.errorText.isEmpty()) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FeedParserBodies,
    ::testing::Values(BodyCase{"empty", "", false, false},
                      BodyCase{"notJson", "<html>502 Bad Gateway</html>", false, false},
                      BodyCase{"truncated", R"({"planes":{"ABC":["A320","R")", false, false},
                      BodyCase{"topLevelArray", "[1,2,3]", true, false},
                      BodyCase{"topLevelString", "\"planes\"", true, false},
                      BodyCase{"noPlanesKey", fixture(QStringLiteral("no_planes.json")), true, false},
                      BodyCase{"planesIsArray", fixture(QStringLiteral("planes_not_object.json")), true, false},
                      BodyCase{"planesIsNull", R"({"planes":null})", true, false},
                      BodyCase{"planesIsText", R"({"planes":"none"})", true, false},
                      BodyCase{"planesEmpty", fixture(QStringLiteral("empty_planes.json")), true, true}),
    [](const ::testing::TestParamInfo<BodyCase> &info) { return std::string(info.param.name); });

// The kept parser stays sized for ordinary replies: one oversized document does not pin its
// memory for the rest of the run.
TEST(FeedParser, BuffersOfAnOversizedDocumentAreReleased)
{
    const QByteArray normal = fixture(QStringLiteral("whole_world.json"));
    ASSERT_TRUE(kvFeedParser::parse(normal).parsed);
    // A normal reply leaves at least its own size retained for the next parse.
    EXPECT_GE(kvFeedParser::retainedCapacity(), size_t(normal.size())); // kept warm

    // Up to the limit the parser stays sized for the document...
    QByteArray large = R"({"planes":{},"pad":")";
    // Pads one string so the body is exactly kRetainedCapacity bytes; the 2 subtracted bytes are
    // the closing quote and brace appended next.
    large.append(QByteArray(qsizetype(kvFeedParser::kRetainedCapacity) - large.size() - 2, 'x'));
    large.append("\"}");
    ASSERT_EQ(size_t(large.size()), kvFeedParser::kRetainedCapacity);
    EXPECT_TRUE(kvFeedParser::parse(large).parsed);
    EXPECT_GE(kvFeedParser::retainedCapacity(), kvFeedParser::kRetainedCapacity);
    // Frees the test's copy; only the parser's buffers matter below.
    large.clear();

    // ...past it the buffers go, whether the document could be read or not.
    for (const bool valid : {false, true}) {
        SCOPED_TRACE(valid ? "valid" : "one repeated character");
        QByteArray oversized(qsizetype(kvFeedParser::kRetainedCapacity) + 1, 'a');
        if (valid) {
            oversized[0] = '[';
            std::fill(oversized.begin() + 1, oversized.end() - 1, ' ');
            oversized[oversized.size() - 1] = ']';
        }
        EXPECT_EQ(kvFeedParser::parse(oversized).parsed, valid);
        // Whether the parse succeeded or failed, the retained capacity drops back to the limit or
        // less, below this body's size.
        EXPECT_LE(kvFeedParser::retainedCapacity(), kvFeedParser::kRetainedCapacity);
        EXPECT_LT(kvFeedParser::retainedCapacity(), size_t(oversized.size()));
    }

    // The next ordinary reply reads as before.
    const auto again = kvFeedParser::parse(normal);
    ASSERT_TRUE(again.parsed);
    EXPECT_EQ(again.planes->count(), 4);
    // The ordinary reply reads as before, and the buffers do not grow back to the limit.
    EXPECT_LT(kvFeedParser::retainedCapacity(), kvFeedParser::kRetainedCapacity);
}

TEST(FeedParser, EmptyPlanesObjectIsAnEmptyReply)
{
    const auto result = kvFeedParser::parse(fixture(QStringLiteral("empty_planes.json")));
    ASSERT_TRUE(result.planes);
    EXPECT_TRUE(result.planes->isEmpty());
}

// A hex code given twice yields one row, placed where it first appears (before BBB222) but holding
// the values from its last entry, B738 and 9999.
TEST(FeedParser, AHexCodeGivenTwiceKeepsItsFirstPlaceAndItsLastRow)
{
    const QByteArray body = R"({"planes":{
        "AAA111":["A320","R1","G-A","CS1",1,2,3,4,5,6,"1000",0,"FN1"],
        "BBB222":["A320","R2","G-B","CS2",1,2,3,4,5,6,"1000",0,"FN2"],
        "AAA111":["B738","R9","G-A","CS9",9,9,9,9,9,9,"9999",0,"FN9"]}})";
    const auto result = kvFeedParser::parse(body);
    ASSERT_TRUE(result.planes);
    ASSERT_EQ(result.planes->count(), 2);
    EXPECT_EQ(result.planes->rows[0].adsHex, QStringLiteral("AAA111"));
    EXPECT_EQ(result.planes->rows[0].planeType, QStringLiteral("B738"));
    EXPECT_EQ(result.planes->rows[0].squawk, QStringLiteral("9999"));
}

// The data type is truncated toward zero and clamped to int: 99.7 gives 99, -1.5 gives -1, and
// 1e30 gives INT_MAX.
TEST(FeedParser, DataTypeIsReadAsItsIntValue)
{
    const auto result = kvFeedParser::parse(
        QByteArray(R"({"planes":{"A":["A320","R","G","C",1,2,3,4,5,6,"1",99.7,"F"],"B":["A320","R","G","C",1,2,3,4,5,6,"1",-1.5,"F"],"C":["A320","R","G","C",1,2,3,4,5,6,"1",1e30,"F"]}})"));
    ASSERT_TRUE(result.planes);
    EXPECT_EQ(result.planes->row(QStringLiteral("A"))->dataType, 99);
    EXPECT_EQ(result.planes->row(QStringLiteral("B"))->dataType, -1);
    EXPECT_EQ(result.planes->row(QStringLiteral("C"))->dataType, INT_MAX);
}

// Parsed against the first reply, identical texts of 400A1B reuse its QString storage (same
// constData) for the registration, hex code and actual flight number, while numbers such as
// altitude are read anew.
TEST(FeedParser, RepeatedTextsShareTheStorageOfThePreviousReply)
{
    const auto first = kvFeedParser::parse(fixture(QStringLiteral("whole_world.json")));
    const auto second = kvFeedParser::parse(fixture(QStringLiteral("whole_world_next.json")), first.planes.get());
    ASSERT_TRUE(second.planes);
    const FeedRow *before = first.planes->row(QStringLiteral("400A1B"));
    const FeedRow *after = second.planes->row(QStringLiteral("400A1B"));
    ASSERT_TRUE(before && after);
    // Same characters, same storage.
    EXPECT_EQ(after->planeReg, before->planeReg);
    EXPECT_EQ(after->planeReg.constData(), before->planeReg.constData());
    EXPECT_EQ(after->adsHex.constData(), before->adsHex.constData());
    EXPECT_EQ(after->planeActualFlightNo.constData(), before->planeActualFlightNo.constData());
    // New values are still read.
    EXPECT_DOUBLE_EQ(after->altitude, 15000);
    // A hex code that is new has texts of its own.
    EXPECT_EQ(second.planes->row(QStringLiteral("7C1234"))->planeReg, QStringLiteral("VH-QOA"));
}

// Texts are compared field by field: the changed type, registration and squawk get new strings,
// while the unchanged route shares the first reply's storage. The registrations differ only in an
// accent, so a near match is not reused.
TEST(FeedParser, AChangedTextIsNotTakenFromThePreviousReply)
{
    const auto first = kvFeedParser::parse(QByteArray(R"({"planes":{"A":["A320","R","G-É","CS",1,2,3,4,5,6,"1000",0,"F"]}})"));
    const auto second = kvFeedParser::parse(QByteArray(R"({"planes":{"A":["A32","R","G-È","CS",1,2,3,4,5,6,"1001",0,"F"]}})"),
                                            first.planes.get());
    ASSERT_TRUE(second.planes);
    const FeedRow *row = second.planes->row(QStringLiteral("A"));
    EXPECT_EQ(row->planeType, QStringLiteral("A32"));
    EXPECT_EQ(row->planeReg, QString::fromUtf8("G-È"));
    EXPECT_EQ(row->squawk, QStringLiteral("1001"));
    EXPECT_EQ(row->planeRoute.constData(), first.planes->row(QStringLiteral("A"))->planeRoute.constData());
}

} // namespace
