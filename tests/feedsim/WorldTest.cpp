/*
 * Builds seeded worlds on the fixture airports and checks the simulation itself, without the HTTP
 * layer. The checks cover fleet size and unique sorted hex codes, identical results for the same
 * seed and time however the clock was stepped, fleets shared only by worlds made alike, and motion
 * that matches the reported speed and heading. Flight profiles, airframe codes and registrations,
 * callsigns and routes, and the rare seasonal airframe are checked as well. advanceTo returns an
 * immutable snapshot whose rows point to their legs and airframes. renderFeed turns a whole
 * snapshot into text, so two worlds can be compared byte for byte.
 */
#include "tests/feedsim/FeedSimTestSupport.h"
#include "tools/feedsim/src/Catalog.h"
#include "tools/feedsim/src/Geo.h"
#include "tools/feedsim/src/Render.h"
#include "tools/feedsim/src/World.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace feedsim;
using feedsim::test::kFrozenAt;

namespace {

class WorldTest : public ::testing::Test {
protected:
    // Moves the world's clock to t and returns the snapshot for that second.
    static std::shared_ptr<const Snapshot> at(World &world, std::int64_t t) { return world.advanceTo(t); }

    // Seed 7 and 3000 airframes unless a case asks otherwise; every world here flies between the
    // fixture airports.
    World makeWorld(std::uint64_t seed = 7, int aircraft = 3000)
    {
        WorldOptions o;
        o.seed = seed;
        o.aircraft = aircraft;
        return World(o, feedsim::test::fixtureAirports());
    }
};

// Renders the whole world with scheduled rows included (faa on) and no bounds, so the text covers
// every airborne aircraft.
std::string worldText(const Snapshot &s)
{
    FeedQuery q;
    q.faa = true;
    return renderFeed(s, q);
}

} // namespace

TEST_F(WorldTest, SeveralThousandAirborneWithUniqueStableCodes)
{
    World world = makeWorld();
    const auto snap = at(world, kFrozenAt);
    // Of 3000 airframes, between 2500 and 3500 are airborne at the frozen time.
    EXPECT_GT(snap->rows.size(), 2500u);
    EXPECT_LT(snap->rows.size(), 3500u);
    std::set<std::uint32_t> hexes;
    for (const Row &row : snap->rows)
        EXPECT_TRUE(hexes.insert(row.leg->airframe->hex).second);
    // Rows come sorted by numeric hex code.
    EXPECT_TRUE(std::is_sorted(snap->rows.begin(), snap->rows.end(), [](const Row &a, const Row &b) {
        return a.leg->airframe->hex < b.leg->airframe->hex;
    }));
}

TEST_F(WorldTest, SameSeedAndTimeGiveTheSameWorldWhateverTheSteps)
{
    World stepped = makeWorld();
    // Advances in 30 s steps over 15 minutes; the world reached that way must render the same text
    // as a fresh world jumped straight to the end, so no state depends on the size of the steps.
    for (std::int64_t t = kFrozenAt; t < kFrozenAt + 900; t += 30)
        at(stepped, t);
    const std::string viaSteps = worldText(*at(stepped, kFrozenAt + 900));
    World direct = makeWorld();
    EXPECT_EQ(viaSteps, worldText(*at(direct, kFrozenAt + 900)));
    World otherSeed = makeWorld(8);
    // A different seed must give a different world, so the equality above is not trivially true.
    EXPECT_NE(viaSteps, worldText(*at(otherSeed, kFrozenAt + 900)));
}

