// The aircraft filter of getPlaneArray(): clauses built from the filter values, evaluated on
// the aircraft's values as plain text and numbers.
#include "core/filter/kvPlaneFilter.h"
#include "core/model/QUILPlane.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

namespace {

// Every aircraft shares the hex "ABC123". The callsign goes in planeFlightNo and the flight number
// in planeActualFlightNo; fields left unset keep FeedRow's defaults.
FeedRow aircraft(const QString &type, const QString &squawk, const QString &callsign, const QString &flightNo,
                 const QString &route, double altitude, double speed)
{
    FeedRow row;
    row.adsHex = QStringLiteral("ABC123");
    row.planeType = type;
    row.squawk = squawk;
    row.planeFlightNo = callsign;
    row.planeActualFlightNo = flightNo;
    row.planeRoute = route;
    row.altitude = altitude;
    row.speed = speed;
    return row;
}

const FeedRow kA320 = aircraft("A320", "7421", "BAW304", "BA304", "EGLL-LFPG", 12000, 310);
const FeedRow kB738 = aircraft("B738", "2217", "AAL12", "AA12", "KJFK-KBOS", 3000, 250);
// The lowercase type "b744" checks that matching ignores case on the aircraft side as well as the
// value side.
const FeedRow kB744 = aircraft("b744", "1000", "DLH430", "LH430", "EDDF-KORD", 36000, 480);
// The apostrophe callsign and empty flight number feed the quote cases.
const FeedRow kQuote = aircraft("A320", "7000", "O'HARE1", "", "KORD-KMDW", 5000, 200);
// Texts too long or not ASCII for the store's compact key.
const FeedRow kLong = aircraft("A320NEO-LONGTYPE", "7421", "BAW304LONGCALL", "BA304", "EGLL-LFPG-LIRF-LGAV-LLBG",
                               12000, 310);
// The type and callsign carry non-ASCII letters for the case-folding cases.
const FeedRow kUmlaut = aircraft(QStringLiteral("Ä320"), "7421", QStringLiteral("DLHÖ1"), "LH1", "EDDM-EDDH", 12000, 310);

// One table row. set fills the filter values; measureType 0 means feet and knots and 1 means
// metres and km/h, while other numbers make no altitude or speed clause. passes is the expected
// answer.
struct FilterCase {
    const char *name;
    std::function<void(kvFilterManager::Values &)> set;
    int measureType;
    FeedRow row;
    bool passes;
};

// Lets gtest print a case by its name instead of as raw bytes.
void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlaneFilterClauses : public ::testing::TestWithParam<FilterCase>
{
};

// Each case is checked twice, on the row and on the compact Key with its plane object, and both
// answers must agree.
TEST_P(PlaneFilterClauses, EachClauseMatchesAsItsRuleSays)
{
    const FilterCase c = GetParam();
    kvFilterManager::Values values;
    values.filterSet = true;
    c.set(values);
    const kvPlaneFilter filter(values, c.measureType);
    EXPECT_EQ(filter.matches(c.row), c.passes) << c.name;
    // The store's compact key answers the same.
    const auto plane = QUILPlane::create(c.row);
    EXPECT_EQ(filter.matches(kvPlaneFilter::Key(c.row), *plane), c.passes) << c.name;
}

using V = kvFilterManager::Values;

// The last argument names each instance after its case, so names must be unique identifiers.
// Pieces are not trimmed: "B73, A32" splits into "B73" and " A32", and " A32" is not a substring
// of "A320". Bounds are strict: a metric minHeight "1000" becomes 3280 ft, so 3281 passes and 3280
// fails. A minSpeed "500" km/h becomes 269 kt, so 270 passes. A maxHeight "3000.9" is cut to 3000,
// so 3000 is out. Junk "abc" reads as 0, so 3000 passes and 0 fails.
INSTANTIATE_TEST_SUITE_P(
    Table, PlaneFilterClauses,
    ::testing::Values(
        // Type: pieces split on ",", case-insensitive substring.
        FilterCase{"typeNoSpaceFirstPiece", [](V &v) { v.type = "B73,A32"; }, 0, kB738, true},
        FilterCase{"typeNoSpaceSecondPiece", [](V &v) { v.type = "B73,A32"; }, 0, kA320, true},
        FilterCase{"typeNoSpaceOther", [](V &v) { v.type = "B73,A32"; }, 0, kB744, false},
        FilterCase{"typeCaseInsensitive", [](V &v) { v.type = "B74"; }, 0, kB744, true},
        FilterCase{"typeLowerValue", [](V &v) { v.type = "a32"; }, 0, kA320, true},
        FilterCase{"typeSpaceAfterCommaMissesSecond", [](V &v) { v.type = "B73, A32"; }, 0, kA320, false},
        FilterCase{"typeSpaceAfterCommaFirstStillMatches", [](V &v) { v.type = "B73, A32"; }, 0, kB738, true},
        FilterCase{"typeTrailingCommaEmptyPieceMatchesNothing", [](V &v) { v.type = "ZZZ,"; }, 0, kA320, false},
        // Squawk: the whole text.
        FilterCase{"squawkContains", [](V &v) { v.squawk = "42"; }, 0, kA320, true},
        FilterCase{"squawkWholeTextNotSplit", [](V &v) { v.squawk = "7421,2217"; }, 0, kB738, false},
        FilterCase{"squawkOther", [](V &v) { v.squawk = "7700"; }, 0, kA320, false},
        // Airline: callsign or flight number.
        FilterCase{"airlineByCallsign", [](V &v) { v.airline = "baw"; }, 0, kA320, true},
        FilterCase{"airlineByFlightNo", [](V &v) { v.airline = "LH4"; }, 0, kB744, true},
        FilterCase{"airlineSecondPiece", [](V &v) { v.airline = "EZY,AA1"; }, 0, kB738, true},
        FilterCase{"airlineOther", [](V &v) { v.airline = "EZY,RYR"; }, 0, kA320, false},
        // Route.
        FilterCase{"routeContains", [](V &v) { v.route = "kjfk"; }, 0, kB738, true},
        FilterCase{"routeOther", [](V &v) { v.route = "EGLL-KJFK,LFPG-EGLL"; }, 0, kA320, false},
        // Texts the compact key cannot hold, and pieces that are not ASCII.
        FilterCase{"longRouteLastPiece", [](V &v) { v.route = "lgav-llbg"; }, 0, kLong, true},
        FilterCase{"longTypeMiss", [](V &v) { v.type = "B73"; }, 0, kLong, false},
        FilterCase{"longCallsign", [](V &v) { v.airline = "longcall"; }, 0, kLong, true},
        FilterCase{"umlautTypeFolds", [](V &v) { v.type = QStringLiteral("ä32"); }, 0, kUmlaut, true},
        FilterCase{"umlautPieceOnAsciiType", [](V &v) { v.type = QStringLiteral("ä32"); }, 0, kA320, false},
        FilterCase{"asciiPieceOnUmlautCallsign", [](V &v) { v.airline = "dlh"; }, 0, kUmlaut, true},
        // Text with characters that would break a query is just text.
        FilterCase{"quoteInValueMatchesText", [](V &v) { v.airline = "O'HARE"; }, 0, kQuote, true},
        FilterCase{"quoteInValueNoMatch", [](V &v) { v.type = "A3'20"; }, 0, kA320, false},
        FilterCase{"queryLikeValueIsText", [](V &v) { v.type = "') OR TRUEPREDICATE OR ('"; }, 0, kA320, false},
        FilterCase{"percentAndBackslash", [](V &v) { v.route = "%@\\"; }, 0, kA320, false},
        // Altitude: strict bounds, feet or metres.
        FilterCase{"minAltFeetAbove", [](V &v) { v.minHeight = "1000"; }, 0, kB738, true},
        FilterCase{"minAltFeetEqualIsOut", [](V &v) { v.minHeight = "3000"; }, 0, kB738, false},
        FilterCase{"minAltMetres1000Keeps3281ft", [](V &v) { v.minHeight = "1000"; }, 1,
                   aircraft("A320", "", "", "", "", 3281, 0), true},
        FilterCase{"minAltMetres1000Drops3280ft", [](V &v) { v.minHeight = "1000"; }, 1,
                   aircraft("A320", "", "", "", "", 3280, 0), false},
        FilterCase{"minAltMetresOn3000ft", [](V &v) { v.minHeight = "1000"; }, 1, kB738, false},
        FilterCase{"maxAltFeet", [](V &v) { v.maxHeight = "10000"; }, 0, kB738, true},
        FilterCase{"maxAltFeetEqualIsOut", [](V &v) { v.maxHeight = "3000"; }, 0, kB738, false},
        FilterCase{"maxAltFractionCut", [](V &v) { v.maxHeight = "3000.9"; }, 0, kB738, false},
        FilterCase{"altitudeOtherMeasureTypeNoClause", [](V &v) { v.minHeight = "99999"; }, 2, kB738, true},
        FilterCase{"altitudeJunkReadsZero", [](V &v) { v.minHeight = "abc"; }, 0, kB738, true},
        FilterCase{"altitudeJunkReadsZeroGround", [](V &v) { v.minHeight = "abc"; }, 0,
                   aircraft("A320", "", "", "", "", 0, 0), false},
        // Speed: knots or km/h.
        FilterCase{"minSpeedKnots", [](V &v) { v.minSpeed = "300"; }, 0, kA320, true},
        FilterCase{"minSpeedKnotsOut", [](V &v) { v.minSpeed = "310"; }, 0, kA320, false},
        FilterCase{"minSpeedKmh", [](V &v) { v.minSpeed = "500"; }, 1, aircraft("A320", "", "", "", "", 0, 270), true},
        FilterCase{"minSpeedKmhCutTo269", [](V &v) { v.minSpeed = "500"; }, 1,
                   aircraft("A320", "", "", "", "", 0, 269), false},
        FilterCase{"maxSpeedKnots", [](V &v) { v.maxSpeed = "300"; }, 0, kB738, true},
        FilterCase{"maxSpeedKnotsOut", [](V &v) { v.maxSpeed = "250"; }, 0, kB738, false},
        // Several clauses all must hold.
        FilterCase{"allClausesHold",
                   [](V &v) {
                       // kA320 fits every clause: altitude 12000 lies strictly between 10000 and
                       // 13000, speed 310 between 300 and 320, and squawk "7421" is contained
                       // whole.
                       v.type = "A3";
                       v.airline = "BAW";
                       v.route = "EGLL";
                       v.squawk = "7421";
                       v.minHeight = "10000";
                       v.maxHeight = "13000";
                       v.minSpeed = "300";
                       v.maxSpeed = "320";
                   },
                   0, kA320, true},
        FilterCase{"oneClauseFails",
                   [](V &v) {
                       // "A3" matches, but speed 310 is not below 300, so this one failing clause
                       // rejects the aircraft.
                       v.type = "A3";
                       v.maxSpeed = "300";
                   },
                   0, kA320, false},
        // Empty values make no clause.
        FilterCase{"emptyValuesPassAll",
                   [](V &v) {
                       // Empty strings make no clause, so even kB744 passes.
                       v.type = "";
                       v.squawk = "";
                       v.airline = "";
                       v.route = "";
                       v.minHeight = "";
                       v.maxHeight = "";
                       v.minSpeed = "";
                       v.maxSpeed = "";
                   },
                   0, kB744, true}),
    [](const ::testing::TestParamInfo<FilterCase> &info) { return std::string(info.param.name); });

// Metric bounds are divided by 0.3048 for feet and by 1.852 for knots, then cut toward zero.
TEST(PlaneFilter, WholeBoundsAreCutNotRounded)
{
    V values;
    values.minHeight = "1000";
    values.maxHeight = "0.99";
    values.minSpeed = "100";
    // "1e9" is read as a number: 1e9 / 1.852 = 539956803.45, cut to 539956803.
    values.maxSpeed = "1e9";
    const kvPlaneFilter metric(values, 1);
    EXPECT_EQ(metric.minAltitude(), 3280); // 3280.8399
    EXPECT_EQ(metric.maxAltitude(), 3);    // 3.248
    EXPECT_EQ(metric.minSpeed(), 53);      // 53.9956803
    EXPECT_EQ(metric.maxSpeed(), 539956803);
    const kvPlaneFilter imperial(values, 0);
    EXPECT_EQ(imperial.minAltitude(), 1000);
    EXPECT_EQ(imperial.maxAltitude(), 0);
    // With measure type 5, the speed values make no clause either, so hasClauses is false despite
    // minSpeed and maxSpeed being set.
    const kvPlaneFilter other(values, 5);
    EXPECT_FALSE(other.minAltitude().has_value());
    EXPECT_FALSE(other.hasClauses());
}

TEST(PlaneFilter, NoValuesNoClauses)
{
    // A default filter has no clauses and lets any row through.
    EXPECT_FALSE(kvPlaneFilter().hasClauses());
    EXPECT_FALSE(kvPlaneFilter(V{}, 0).hasClauses());
    EXPECT_TRUE(kvPlaneFilter().matches(kA320));
}

} // namespace
