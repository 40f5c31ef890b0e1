/*
 * Tests the geodesy helpers and QUILPlane's dead-reckoning estimate. Bearings come back in radians
 * within (0, 2π], with due north as a full circle rather than zero. newLocationAtDistance is
 * checked against WGS-84 radii, returns the start on zero or non-finite input, stays finite for
 * huge distances, and accepts a target coordinate in place of a bearing. The dead-reckoning cases
 * build a FeedRow whose mtime comes from a fixed local time, an age and a clock offset. They then
 * check whether estimateCoordAt moves the aircraft and how far.
 */
#include "core/clock/kvTimeManager.h"
#include "core/geodesy/LocationGeodesy.h"
#include "core/model/QUILPlane.h"

#include "platform/foundation/Dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using platform::Coordinate;

// 2π written out in full, so the full-circle result for due north can be compared with exact
// equality below.
constexpr double kTwoPi = 6.283185307179586;

// Coordinates are latitude then longitude in degrees; the expected bearing is in radians.
struct BearingCase {
    const char *name;
    Coordinate from;
    Coordinate to;
    double bearing;
};

// 0.785322 equals atan(cos 1°), the spherical initial bearing from (0, 0) to (1, 1), a little
// under π/4 (0.785398).
const BearingCase kBearingCases[] = {
    {"due north is a full circle", {10, 20}, {11, 20}, kTwoPi},
    {"due east", {0, 0}, {0, 1}, kTwoPi / 4},
    {"due south", {0, 0}, {-1, 0}, kTwoPi / 2},
    {"due west", {0, 0}, {0, -1}, kTwoPi * 3 / 4},
    {"north-east on the equator", {0, 0}, {1, 1}, 0.785322},
};

TEST(Geodesy, BearingsLieAboveZeroUpToAFullCircle)
{
    for (const BearingCase &c : kBearingCases) {
        SCOPED_TRACE(c.name);
        const double bearing = LocationGeodesy::bearingInRadiansTowardsLocation(c.from, c.to);
        EXPECT_NEAR(bearing, c.bearing, 1e-6);
        EXPECT_GT(bearing, 0.0);
        EXPECT_LE(bearing, kTwoPi);
    }
    // Exact equality, not EXPECT_NEAR: due north must give precisely the full-circle constant,
    // never 0 or a value one rounding step off.
    EXPECT_EQ(LocationGeodesy::bearingInRadiansTowardsLocation({10, 20}, {11, 20}), kTwoPi);
}

// The distance is in metres. The table keeps the bearing in degrees, and the test converts it to
// radians at the call.
struct DirectCase {
    const char *name;
    Coordinate from;
    double distance;
    double bearingDegrees;
    Coordinate expected;
    double tolerance; // degrees
};

// Expected values from the WGS-84 radii (equatorial a = 6378137 m, meridional at the equator
// a(1 - e^2) = 6335439 m); the short degree constants shift results by well under a metre.
const DirectCase kDirectCases[] = {
    {"east along the equator", {0, 0}, 3086.666664, 90, {0, 3086.666664 / 6378137.0 * 57.29577951}, 1e-5},
    {"north from the equator", {0, 0}, 3086.666664, 0, {3086.666664 / 6335439.0 * 57.29577951, 0}, 1e-5},
    {"south from the equator", {0, 0}, 10000, 180, {-10000 / 6335439.0 * 57.29577951, 0}, 1e-5},
    {"one degree of longitude at 60 N", {60, 10}, 55800.0, 90, {59.9962, 11.0}, 2e-3},
};

TEST(Geodesy, DirectSolutionMovesAlongTheBearing)
{
    for (const DirectCase &c : kDirectCases) {
        SCOPED_TRACE(c.name);
        // newLocationAtDistance takes its bearing in radians, hence the product with
        // kDegreesToRadians.
        const Coordinate to = LocationGeodesy::newLocationAtDistance(
            c.from, c.distance, c.bearingDegrees * LocationGeodesy::kDegreesToRadians);
        EXPECT_NEAR(to.latitude, c.expected.latitude, c.tolerance);
        EXPECT_NEAR(to.longitude, c.expected.longitude, c.tolerance);
    }
}