// Worlds made alike share their fleet; a world on other airports, another seed or size builds
// its own, and only flies between its own airports.
TEST_F(WorldTest, OnlyWorldsMadeAlikeShareAFleet)
{
    World first = makeWorld();
    World alike = makeWorld();
    // Equal pointers: worlds made from the same seed, size and airports reuse one fleet object
    // instead of building their own.
    EXPECT_EQ(first.fleet(), alike.fleet());
    // Each world below differs from the one made just before it in one thing only.
    World otherSeed = makeWorld(8);
    EXPECT_NE(otherSeed.fleet(), first.fleet());
    EXPECT_EQ(otherSeed.fleet()->seed(), 8u);
    World smaller = makeWorld(8, 1000);
    EXPECT_NE(smaller.fleet(), otherSeed.fleet());
    EXPECT_LT(smaller.fleet()->airframes().size(), otherSeed.fleet()->airframes().size());

    WorldOptions o;
    o.seed = 8;
    o.aircraft = 1000;
    auto fewer = feedsim::test::fixtureAirports();
    // Keeps the first half of the fixture airports; the fleet built for them must list exactly
    // that half.
    fewer.resize(fewer.size() / 2);
    World onFewer(o, fewer);
    EXPECT_NE(onFewer.fleet(), smaller.fleet());
    EXPECT_EQ(onFewer.fleet()->airports(), fewer);
    const auto snap = at(onFewer, kFrozenAt);
    ASSERT_FALSE(snap->rows.empty());
    for (const Row &row : snap->rows) {
        // Origin and destination are indexes into the fleet's airports, so each must be below the
        // shortened list's size.
        ASSERT_LT(size_t(row.leg->origin), fewer.size());
        ASSERT_LT(size_t(row.leg->dest), fewer.size());
    }
}

TEST_F(WorldTest, MotionMatchesReportedSpeedAndHeading)
{
    World world = makeWorld();
    const auto a = at(world, kFrozenAt);
    const auto b = at(world, kFrozenAt + 20);
    int checked = 0;
    for (const Row &r0 : a->rows) {
        const Row *r1 = b->findRow(r0.leg->airframe->hex);
        // Skips aircraft gone by the second snapshot, those whose leg window changed between the
        // two, and those slower than 130 kt.
        if (!r1 || r1->leg->window != r0.leg->window || r0.state.speed < 130)
            continue;
        const double dt = double(r1->mtime - r0.mtime);
        const double moved = geo::distanceNm(r0.state.lat, r0.state.lon, r1->state.lat, r1->state.lon);
        // Distance is the mean of the two speeds over the 20 s gap. At 450 kt that is 450 * 20 /
        // 3600 = 2.5 nm, with a tolerance of 1% plus 0.01 nm, 0.035 nm.
        const double expected = (r0.state.speed + r1->state.speed) / 2.0 * dt / 3600.0;
        ASSERT_NEAR(moved, expected, expected * 0.01 + 0.01) << r0.leg->airframe->hexText;
        const double course = geo::initialBearing(r0.state.lat, r0.state.lon, r1->state.lat, r1->state.lon);
        double diff = std::fabs(course - r0.state.heading);
        // Folds the heading difference around north. A course of 359.5 against a heading of 0.3
        // gives 359.2, and min(359.2, 0.8) = 0.8.
        diff = std::min(diff, 360.0 - diff);
        ASSERT_LT(diff, 1.0) << r0.leg->airframe->hexText;
        ++checked;
    }
    // Guards against the skips above leaving too few aircraft to prove anything.
    EXPECT_GT(checked, 2000);
}

TEST_F(WorldTest, AircraftDepartAndLandOverTime)
{
    World world = makeWorld();
    const auto a = at(world, kFrozenAt);
    // An hour apart, over 100 aircraft must leave the sky and over 100 must join it, while the
    // airborne count stays within 10%.
    const auto b = at(world, kFrozenAt + 3600);
    std::set<std::uint32_t> before, after;
    for (const Row &r : a->rows)
        before.insert(r.leg->airframe->hex);
    for (const Row &r : b->rows)
        after.insert(r.leg->airframe->hex);
    int landed = 0, departed = 0;
    for (std::uint32_t h : before)
        landed += after.count(h) == 0;
    for (std::uint32_t h : after)
        departed += before.count(h) == 0;
    EXPECT_GT(landed, 100);
    EXPECT_GT(departed, 100);
    // Counts stay about level as flights come and go.
    EXPECT_NEAR(double(after.size()), double(before.size()), before.size() * 0.1);
}

