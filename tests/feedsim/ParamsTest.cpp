/*
 * Table-driven tests of the simulator's input parsers: map bounds and point containment, feed and
 * path query parameters, clock settings, the command line and the airport list. Each case struct
 * carries a name that PrintTo prints and that the instantiation lambda uses as the test name. A
 * failing case asserts only that the parser returns false and leaves a non-empty error message.
 * For a passing case, every parsed field is compared with the expected values in the table.
 */
#include "tests/feedsim/FeedSimTestSupport.h"
#include "tools/feedsim/src/CommandLine.h"
#include "tools/feedsim/src/Params.h"
#include "tools/feedsim/src/SimClock.h"

using namespace feedsim;

namespace {

// The expected numbers are only read when ok is true, so failing rows fill them with zeros.
struct BoundsCase {
    const char *name;
    const char *text;
    bool ok;
    double north, south, east, west;
    bool all;
};

[[maybe_unused]] void PrintTo(const BoundsCase &c, std::ostream *os) { *os << c.name; }

class BoundsParseTest : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(BoundsParseTest, Parses)
{
    const BoundsCase &c = GetParam();
    Bounds b;
    std::string error;
    // ASSERT_EQ ends a case whose accept or reject result is wrong, printing the parser's message,
    // before any field is compared.
    ASSERT_EQ(parseBounds(c.text, b, error), c.ok) << error;
    if (!c.ok) {
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_DOUBLE_EQ(b.north, c.north);
    EXPECT_DOUBLE_EQ(b.south, c.south);
    EXPECT_DOUBLE_EQ(b.east, c.east);
    EXPECT_DOUBLE_EQ(b.west, c.west);
    EXPECT_EQ(b.allLongitudes, c.all);
}

// Worked normalizations from the table. Latitudes clamp to ±90, so 200 becomes 90 and -95 becomes
// -90. Longitudes wrap by whole turns: 180.5 becomes -179.5, 750 becomes 30 and 710 becomes -10.
// 180 stays 180. A span of 360 or more sets all, so 181/-181 gives -179/179 with all set, and
// 1000/-1000 gives -80/80 with all set. NaN, infinity and hex text are rejected, and so is north
// below south.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundsParseTest,
    ::testing::Values(BoundsCase{"london", "51.6,51.3,0.3,-0.5", true, 51.6, 51.3, 0.3, -0.5, false},
                      BoundsCase{"wrapsAntimeridian", "10,-30,-170,170", true, 10, -30, -170, 170, false},
                      BoundsCase{"widenedPastDateLine", "10,-30,180.5,170", true, 10, -30, -179.5, 170, false},
                      BoundsCase{"widenedPastPoles", "90.5,-90.5,10,0", true, 90, -90, 10, 0, false},
                      BoundsCase{"wholeCircle", "80,-80,181,-181", true, 80, -80, -179, 179, true},
                      BoundsCase{"eastAt180", "10,0,180,170", true, 10, 0, 180, 170, false},
                      BoundsCase{"threeValues", "1,2,3", false, 0, 0, 0, 0, false},
                      BoundsCase{"fiveValues", "1,0,3,4,5", false, 0, 0, 0, 0, false},
                      BoundsCase{"text", "a,b,c,d", false, 0, 0, 0, 0, false},
                      BoundsCase{"emptyItem", "1,,3,4", false, 0, 0, 0, 0, false},
                      BoundsCase{"northBelowSouth", "10,20,3,4", false, 0, 0, 0, 0, false},
                      BoundsCase{"farPastThePole", "200,0,3,4", true, 90, 0, 3, 4, false},
                      BoundsCase{"wideWindowAtWorldZoom", "117.83,1.24,212.64,-105.77", true, 90, 1.24, -147.36,
                                 -105.77, false},
                      BoundsCase{"bothEdgesPastOnePole", "-95,-120,3,4", true, -90, -90, 3, 4, false},
                      BoundsCase{"turnsRoundTheWorld", "10,0,750,710", true, 10, 0, 30, -10, false},
                      BoundsCase{"manyTurnsWide", "10,0,1000,-1000", true, 10, 0, -80, 80, true},
                      BoundsCase{"notANumber", "nan,0,3,4", false, 0, 0, 0, 0, false},
                      BoundsCase{"infinity", "inf,0,3,4", false, 0, 0, 0, 0, false},
                      BoundsCase{"hexNumber", "0x10,0,3,4", false, 0, 0, 0, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct ContainsCase {
    const char *name;
    Bounds bounds;
    double lat, lon;
    bool inside;
};

[[maybe_unused]] void PrintTo(const ContainsCase &c, std::ostream *os) { *os << c.name; }

class BoundsContainsTest : public ::testing::TestWithParam<ContainsCase> {};

// Checks containment alone, with hand-built Bounds values instead of parsed text.
TEST_P(BoundsContainsTest, Contains)
{
    const ContainsCase &c = GetParam();
    EXPECT_EQ(c.bounds.contains(c.lat, c.lon), c.inside);
}

// The crossing cases use the wrapsAntimeridian window, where east -170 lies below west 170. It
// covers 170 to 180 and -180 to -170, so 177.4 and -175 fall inside while 0 does not. With
// allLongitudes set, the zero east and west values have no effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundsContainsTest,
    ::testing::Values(ContainsCase{"inside", {52, 51, 1, -1, false}, 51.5, 0, true},
                      ContainsCase{"north", {52, 51, 1, -1, false}, 52.1, 0, false},
                      ContainsCase{"east", {52, 51, 1, -1, false}, 51.5, 1.1, false},
                      ContainsCase{"crossingIDLwest", {10, -30, -170, 170, false}, -17.7, 177.4, true},
                      ContainsCase{"crossingIDLeast", {10, -30, -170, 170, false}, 0, -175, true},
                      ContainsCase{"crossingIDLfar", {10, -30, -170, 170, false}, 0, 0, false},
                      ContainsCase{"allLongitudes", {10, -30, 0, 0, true}, 0, 123, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Params can hold the same key twice, which lets the "twice" case check that a repeated key is
// rejected.
struct QueryCase {
    const char *name;
    Params params;
    bool ok;
};

[[maybe_unused]] void PrintTo(const QueryCase &c, std::ostream *os) { *os << c.name; }

class FeedParamsTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(FeedParamsTest, Validates)
{
    FeedRequest request;
    std::string error;
    EXPECT_EQ(parseFeedParams(GetParam().params, request, error), GetParam().ok) << error;
}

// routetype is required and must be ICAO or IATA. FAA must be numeric. ts must be a non-negative
// integer that fits, so a fraction, -1 and a 23-digit value all fail. Bounds text goes through the
// bounds parser, and a repeated key fails even when both values are valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeedParamsTest,
    ::testing::Values(QueryCase{"world", {{"routetype", "ICAO"}, {"FAA", "1"}, {"ts", "700"}}, true},
                      QueryCase{"bounds", {{"routetype", "IATA"}, {"bounds", "51.6,51.3,0.3,-0.5"}, {"FAA", "0"}}, true},
                      QueryCase{"noRouteType", {{"FAA", "1"}, {"ts", "0"}}, false},
                      QueryCase{"badRouteType", {{"routetype", "iata2"}}, false},
                      QueryCase{"faaText", {{"routetype", "ICAO"}, {"FAA", "yes"}}, false},
                      QueryCase{"tsFraction", {{"routetype", "ICAO"}, {"ts", "700.9"}}, false},
                      QueryCase{"tsNegative", {{"routetype", "ICAO"}, {"ts", "-1"}}, false},
                      QueryCase{"tsHuge", {{"routetype", "ICAO"}, {"ts", "99999999999999999999999"}}, false},
                      QueryCase{"badBounds", {{"routetype", "ICAO"}, {"bounds", "1,2"}}, false},
                      QueryCase{"twice", {{"routetype", "ICAO"}, {"routetype", "IATA"}}, false}),
    [](const auto &info) { return std::string(info.param.name); });

class PathParamsTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(PathParamsTest, Validates)
{
    PathRequest request;
    std::string error;
    EXPECT_EQ(parsePathParams(GetParam().params, request, error), GetParam().ok) << error;
}

// adshex is required and takes hex digits in either case, at most six of them, with no sign.
// tmestamp is optional but must be numeric when present.
INSTANTIATE_TEST_SUITE_P(Cases, PathParamsTest,
                         ::testing::Values(QueryCase{"hex", {{"adshex", "4CA1B2"}}, true},
                                           QueryCase{"lowerHex", {{"adshex", "4ca1b2"}, {"tmestamp", "1765000000"}}, true},
                                           QueryCase{"missing", {{"tmestamp", "1"}}, false},
                                           QueryCase{"notHex", {{"adshex", "XYZ123"}}, false},
                                           QueryCase{"tooLong", {{"adshex", "1234567"}}, false},
                                           QueryCase{"signed", {{"adshex", "-12"}}, false},
                                           QueryCase{"badTime", {{"adshex", "ABC"}, {"tmestamp", "soon"}}, false}),
                         [](const auto &info) { return std::string(info.param.name); });

struct ClockCase {
    const char *name;
    const char *text;
    bool ok;
    // The mode is compared only for accepted text, so failing rows put Real there as filler.
    ClockSettings::Mode mode;
};

[[maybe_unused]] void PrintTo(const ClockCase &c, std::ostream *os) { *os << c.name; }

class ClockParseTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockParseTest, Parses)
{
    ClockSettings s;
    std::string error;
    ASSERT_EQ(parseClock(GetParam().text, s, error), GetParam().ok) << error;
    if (GetParam().ok) {
        EXPECT_EQ(s.mode, GetParam().mode);
    }
}

// Accepted forms are real, frozen:<seconds> and scaled:<factor> with an optional @<start>. An
// empty frozen time, a zero factor and any other word are rejected.
INSTANTIATE_TEST_SUITE_P(Cases, ClockParseTest,
                         ::testing::Values(ClockCase{"real", "real", true, ClockSettings::Mode::Real},
                                           ClockCase{"frozen", "frozen:1765000000", true, ClockSettings::Mode::Frozen},
                                           ClockCase{"scaled", "scaled:10", true, ClockSettings::Mode::Scaled},
                                           ClockCase{"scaledFrom", "scaled:0.5@1765000000", true,
                                                     ClockSettings::Mode::Scaled},
                                           ClockCase{"frozenNoTime", "frozen:", false, ClockSettings::Mode::Real},
                                           ClockCase{"scaledZero", "scaled:0", false, ClockSettings::Mode::Real},
                                           ClockCase{"other", "fast", false, ClockSettings::Mode::Real}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SimClockTest, FrozenAndOffset)
{
    ClockSettings s;
    s.mode = ClockSettings::Mode::Frozen;
    s.frozenAt = 1000;
    // The offset is added to the clock's time, so frozen at 1000 with offset -30 reads 970.
    SimClock clock(s, -30);
    EXPECT_EQ(clock.now(), 970);
    s.mode = ClockSettings::Mode::Scaled;
    s.scale = 1000;
    s.startAt = 5000;
    // set switches the existing clock to a 1000× scaled clock starting at 5000. The upper bound of
    // 5000 + 60000 tolerates up to about a minute of real time passing between set and now.
    clock.set(s);
    clock.setOffset(0);
    EXPECT_GE(clock.now(), 5000);
    EXPECT_LT(clock.now(), 5000 + 60 * 1000);
}

TEST(CommandLineTest, ReadsEveryOption)
{
    ServerOptions o;
    bool help = false;
    std::string error;
    // Options are given both as "--name value" and as "--name=value".
    ASSERT_TRUE(parseCommandLine({"--port", "8787", "--seed=42", "--aircraft", "15000", "--clock", "frozen:1765000000",
                                  "--clock-offset", "-120", "--airports", "/tmp/a.json", "--fault",
                                  "planeUpdateFAA:delay_ms=250,status=503", "--fault", "all:close=1,count=2", "--quiet",
                                  "--fault", "get_user_alerts:badrows=1", "--push-match-ms=0"},
                                 o, help, error))
        << error;
    EXPECT_FALSE(help);
    EXPECT_EQ(o.port, 8787);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.aircraft, 15000);
    EXPECT_EQ(o.clock.mode, ClockSettings::Mode::Frozen);
    EXPECT_EQ(o.clock.frozenAt, 1765000000);
    EXPECT_EQ(o.clockOffsetSeconds, -120);
    EXPECT_EQ(o.airportsPath, "/tmp/a.json");
    // --quiet clears logToStderr.
    EXPECT_FALSE(o.logToStderr);
    // One Feed entry, kEndpointCount entries expanded from "all", and one AlertList entry. The
    // "all" entries sit at indices 1 to kEndpointCount, in endpoint order.
    ASSERT_EQ(o.faults.size(), 2u + kEndpointCount);
    EXPECT_EQ(o.faults[0].first, Endpoint::Feed);
    EXPECT_EQ(o.faults[0].second.delayMs, 250);
    EXPECT_EQ(o.faults[0].second.status, 503);
    EXPECT_EQ(o.faults[kEndpointCount].first, static_cast<Endpoint>(kEndpointCount - 1)); // the last of "all"
    EXPECT_TRUE(o.faults[kEndpointCount].second.close);
    EXPECT_EQ(o.faults[kEndpointCount].second.count, 2);
    EXPECT_EQ(o.faults.back().first, Endpoint::AlertList);
    EXPECT_TRUE(o.faults.back().second.badRows);
    EXPECT_EQ(o.pushMatchMs, 0);
}

TEST(CommandLineTest, HelpNamesEveryEndpointAndTheRelay)
{
    // The usage text must name each endpoint through endpointName and list the push relay option
    // and paths.
    const std::string usage = usageText();
    for (int i = 0; i < kEndpointCount; ++i)
        EXPECT_NE(usage.find(endpointName(static_cast<Endpoint>(i))), std::string::npos) << i;
    for (const char *text : {"--push-match-ms", "/APNS/get_user_alerts.php", "/__feedsim/push/poll",
                             "/__feedsim/push/inject", "/__feedsim/push/match"})
        EXPECT_NE(usage.find(text), std::string::npos) << text;
}

class CommandLineErrorTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CommandLineErrorTest, Rejects)
{
    ServerOptions o;
    bool help = false;
    std::string error;
    EXPECT_FALSE(parseCommandLine(GetParam(), o, help, error));
    EXPECT_FALSE(error.empty());
}

// Rejected inputs: a port above 65535, an option with no value, an unknown option, a non-numeric
// count, an unknown clock form, an invalid status, unknown endpoint names, an unknown switch, and
// a negative or non-numeric push-match value.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineErrorTest,
                         ::testing::Values(std::vector<std::string>{"--port", "99999"},
                                           std::vector<std::string>{"--port"},
                                           std::vector<std::string>{"--host", "0.0.0.0"},
                                           std::vector<std::string>{"--aircraft", "many"},
                                           std::vector<std::string>{"--clock", "slow"},
                                           std::vector<std::string>{"--fault", "planeUpdateFAA:status=42"},
                                           std::vector<std::string>{"--fault", "radar:close=1"},
                                           std::vector<std::string>{"--fault", "timesync:explode=1"},
                                           std::vector<std::string>{"--fault", "apns:status=500"},
                                           std::vector<std::string>{"--push-match-ms", "-1"},
                                           std::vector<std::string>{"--push-match-ms", "soon"},
                                           std::vector<std::string>{"--verbose"}));

struct AirportEntryCase {
    const char *name;
    const char *entry;
    bool kept;
};

[[maybe_unused]] void PrintTo(const AirportEntryCase &c, std::ostream *os) { *os << c.name; }

class AirportParseTest : public ::testing::TestWithParam<AirportEntryCase> {};

TEST_P(AirportParseTest, KeepsOnlyWellFormedEntries)
{
    // A valid first entry always comes first, so the total is 2 when the entry under test is kept
    // and 1 when it is skipped. skipped counts the dropped entry.
    const std::string json = std::string("{\"airports\": [[\"A\", \"A\", \"X\", \"AAA\", \"AAAA\", 1, 2], ")
                             + GetParam().entry + "]}";
    const AirportLoadResult r = parseAirports(json);
    EXPECT_EQ(r.airports.size(), GetParam().kept ? 2u : 1u);
    EXPECT_EQ(r.skipped, GetParam().kept ? 0 : 1);
}

// Index 3 may be empty when index 4 is set, but not both. Seven fields are required, index 5 must
// lie within latitude range, and coordinates may be numeric strings. A non-string first field or
// an object entry is skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, AirportParseTest,
    ::testing::Values(AirportEntryCase{"good", R"(["B", "B", "Y", "BBB", "BBBB", 10.5, -20.25])", true},
                      AirportEntryCase{"numericTexts", R"(["B", "B", "Y", "BBB", "BBBB", "10.5", "-20.25"])", true},
                      AirportEntryCase{"noIata", R"(["B", "B", "Y", "", "BBBB", 10, 20])", true},
                      AirportEntryCase{"noCodes", R"(["B", "B", "Y", "", "", 10, 20])", false},
                      AirportEntryCase{"short", R"(["B", "B", "Y", "BBB", "BBBB", 10])", false},
                      AirportEntryCase{"latitudeRange", R"(["B", "B", "Y", "BBB", "BBBB", 95, 20])", false},
                      AirportEntryCase{"nameNumber", R"([5, "B", "Y", "BBB", "BBBB", 10, 20])", false},
                      AirportEntryCase{"notArray", R"({"name": "B"})", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AirportParseTest, RejectsWhatIsNotAnAirportList)
{
    // Text that is not JSON, an airports value that is not an array, and an empty list all set
    // error. This differs from a list with bad entries, which only counts them as skipped.
    EXPECT_FALSE(parseAirports("not json").error.empty());
    EXPECT_FALSE(parseAirports("{\"airports\": {}}").error.empty());
    EXPECT_FALSE(parseAirports("{\"airports\": []}").error.empty());
}

} // namespace