TEST(Geodesy, ZeroDistanceAndNonFiniteInputsAnswerTheStart)
{
    const Coordinate start{51.47, -0.45};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(LocationGeodesy::newLocationAtDistance(start, 0.0, 1.0), start);
    EXPECT_EQ(LocationGeodesy::newLocationAtDistance(start, nan, 1.0), start);
    EXPECT_EQ(LocationGeodesy::newLocationAtDistance(start, inf, 1.0), start);
    EXPECT_EQ(LocationGeodesy::newLocationAtDistance(start, 1000.0, nan), start);
    EXPECT_EQ(LocationGeodesy::newLocationAtDistance(start, 1000.0, -inf), start);
    // Only a non-finite start latitude is tried here: the start comes back as given, the NaN
    // latitude included, and the longitude is untouched.
    const Coordinate bad{nan, 3.0};
    const Coordinate same = LocationGeodesy::newLocationAtDistance(bad, 1000.0, 1.0);
    EXPECT_TRUE(std::isnan(same.latitude));
    EXPECT_EQ(same.longitude, 3.0);
}

TEST(Geodesy, HugeDistancesEndWithinTheIterationCap)
{
    // 2.0e7 m is about half the Earth's circumference, and 1e12 m and a negative distance go far
    // beyond it. The test checks only that the latitude stays finite for each.
    for (double distance : {2.0e7, 4.0e7, 1.0e12, -3.0e9}) {
        const Coordinate to = LocationGeodesy::newLocationAtDistance({45, 45}, distance, 1.0);
        EXPECT_TRUE(std::isfinite(to.latitude)) << distance;
    }
}

TEST(Geodesy, TowardsALocationUsesTheBearingTowardsIt)
{
    const Coordinate from{0, 0};
    // This overload aims at a target coordinate instead of a bearing. Heading towards (0, 5) from
    // (0, 0) is due east, so latitude stays 0 and longitude grows.
    const Coordinate to = LocationGeodesy::newLocationAtDistance(from, 1000.0, Coordinate{0, 5});
    EXPECT_NEAR(to.latitude, 0.0, 1e-9);
    EXPECT_GT(to.longitude, 0.0);
}

// --- dead reckoning ---------------------------------------------------------------------------

constexpr double kNow = 1700000010.0; // local Unix seconds
// 400 kt for 15 s is 15 × 400 × 0.514444444 ≈ 3086.67 m (knots to m/s). Divided by the equatorial
// radius and turned to degrees, that is about 0.02773° of longitude on the equator.
constexpr double kEastAfter15s = 15 * 400 * 0.514444444 / 6378137.0 * 57.29577951; // degrees
// Degrees east along the equator after 15 s at another speed.
constexpr double eastAfter15sAt(double knots)
{
    // Distance grows linearly with speed, so 130 kt gives kEastAfter15s × 130 / 400.
    return kEastAfter15s * knots / 400;
}

// One dead-reckoning check. Altitude is in feet, speed in knots and heading in degrees, as a
// FeedRow carries them. dataType 1 marks the rows the case names call scheduled.
struct ReckonCase {
    const char *name;
    Coordinate start;
    double altitude;
    double speed;
    double heading;
    int dataType;
    double age;    // seconds before kNow on the server's clock
    double offset; // local minus server
    bool moves;
    Coordinate expected; // when it moves; tolerance 1e-5 degrees (about a metre)
};