TEST_F(WorldTest, FlightsClimbCruiseAndDescend)
{
    World world = makeWorld();
    const auto snap = at(world, kFrozenAt);
    int low = 0, cruising = 0;
    for (const Row &r : snap->rows) {
        const Leg &leg = *r.leg;
        const FlightProfile &p = leg.profile;
        // The reported altitude never rises above the profile's cruise altitude.
        EXPECT_LE(r.state.altitude, p.cruiseAltFt + 0.5);
        const AircraftState start = leg.stateAt(leg.departure);
        const AircraftState end = leg.stateAt(leg.arrival());
        // Each leg starts and ends on the ground, at altitude 0, within 0.01 nm of its origin and
        // destination airports.
        ASSERT_NEAR(start.altitude, 0.0, 1e-3);
        ASSERT_NEAR(end.altitude, 0.0, 1e-3);
        const Airport &from = snap->fleet->airports()[size_t(leg.origin)];
        const Airport &to = snap->fleet->airports()[size_t(leg.dest)];
        ASSERT_LT(geo::distanceNm(start.lat, start.lon, from.lat, from.lon), 0.01);
        ASSERT_LT(geo::distanceNm(end.lat, end.lon, to.lat, to.lon), 0.01);
        low += r.state.altitude < 10000;
        cruising += r.state.altitude == p.cruiseAltFt;
    }
    EXPECT_GT(low, 50);
    // More than half the aircraft sit exactly at cruise altitude, and more than 50 are below 10000
    // ft climbing or descending.
    EXPECT_GT(cruising, int(snap->rows.size()) / 2);
}

struct ProfileCase {
    const char *name;
    double distanceNm;
    double cruiseAlt;
    // Upper bound for the profile's cruise altitude: the 40 nm hop is too short to reach 36000 ft
    // and must level off at 20000 or lower.
    double expectAltBelow; // the short hop levels off lower
};

[[maybe_unused]] void PrintTo(const ProfileCase &c, std::ostream *os) { *os << c.name; }

class ProfileTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileTest, DistanceIsTheIntegralOfSpeed)
{
    const ProfileCase &c = GetParam();
    // Cruise speed is 450 kt and the speed at either end is 150 kt, as the next case names them.
    const FlightProfile p = FlightProfile::make(c.distanceNm, c.cruiseAlt, 450, 150, 2000, 2000);
    EXPECT_LE(p.cruiseAltFt, c.expectAltBelow);
    double d = 0, alt = 0, speed = 0, prev = 0;
    const int steps = 2000;
    // Trapezoid sum of speed over 2000 equal steps; prevSpeed starts at 150 because that is the
    // speed at time 0.
    double integral = 0, prevSpeed = 150;
    for (int i = 1; i <= steps; ++i) {
        const double t = p.duration() * i / steps;
        p.at(t, d, alt, speed);
        integral += (prevSpeed + speed) / 2.0 * (p.duration() / steps) / 3600.0;
        prevSpeed = speed;
        // The distance flown never decreases between samples.
        EXPECT_GE(d, prev - 1e-9);
        prev = d;
    }
    EXPECT_NEAR(d, c.distanceNm, 1e-6);
    // Integrated speed must match the route length within 0.1%, 5 nm on the 5000 nm route; the
    // distance reported at the end must match it within 1e-6.
    EXPECT_NEAR(integral, c.distanceNm, c.distanceNm * 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Routes, ProfileTest,
                         ::testing::Values(ProfileCase{"longHaul", 5000, 38000, 38000},
                                           ProfileCase{"shortHaul", 300, 36000, 36000},
                                           ProfileCase{"hop", 40, 36000, 20000}),
                         [](const auto &info) { return std::string(info.param.name); });

// The speed has a shape of its own: on two auto-scaled axes its line must not lie on the
// altitude's. Climb speed is reached while the aircraft is still low; in cruise the speed swings
// while the altitude stays level; over the last minutes of the descent the speed falls to the
// touch-down speed.
TEST_P(ProfileTest, SpeedDoesNotFollowTheAltitude)
{
    const ProfileCase &c = GetParam();
    const double v0 = 150, vc = 450;
    const FlightProfile p = FlightProfile::make(c.distanceNm, c.cruiseAlt, vc, v0, 2000, 2000);
    const auto sample = [&](double tau) {
        double d = 0, alt = 0, speed = 0;
        p.at(tau, d, alt, speed);
        // Both values are shares from bottom to top. At cruise altitude 38000 ft, 7600 ft gives
        // 0.2; a speed of 390 kt gives (390 - 150) / 300 = 0.8.
        return std::pair{alt / p.cruiseAltFt, (speed - v0) / (vc - v0)}; // shares of the way up
    };
    // Climb: a fifth of the way up, the speed is most of the way to cruise speed.
    const auto [climbAlt, climbSpeed] = sample(p.climbS * 0.2);
    // At a fifth of the climb time the altitude share is exactly 0.2, so the climb is linear in
    // time, while the speed share is already above 0.6.
    EXPECT_NEAR(climbAlt, 0.2, 1e-9);
    EXPECT_GT(climbSpeed, 0.6);
    EXPECT_GT(climbSpeed - climbAlt, 0.3);
    // Descent: half way down the speed is still near cruise speed; it falls over the approach,
    // lowest at touch-down.
    const auto [descentAlt, descentSpeed] = sample(p.duration() - p.descentS * 0.5);
    EXPECT_NEAR(descentAlt, 0.5, 1e-9);
    EXPECT_GT(descentSpeed, 0.75);
    EXPECT_GT(descentSpeed - descentAlt, 0.25);
    // Five percent of the descent time before landing, the speed share is below 0.2; at touch-down
    // it is exactly 0.
    const auto [lastAlt, lastSpeed] = sample(p.duration() - p.descentS * 0.05);
    EXPECT_LT(lastSpeed, 0.2) << lastAlt;
    EXPECT_NEAR(sample(p.duration()).second, 0.0, 1e-9);
    // Cruise (when there is a long one): level, with the speed swinging about the cruise speed.
    if (p.cruiseS >= 3600) {
        double lo = 1e9, hi = -1e9;
        for (int i = 0; i <= 100; ++i) {
            double d = 0, alt = 0, speed = 0;
            p.at(p.climbS + p.cruiseS * i / 100, d, alt, speed);
            EXPECT_EQ(alt, p.cruiseAltFt);
            lo = std::min(lo, speed);
            hi = std::max(hi, speed);
        }
        EXPECT_GT(hi - lo, vc * 0.02);
        EXPECT_LT(hi - lo, vc * 0.1);
    }
}

TEST_F(WorldTest, TypesCoverTheMarkerTables)
{
    World world = makeWorld();
    std::set<std::string> flown;
    for (const Airframe &af : world.fleet()->airframes())
        flown.insert(af.type);
    // Each guaranteed designator must be a known type and be flown by at least one airframe in the
    // default 3000-aircraft fleet.
    for (std::string_view d : guaranteedDesignators()) {
        EXPECT_NE(findAircraftType(d), nullptr) << d;
        EXPECT_TRUE(flown.count(std::string(d))) << d;
    }
}

// A registration prefix and the inclusive range of hex codes its airframes must fall in.
struct RegistrationCase {
    const char *prefix;
    std::uint32_t hexFirst;
    std::uint32_t hexLast;
};


TEST_F(WorldTest, RegistrationsMatchTheirCountryAddressBlock)
{
    static const RegistrationCase kCases[] = {
        {"G-", 0x400000, 0x43FFFF}, {"D-", 0x3C0000, 0x3FFFFF}, {"F-", 0x380000, 0x3BFFFF},
        {"C-", 0xC00000, 0xC3FFFF}, {"VH-", 0x7C0000, 0x7FFFFF}, {"JA", 0x840000, 0x87FFFF},
        {"EI-", 0x4CA000, 0x4CAFFF}, {"A6-", 0x896000, 0x896FFF},
    };
    World world = makeWorld();
    std::map<std::string, int> seen;
    for (const Airframe &af : world.fleet()->airframes()) {
        // US registrations are N followed by a digit and must lie in A00000-AFFFFF.
        if (af.reg.rfind("N", 0) == 0 && af.reg.size() > 1 && std::isdigit(static_cast<unsigned char>(af.reg[1]))) {
            EXPECT_GE(af.hex, 0xA00000u) << af.reg;
            EXPECT_LE(af.hex, 0xAFFFFFu) << af.reg;
            ++seen["N"];
        }
        for (const RegistrationCase &c : kCases) {
            if (af.reg.rfind(c.prefix, 0) == 0) {
                EXPECT_GE(af.hex, c.hexFirst) << af.reg;
                EXPECT_LE(af.hex, c.hexLast) << af.reg;
                ++seen[c.prefix];
            }
        }
        EXPECT_EQ(af.hexText.size(), 6u);
    }
    // Only these prefixes must appear in the default fleet; EI- and A6- are checked for range when
    // present but may be absent.
    for (const char *p : {"N", "G-", "D-", "F-", "C-", "VH-", "JA"})
        EXPECT_GT(seen[p], 0) << p;
}

TEST_F(WorldTest, CallsignsFlightNumbersAndRoutesFollowTheOperator)
{
    World world = makeWorld();
    const auto snap = at(world, kFrozenAt);
    int airline = 0, privateFlights = 0, scheduled = 0;
    for (const Row &r : snap->rows) {
        const Leg &leg = *r.leg;
        const Airframe &af = *leg.airframe;
        if (af.kind == OperatorKind::Airline) {
            ++airline;
            // Airline callsigns start with the operator's three-letter prefix, and flight numbers
            // start with its flight prefix plus at least one more character.
            EXPECT_EQ(leg.callsign.rfind(af.callsignPrefix, 0), 0u) << leg.callsign;
            EXPECT_EQ(af.callsignPrefix.size(), 3u);
            EXPECT_EQ(leg.flightNo.rfind(af.flightPrefix, 0), 0u) << leg.flightNo;
            EXPECT_GT(leg.flightNo.size(), 2u);
            const Airport &from = snap->fleet->airports()[size_t(leg.origin)];
            const Airport &to = snap->fleet->airports()[size_t(leg.dest)];
            EXPECT_EQ(leg.routeIcao, from.icao + "-" + to.icao);
            // Routes are origin-destination, using ICAO codes in one form and code(true) in the
            // other.
            EXPECT_EQ(leg.routeIata, from.code(true) + "-" + to.code(true));
        } else if (af.kind == OperatorKind::Private) {
            ++privateFlights;
            std::string bare = af.reg;
            bare.erase(std::remove(bare.begin(), bare.end(), '-'), bare.end());
            // Private flights use the registration without hyphens as callsign: "G-ABCD" becomes
            // "GABCD", with no flight number.
            EXPECT_EQ(leg.callsign, bare);
            EXPECT_TRUE(leg.flightNo.empty());
        }
        scheduled += leg.dataType == 1;
        EXPECT_EQ(leg.squawk.size(), 4u);
        // Squawks are four octal digits.
        EXPECT_EQ(leg.squawk.find_first_not_of("01234567"), std::string::npos) << leg.squawk;
    }
    EXPECT_GT(airline, 2000);
    EXPECT_GT(privateFlights, 20);
    EXPECT_GT(scheduled, 20);
}

TEST_F(WorldTest, RouteCodesFallBackToIcaoWithoutIata)
{
    const auto airports = feedsim::test::fixtureAirports();
    const auto it = std::find_if(airports.begin(), airports.end(), [](const Airport &a) { return a.icao == "EGTF"; });
    ASSERT_NE(it, airports.end());
    // EGTF has no IATA code in the fixture data, so code(true) falls back to its ICAO code.
    EXPECT_EQ(it->code(true), "EGTF");
    EXPECT_EQ(it->code(false), "EGTF");
}

TEST_F(WorldTest, SeasonalAircraftIsRare)
{
    // A 5000-airframe fleet holds one or two airframes of data type 99, each registered
    // "z.NO-REG"; the 1000-airframe fleet with the same seed holds none.
    World world = makeWorld(7, 5000);
    int seasonal = 0;
    for (const Airframe &af : world.fleet()->airframes()) {
        if (af.dataType == 99) {
            ++seasonal;
            EXPECT_EQ(af.reg, "z.NO-REG");
        }
    }
    EXPECT_GE(seasonal, 1);
    EXPECT_LE(seasonal, 2);
    World small = makeWorld(7, 1000);
    for (const Airframe &af : small.fleet()->airframes())
        EXPECT_NE(af.dataType, 99);
}