// Together the rows give the rule. A row moves only at 1000 ft or more and 130 kt or more, each
// compared as an integer, so 999.9 ft and 129.9 kt stay put. With dataType 1 it also needs 10000
// ft. It then travels for age + 5 s, held within ±900 s: age 10 gives 15 s, age -25 gives -20 s. A
// move that would cross longitude 180 leaves the start unchanged.
const ReckonCase kReckonCases[] = {
    {"900 ft stays", {0, 0}, 900, 400, 90, 0, 10, 0, false, {}},
    {"120 kt stays", {0, 0}, 30000, 120, 90, 0, 10, 0, false, {}},
    {"129.9 kt stays (int value)", {0, 0}, 30000, 129.9, 90, 0, 10, 0, false, {}},
    {"scheduled data at 9000 ft stays", {0, 0}, 9000, 400, 90, 1, 10, 0, false, {}},
    {"scheduled data at 12000 ft moves", {0, 0}, 12000, 400, 90, 1, 10, 0, true, {0, kEastAfter15s}},
    // Each limit is the lowest value that still moves.
    {"999 ft stays", {0, 0}, 999, 400, 90, 0, 10, 0, false, {}},
    {"999.9 ft stays (int value)", {0, 0}, 999.9, 400, 90, 0, 10, 0, false, {}},
    {"1000 ft moves", {0, 0}, 1000, 400, 90, 0, 10, 0, true, {0, kEastAfter15s}},
    {"1001 ft moves", {0, 0}, 1001, 400, 90, 0, 10, 0, true, {0, kEastAfter15s}},
    {"129 kt stays", {0, 0}, 30000, 129, 90, 0, 10, 0, false, {}},
    {"130 kt moves", {0, 0}, 30000, 130, 90, 0, 10, 0, true, {0, eastAfter15sAt(130)}},
    {"131 kt moves", {0, 0}, 30000, 131, 90, 0, 10, 0, true, {0, eastAfter15sAt(131)}},
    {"scheduled data at 9999 ft stays", {0, 0}, 9999, 400, 90, 1, 10, 0, false, {}},
    {"scheduled data at 10000 ft moves", {0, 0}, 10000, 400, 90, 1, 10, 0, true, {0, kEastAfter15s}},
    {"scheduled data at 10001 ft moves", {0, 0}, 10001, 400, 90, 1, 10, 0, true, {0, kEastAfter15s}},
    {"ordinary data at 9999 ft moves", {0, 0}, 9999, 400, 90, 0, 10, 0, true, {0, kEastAfter15s}},
    {"east 400 kt, 10 s old", {0, 0}, 35000, 400, 90, 0, 10, 0, true, {0, kEastAfter15s}},
    {"server clock 30 s behind", {0, 0}, 35000, 400, 90, 0, 10, 30, true, {0, kEastAfter15s}},
    {"position ahead of the clock moves back", {0, 0}, 35000, 400, 90, 0, -25, 0, true, {0, -20 * 400 * 0.514444444 / 6378137.0 * 57.29577951}},
    {"crossing longitude 180 stays", {0, 179.99}, 35000, 500, 90, 0, 60, 0, false, {}},
    // Rows as a working feed carries them keep moving: scheduled rows arrive 3 to 5 minutes old
    // and wait up to 120 s for the next whole-world reply.
    {"scheduled row 180 s old moves 185 s", {0, 0}, 12000, 400, 90, 1, 180, 0, true, {0, kEastAfter15s * 185 / 15}},
    {"scheduled row 296 s old moves 301 s", {0, 0}, 12000, 400, 90, 1, 296, 0, true, {0, kEastAfter15s * 301 / 15}},
    {"scheduled row 300 s old moves 305 s", {0, 0}, 35000, 400, 90, 1, 300, 0, true, {0, kEastAfter15s * 305 / 15}},
    {"scheduled row 420 s old moves 425 s", {0, 0}, 35000, 400, 90, 1, 420, 0, true, {0, kEastAfter15s * 425 / 15}},
    {"ordinary row 10 min old moves 605 s", {0, 0}, 35000, 400, 90, 0, 600, 0, true, {0, kEastAfter15s * 605 / 15}},
    // A row that stopped updating is carried forward for at most 15 minutes, then stays at that
    // estimate.
    {"895 s old moves the full 900 s", {0, 0}, 35000, 400, 90, 0, 895, 0, true, {0, kEastAfter15s * 60}},
    {"896 s old stops at 900 s", {0, 0}, 35000, 400, 90, 0, 896, 0, true, {0, kEastAfter15s * 60}},
    {"90 min old stops at 900 s", {0, 0}, 35000, 400, 90, 0, 5400, 0, true, {0, kEastAfter15s * 60}},
    {"90 min old scheduled row stops at 900 s", {0, 0}, 35000, 400, 90, 1, 5400, 0, true, {0, kEastAfter15s * 60}},
    {"90 min old with the server clock behind", {0, 0}, 35000, 400, 90, 0, 5400, 30, true, {0, kEastAfter15s * 60}},
    {"90 min ahead of the clock stops at 900 s back", {0, 0}, 35000, 400, 90, 0, -5400, 0, true, {0, -kEastAfter15s * 60}},
};

TEST(DeadReckoning, EstimatesFollowSpeedHeadingAndAge)
{
    // The manual executor stands in for the main queue, so the creation tasks that
    // QUILPlane::create queues wait until the test runs or clears them.
    auto main = std::make_shared<platform::ManualExecutor>();
    platform::ScopedExecutor scope(main, {platform::DispatchQueue::Kind::Main});
    for (const ReckonCase &c : kReckonCases) {
        SCOPED_TRACE(c.name);
        FeedRow row;
        row.adsHex = QStringLiteral("AAAAAA");
        row.lat = c.start.latitude;
        row.lon = c.start.longitude;
        row.altitude = c.altitude;
        row.speed = c.speed;
        row.heading = c.heading;
        row.dataType = c.dataType;
        // Local now minus offset is the server's now; the position is `age` seconds older.
        row.mtime = kNow - c.offset - c.age;
        const auto plane = QUILPlane::create(row);
        // estimateCoordAt takes the local time and the local-minus-server offset as arguments, so
        // no shared clock enters these cases.
        const Coordinate estimate = plane->estimateCoordAt(kNow, c.offset);
        if (c.moves) {
            EXPECT_NEAR(estimate.latitude, c.expected.latitude, 1e-5);
            EXPECT_NEAR(estimate.longitude, c.expected.longitude, 1e-5);
            // A moving case must also differ from the start, which separates a real move from an
            // estimate that merely returned the row position.
            EXPECT_NE(estimate, c.start);
        } else {
            EXPECT_EQ(estimate, c.start);
        }
    }
    // Drops the creation tasks queued in the loop without running them.
    main->clear();
}

// The limit of an estimate lies above the oldest row a working feed carries (a scheduled row 300 s
// old when it arrives, plus the 120 s whole-world poll before its successor), with room for failed
// polls: at least 10 minutes.
TEST(DeadReckoning, TheEstimateLimitLiesAboveEveryRowAWorkingFeedCarries)
{
    EXPECT_GE(QUILPlane::kMaxEstimateSeconds, 600.0);
    EXPECT_GT(QUILPlane::kMaxEstimateSeconds, 300.0 + 5.0 + 120.0);
    // ...and holds a row that stopped updating: 15 minutes at 500 kt is about 125 nm.
    EXPECT_LE(QUILPlane::kMaxEstimateSeconds * 500.0 / 3600.0, 130.0);
}

TEST(DeadReckoning, TheEstimateStartsFromTheFeedRowNotTheDrawnPosition)
{
    auto main = std::make_shared<platform::ManualExecutor>();
    platform::ScopedExecutor scope(main, {platform::DispatchQueue::Kind::Main});
    FeedRow row;
    row.lat = 10;
    row.lon = 10;
    row.altitude = 500; // not moved
    const auto plane = QUILPlane::create(row);
    // Runs the creation task first, so updateLocation then acts on a finished aircraft and the
    // drawn position differs from the row.
    main->runAll();
    plane->updateLocation({11, 11});
    // The estimate starts from the row's (10, 10), not the drawn (11, 11). At 500 ft it does not
    // move, so it equals the row position exactly.
    EXPECT_EQ(plane->estimateCoordAt(kNow, 0), (Coordinate{10, 10}));
    EXPECT_EQ(plane->actualCoord(), (Coordinate{11, 11}));
}

TEST(DeadReckoning, WithNoServerOffsetTheLocalClockIsUsedUnchanged)
{
    auto main = std::make_shared<platform::ManualExecutor>();
    platform::ScopedExecutor scope(main, {platform::DispatchQueue::Kind::Main});
    // The clock hook makes local time kNow + 0.7. The assert confirms that getTime starts at 0.0
    // before any offset is set.
    kvTimeManager::setClock([] { return kNow + 0.7; });
    ASSERT_EQ(kvTimeManager::sharedInstance().getTime(), 0.0);
    FeedRow row;
    row.altitude = 35000;
    row.speed = 400;
    row.heading = 90;
    row.mtime = kNow - 10;
    const auto plane = QUILPlane::create(row);
    // The row is 10.7 s old by this clock, yet the result matches 15 s of travel to 1e-9 degrees,
    // so the extra 0.7 s plays no part.
    EXPECT_NEAR(plane->estimateCoord().longitude, kEastAfter15s, 1e-9);

    kvTimeManager::sharedInstance().setGlobalOffset(-20); // server 20 s ahead: 30 s old
    // Now 30 s old plus the 5 s seen in the table gives 35 s of travel, that is kEastAfter15s × 35
    // / 15.
    EXPECT_NEAR(plane->estimateCoord().longitude, kEastAfter15s * 35 / 15, 1e-5);
    // Puts back the default offset and clock so later tests do not inherit them.
    kvTimeManager::sharedInstance().setGlobalOffset(std::nullopt);
    kvTimeManager::setClock({});
    main->clear();
}

} // namespace
