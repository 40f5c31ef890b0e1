/*
 * Builds a deterministic simulated air-traffic world from a seed and an airport list. Fleet
 * precomputes weighted airport tables and a list of airframes sorted by address, each flying an
 * endless rotation of fixed-length windows between its base and a destination. makeLeg rebuilds
 * any window's leg purely from the seed, the airframe and the window number, so the same leg comes
 * out whenever it is asked for. FlightProfile splits a route into climb, cruise and descent, and
 * Leg::stateAt maps a time to a position on the great circle. World::advanceTo keeps each
 * airframe's current leg and emits a Snapshot of airborne rows, from which Snapshot::path samples
 * a track.
 */
#include "tools/feedsim/src/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <tuple>
#include <unordered_set>

namespace feedsim {

namespace {

// Salts keep the random streams for airframe choice, legs, destination pairs, registrations and
// addresses apart, so drawing more values from one never shifts another.
constexpr std::uint64_t kSaltAirframe = 0xA1;
constexpr std::uint64_t kSaltLeg = 0xB2;
constexpr std::uint64_t kSaltPair = 0xC3;
constexpr std::uint64_t kSaltReg = 0xD4;
constexpr std::uint64_t kSaltHex = 0xE5;

// Share of a leg window spent in the air on the reference route; the rest is turn-round time.
constexpr double kAirborneShare = 0.78;
// A candidate destination is kept only if its nominal flight time lies within this share range of
// the airframe's window.
constexpr double kMinPairShare = 0.55;
constexpr double kMaxPairShare = 0.92;
// Route distances are floored to this, and closer airports are never chosen as destinations.
constexpr double kMinRouteNm = 5.0;
// Used to scale the requested aircraft count up to the number of airframes built.
constexpr double kAirborneFraction = 0.747;

// Scrambles a 64-bit value; Rng's constructor chains it to fold the seed and three stream keys
// into one starting state.
std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Rounds toward minus infinity, unlike C++ division: for a = -3, b = 2, q starts at -1, the
// remainder is nonzero and the signs differ, so q becomes -2.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// True when the ICAO code starts with any entry of the prefix list.
bool hasPrefix(const std::string &icao, std::string_view prefixes)
{
    for (std::string_view p : splitList(prefixes)) {
        if (icao.size() >= p.size() && std::string_view(icao).substr(0, p.size()) == p)
            return true;
    }
    return false;
}

// Airline traffic goes mostly to the big hubs, then to airports with both codes (scheduled
// service); light aircraft prefer the small fields.
double hubWeight(const Airport &a)
{
    // A major hub weighs 100, an airport with both codes 1, any other 0.05, so airline picks land
    // on hubs far more often.
    const bool both = !a.iata.empty() && a.icao.size() == 4;
    return a.majorHub ? 100.0 : both ? 1.0 : 0.05;
}

double lightWeight(const Airport &a)
{
    const bool both = !a.iata.empty() && a.icao.size() == 4;
    return a.majorHub ? 0.2 : both ? 1.0 : 3.0;
}

// Picks one of the country's '|'-separated formats, then replaces '@' with a letter, '#' with a
// digit 0–9 and '%' with a digit 1–9, copying other characters; the format "N%##" could give
// "N512".
std::string makeRegistration(const Country &country, Rng &rng)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // 24 letters, matching the range(0, 23) draw below.
    static constexpr char kUsLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ"; // no I or O in N-numbers
    const auto formats = splitList(country.regFormats, '|');
    const std::string_view format = formats[static_cast<size_t>(rng.range(0, int(formats.size()) - 1))];
    const bool us = country.code == "US";
    std::string out;
    for (char c : format) {
        switch (c) {
        case '@':
            out += us ? kUsLetters[rng.range(0, 23)] : kLetters[rng.range(0, 25)];
            break;
        case '#':
            out += char('0' + rng.range(0, 9));
            break;
        case '%':
            out += char('1' + rng.range(0, 8));
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string hexText(std::uint32_t hex)
{
    char buf[8];
    // Masking to 24 bits keeps the text at six hex digits, which fits the eight-byte buffer with
    // its terminator.
    std::snprintf(buf, sizeof buf, "%06X", hex & 0xFFFFFFu);
    return buf;
}

std::string makeSquawk(const Airframe &af, Rng &rng)
{
    const bool light = af.category == Category::Piston || af.category == Category::Glider
                       || af.category == Category::Helicopter;
    // Draws happen in a fixed order on the caller's rng, so reordering them changes every later
    // value drawn from it.
    if (rng.chance(1.0 / 20000.0))
        return "7700";
    if (light && rng.chance(0.6) && !af.vfrSquawk.empty())
        return af.vfrSquawk;
    // Each digit is 0–7; the loop redraws until the code is none of the listed ones, so 7700 only
    // comes from the rare draw above.
    for (;;) {
        std::string s;
        for (int i = 0; i < 4; ++i)
            s += char('0' + rng.range(0, 7));
        if (s != "7500" && s != "7600" && s != "7700" && s != "7000" && s != "1200" && s != "2000"
            && s != "0000")
            return s;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
Rng::Rng(std::uint64_t seed, std::uint64_t a, std::uint64_t b, std::uint64_t c)
    : m_state(mix(mix(mix(mix(seed) ^ a) ^ b) ^ c))
{
}

// Each call advances the state by a fixed step and scrambles it with the same mixing as mix(), so
// a stream is fully set by its constructor arguments.
std::uint64_t Rng::next()
{
    m_state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The top 53 bits divided by 2^53 give a value in [0, 1).
double Rng::uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

double Rng::uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }

// Inclusive on both ends; an empty or reversed range returns lo.
int Rng::range(int lo, int hi)
{
    if (hi <= lo)
        return lo;
    return lo + int(next() % std::uint64_t(hi - lo + 1));
}

// ---------------------------------------------------------------------------------------------
namespace {

// The climb reaches its climb speed (this share of the way from lift-off to cruise speed) after
// this share of the climb, at most this long after lift-off.
constexpr double kClimbSpeedShare = 0.7;
// Example with climbS 1200, liftoff 150 kt and cruise 450 kt: kneeS is min(144, 100) = 100 s and
// the knee speed is 150 + 300 × 0.7 = 360 kt.
constexpr double kClimbKneeShare = 0.12;
constexpr double kClimbKneeMaxS = 100;
// The descent loses speed slowly (to this share of the way from touch-down to cruise speed) while
// it comes down, then slows to the touch-down speed over its last part (the approach).
constexpr double kApproachSpeedShare = 0.75;
constexpr double kApproachShare = 0.3;
constexpr double kApproachMaxS = 480;
// Winds aloft: a swing of this share of the cruise speed, about one every this many seconds, in
// cruises of at least this length.
constexpr double kCruiseSwingShare = 0.02;
constexpr double kCruiseSwingS = 3600;
constexpr double kCruiseSwingMinS = 900;

constexpr double kPi = 3.14159265358979323846;

} // namespace

// Piecewise linear: from → knee over the first kneeS seconds, then knee → to over the rest; a
// zero-length part jumps straight to its end speed.
double FlightProfile::Ramp::speedAt(double t) const
{
    t = std::clamp(t, 0.0, lengthS);
    if (t <= kneeS)
        return kneeS > 0 ? from + (knee - from) * t / kneeS : knee;
    const double rest = lengthS - kneeS;
    return rest > 0 ? knee + (to - knee) * (t - kneeS) / rest : to;
}

// Integrates speed with a trapezoid over each linear part; knots times seconds over 3600 gives
// nautical miles. Times are clamped to the ramp, so the distance stops growing after it ends.
double FlightProfile::Ramp::distanceAt(double t) const
{
    t = std::clamp(t, 0.0, lengthS);
    const double first = std::min(t, kneeS);
    double nm = (from + speedAt(first)) / 2.0 * first / 3600.0;
    if (t > kneeS)
        nm += (knee + speedAt(t)) / 2.0 * (t - kneeS) / 3600.0;
    return nm;
}

FlightProfile::Ramp FlightProfile::climbRamp() const
{
    Ramp r;
    r.lengthS = climbS;
    r.kneeS = std::min(climbS * kClimbKneeShare, kClimbKneeMaxS);
    r.from = liftoffKt;
    r.knee = liftoffKt + (cruiseKt - liftoffKt) * kClimbSpeedShare;
    r.to = cruiseKt;
    return r;
}

// The knee sits where the approach begins: with descentS 1800 the approach lasts min(540, 480) =
// 480 s, so speed falls from cruiseKt to liftoffKt + 0.75 × (cruiseKt − liftoffKt) by 1320 s, then
// to liftoffKt at 1800 s.
FlightProfile::Ramp FlightProfile::descentRamp() const
{
    Ramp r;
    r.lengthS = descentS;
    r.kneeS = descentS - std::min(descentS * kApproachShare, kApproachMaxS);
    r.from = cruiseKt;
    r.knee = liftoffKt + (cruiseKt - liftoffKt) * kApproachSpeedShare;
    r.to = liftoffKt;
    return r;
}

// Cruises shorter than kCruiseSwingMinS are flown at constant speed.
double FlightProfile::cruiseSwingKt() const
{
    return cruiseS >= kCruiseSwingMinS ? cruiseKt * kCruiseSwingShare : 0.0;
}

// Rounds the cruise to whole hours of swing, at least one: a 7200 s cruise gets two swings.
int FlightProfile::cruiseSwings() const
{
    return std::max(1, int(std::lround(cruiseS / kCruiseSwingS)));
}

FlightProfile FlightProfile::make(double distanceNm, double cruiseAltFt, double cruiseKt, double liftoffKt,
                                  double climbFpm, double descentFpm)
{
    FlightProfile p;
    p.distanceNm = distanceNm;
    p.cruiseKt = cruiseKt;
    // Capping lift-off at cruise speed keeps the climb ramp from slowing down for slow types.
    p.liftoffKt = std::min(liftoffKt, cruiseKt);
    // Sets the altitude-dependent times and distances and returns climb plus descent distance at
    // that altitude.
    auto fill = [&](double alt) {
        p.cruiseAltFt = alt;
        p.climbS = alt / climbFpm * 60.0;
        p.descentS = alt / descentFpm * 60.0;
        p.climbNm = p.climbRamp().distanceAt(p.climbS);
        return p.climbNm + p.descentRamp().distanceAt(p.descentS);
    };
    const double rampNm = fill(cruiseAltFt);
    // Example: 35000 ft over 100 nm with 200 nm of ramps gives 35000 × 85 / 200 = 14875, floored
    // to 14800 ft. The lowered altitude is not checked again; cruiseNm below is clamped to zero if
    // the ramps still overrun.
    if (rampNm > 0.85 * distanceNm) {
        // Short hop: level off lower so that climb and descent fit the route.
        double alt = cruiseAltFt * 0.85 * distanceNm / rampNm;
        alt = std::max(300.0, std::floor(alt / 100.0) * 100.0);
        fill(alt);
    }
    const double descentNm = p.descentRamp().distanceAt(p.descentS);
    p.cruiseNm = std::max(0.0, distanceNm - p.climbNm - descentNm);
    // Whole swings about the cruise speed average to it, so the cruise takes this long.
    p.cruiseS = p.cruiseNm / cruiseKt * 3600.0;
    return p;
}

// Tau is seconds since departure, clamped to the flight; altitude is linear in time within climb
// and descent.
void FlightProfile::at(double tau, double &distance, double &altitude, double &speed) const
{
    tau = std::clamp(tau, 0.0, duration());
    if (tau <= climbS && climbS > 0) {
        const Ramp climb = climbRamp();
        speed = climb.speedAt(tau);
        distance = climb.distanceAt(tau);
        altitude = cruiseAltFt * tau / climbS;
    } else if (tau <= climbS + cruiseS) {
        const double u = tau - climbS;
        const double swing = cruiseSwingKt();
        // omega fits cruiseSwings() whole periods into the cruise, so the swing adds no net
        // distance and the cruise ends exactly at climbNm + cruiseNm.
        const double omega = cruiseS > 0 ? 2.0 * kPi * cruiseSwings() / cruiseS : 0.0;
        speed = cruiseKt + (omega > 0 ? swing * std::sin(omega * u) : 0.0);
        // The integral of the swing: (1 - cos) / omega, zero again after each whole swing.
        const double swingNm = omega > 0 ? swing * (1.0 - std::cos(omega * u)) / omega / 3600.0 : 0.0;
        distance = climbNm + cruiseKt * u / 3600.0 + swingNm;
        altitude = cruiseAltFt;
    } else {
        const double u = tau - climbS - cruiseS;
        const Ramp descent = descentRamp();
        speed = descentS > 0 ? descent.speedAt(u) : liftoffKt;
        distance = climbNm + cruiseNm + (descentS > 0 ? descent.distanceAt(u) : 0.0);
        altitude = descentS > 0 ? cruiseAltFt * (1.0 - u / descentS) : 0.0;
    }
    // Clamping absorbs small rounding between the ramp sums and the route length.
    distance = std::clamp(distance, 0.0, distanceNm);
    altitude = std::max(0.0, altitude);
}

// ---------------------------------------------------------------------------------------------
AircraftState Leg::stateAt(double t) const
{
    double distance = 0, altitude = 0, speed = 0;
    profile.at(t - departure, distance, altitude, speed);
    // Position is the fraction of the route distance flown, placed on the great circle from origin
    // to destination.
    const double f = profile.distanceNm > 0 ? distance / profile.distanceNm : 0.0;
    const geo::Vec3 v = circle.at(f);
    AircraftState s;
    s.lat = geo::latitudeOf(v);
    s.lon = geo::longitudeOf(v);
    s.altitude = altitude;
    s.speed = speed;
    const geo::Vec3 &a = circle.a;
    const geo::Vec3 &b = circle.b;
    // The switch at one nautical mile avoids taking a bearing to a point almost reached.
    if (profile.distanceNm - distance > 1.0) {
        s.heading = geo::initialBearing(s.lat, s.lon, geo::latitudeOf(b), geo::longitudeOf(b));
    } else {
        // On the last mile the course is the reverse of the bearing back to the origin.
        s.heading = std::fmod(geo::initialBearing(s.lat, s.lon, geo::latitudeOf(a), geo::longitudeOf(a)) + 180.0,
                              360.0);
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
Fleet::Fleet(const WorldOptions &options, std::vector<Airport> airports)
    : m_options(options), m_seed(options.seed), m_airports(std::move(airports))
{
    // destinationTable's last fallback picks airport 0 or 1, which needs at least two.
    if (m_airports.size() < 2)
        throw std::invalid_argument("the world needs at least two airports");
    // Each table stores airport indices with running sums of weights, so pick() can binary-search
    // a uniform draw.
    auto addTo = [](WeightTable &t, int index, double w) {
        t.index.push_back(index);
        t.cumulative.push_back((t.cumulative.empty() ? 0.0 : t.cumulative.back()) + w);
    };
    for (int i = 0; i < int(m_airports.size()); ++i) {
        const Airport &a = m_airports[size_t(i)];
        addTo(m_hubWeights, i, hubWeight(a));
        addTo(m_lightWeights, i, lightWeight(a));
    }
    // Per-country tables hold only airports whose ICAO code matches the country's prefixes; they
    // may be empty.
    for (const Country &c : countries()) {
        WeightTable hubs, light;
        for (int i = 0; i < int(m_airports.size()); ++i) {
            const Airport &a = m_airports[size_t(i)];
            if (!hasPrefix(a.icao, c.icaoPrefixes))
                continue;
            addTo(hubs, i, hubWeight(a));
            addTo(light, i, lightWeight(a));
        }
        m_countryWeights.push_back({std::string(c.code), {std::move(hubs), std::move(light)}});
    }
    // About three airframes in four are in the air at any moment; the rest are turning round.
    buildAirframes(std::max(1, int(std::lround(options.aircraft / kAirborneFraction))));
}

// Scales a uniform draw by the total weight and takes the first running sum above it: sums [100,
// 101, 101.05] with r = 100.5 pick the second entry. The min guards the table's end if r reaches
// the total. Needs a non-empty table.
int Fleet::pick(const WeightTable &table, Rng &rng) const
{
    const double r = rng.uniform() * table.cumulative.back();
    const auto it = std::upper_bound(table.cumulative.begin(), table.cumulative.end(), r);
    const size_t k = std::min(size_t(it - table.cumulative.begin()), table.index.size() - 1);
    return table.index[k];
}

int Fleet::pickAirport(bool light, Rng &rng) const { return pick(light ? m_lightWeights : m_hubWeights, rng); }

// Falls back to the whole-world table when the country is not listed or has no airports.
int Fleet::pickInCountry(const Country &country, bool light, Rng &rng) const
{
    for (const auto &entry : m_countryWeights) {
        if (entry.first == country.code) {
            const WeightTable &t = light ? entry.second.second : entry.second.first;
            if (!t.empty())
                return pick(t, rng);
            break;
        }
    }
    return pickAirport(light, rng);
}

// Memoised per base, category and light flag. Returns an index into m_destinationTables, which
// stays valid as the vector grows where a pointer would not.
int Fleet::destinationTable(int base, Category category, bool light)
{
    const auto key = std::make_tuple(base, category, light);
    if (const auto it = m_destinationKeys.find(key); it != m_destinationKeys.end())
        return it->second;
    const Performance &perf = performanceOf(category);
    const Airport &from = m_airports[size_t(base)];
    WeightTable table;
    // Widen the range where airports are sparse, down to any other airport at all.
    for (double widen = 1.0; table.empty() && widen <= 64.0; widen *= 2.0) {
        const double lo = perf.rangeMinNm / widen;
        const double hi = perf.rangeMaxNm * widen;
        // A degree of latitude is 60 nm, so airports further apart in latitude than hi/60 degrees
        // are skipped before the distance is computed.
        const double latSpan = hi / 60.0;
        for (size_t k = 0; k < m_airports.size(); ++k) {
            const Airport &to = m_airports[k];
            if (int(k) == base || std::fabs(to.lat - from.lat) > latSpan)
                continue;
            const double d = geo::distanceNm(from.lat, from.lon, to.lat, to.lon);
            if (d < std::max(lo, kMinRouteNm) || d > hi)
                continue;
            const WeightTable &weights = light ? m_lightWeights : m_hubWeights;
            // Recovers the airport's own weight from the global running sums, which list airport k
            // at position k.
            const double w = weights.cumulative[k] - (k ? weights.cumulative[k - 1] : 0.0);
            table.index.push_back(int(k));
            table.cumulative.push_back((table.cumulative.empty() ? 0.0 : table.cumulative.back()) + w);
        }
    }
    // If even the widest range finds nothing, the only destination is airport 0, or airport 1 when
    // the base is 0.
    if (table.empty()) {
        table.index.push_back(base == 0 ? 1 : 0);
        table.cumulative.push_back(1.0);
    }
    m_destinationKeys.emplace(key, int(m_destinationTables.size()));
    m_destinationTables.push_back(std::move(table));
    return int(m_destinationTables.size() - 1);
}

// Uses the middle cruise altitude and the airframe's own speed with no random draws, so every call
// gives the same result.
double Fleet::nominalDuration(const Airframe &af, int from, int to) const
{
    const Performance &perf = performanceOf(af.category);
    const Airport &a = m_airports[size_t(from)];
    const Airport &b = m_airports[size_t(to)];
    const double d = std::max(kMinRouteNm, geo::distanceNm(a.lat, a.lon, b.lat, b.lon));
    return FlightProfile::make(d, (perf.cruiseAltMinFt + perf.cruiseAltMaxFt) / 2.0, af.cruiseKt, perf.liftoffKt,
                               perf.climbFpm, perf.descentFpm)
        .duration();
}

int Fleet::pickDestination(const Airframe &af, std::int64_t pair) const
{
    // Seeded by airframe and pair, so the outbound and return legs of a rotation get the same
    // destination.
    Rng rng(m_seed, af.id, std::uint64_t(pair), kSaltPair);
    const WeightTable &table = m_destinationTables[size_t(af.destinations)];
    // Up to 12 draws, keeping the first whose nominal time is 55–92 % of the window; otherwise
    // refDest, whose flight time set the window.
    for (int attempt = 0; attempt < 12; ++attempt) {
        const int cand = pick(table, rng);
        const double t = nominalDuration(af, af.base, cand);
        if (t >= kMinPairShare * af.window && t <= kMaxPairShare * af.window)
            return cand;
    }
    return af.refDest;
}

// Cruise altitude is drawn in 1000 ft steps between the type's limits and speed within ±3 % of the
// airframe's cruise speed. While the flight overruns limit, speed rises 5 % per try for at most 20
// tries, so the result can still exceed it.
FlightProfile Fleet::profileFor(const Airframe &af, int from, int to, Rng &rng, double limit) const
{
    const Performance &perf = performanceOf(af.category);
    const Airport &a = m_airports[size_t(from)];
    const Airport &b = m_airports[size_t(to)];
    const double d = std::max(kMinRouteNm, geo::distanceNm(a.lat, a.lon, b.lat, b.lon));
    const int steps = std::max(0, (perf.cruiseAltMaxFt - perf.cruiseAltMinFt) / 1000);
    const double alt = perf.cruiseAltMinFt + 1000.0 * rng.range(0, steps);
    double speed = af.cruiseKt * rng.uniform(0.97, 1.03);
    FlightProfile p = FlightProfile::make(d, alt, speed, perf.liftoffKt, perf.climbFpm, perf.descentFpm);
    for (int i = 0; i < 20 && p.duration() > limit; ++i) {
        speed *= 1.05;
        p = FlightProfile::make(d, alt, speed, perf.liftoffKt, perf.climbFpm, perf.descentFpm);
    }
    return p;
}

// Airframe i draws from streams keyed by i, so it depends only on the seed, its index and the
// address and registration sets filled by earlier airframes.
void Fleet::buildAirframes(int count)
{
    const auto guaranteed = guaranteedDesignators();
    // One airframe per guaranteed type at the lowest indices, but no more than a quarter of all
    // airframes.
    const int forced = std::min<int>(int(guaranteed.size()), count / 4);
    std::unordered_set<std::uint32_t> hexes;
    std::unordered_set<std::string> regs;
    const auto allAirlines = airlines();
    double airlineTotal = 0;
    for (const Airline &al : allAirlines)
        airlineTotal += al.weight;
    double gaTotal = 0;
    for (const Country &c : countries())
        gaTotal += c.generalAviationWeight;

    // Linear weighted pick; falls back to the last airline if rounding leaves r non-negative.
    auto pickAirline = [&](Rng &rng) -> const Airline & {
        double r = rng.uniform() * airlineTotal;
        for (const Airline &al : allAirlines) {
            r -= al.weight;
            if (r < 0)
                return al;
        }
        return allAirlines.back();
    };
    auto pickGaCountry = [&](Rng &rng) -> const Country & {
        double r = rng.uniform() * gaTotal;
        for (const Country &c : countries()) {
            r -= c.generalAviationWeight;
            if (r < 0)
                return c;
        }
        return countries().front();
    };
    auto typesOf = [](Category cat) {
        std::vector<std::string_view> out;
        for (const AircraftType &t : aircraftTypes()) {
            if (t.category == cat)
                out.push_back(t.designator);
        }
        return out;
    };

    // Airlines with at least one turboprop in their fleet, used when the category draw below
    // yields a turboprop.
    std::vector<const Airline *> turbopropAirlines;
    for (const Airline &al : allAirlines) {
        for (std::string_view t : splitList(al.fleet)) {
            const AircraftType *at = findAircraftType(t);
            if (at && at->category == Category::Turboprop) {
                turbopropAirlines.push_back(&al);
                break;
            }
        }
    }

    m_airframes.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Rng rng(m_seed, std::uint64_t(i), 0, kSaltAirframe);
        Airframe af;
        af.id = std::uint32_t(i);
        const Country *country = nullptr;
        const Airline *airline = nullptr;

        std::string_view type;
        Category cat;
        if (i < forced) {
            type = guaranteed[size_t(i)];
            cat = findAircraftType(type)->category;
            // Fly it for an airline that has it in its fleet, when one does.
            std::vector<const Airline *> owners;
            for (const Airline &al : allAirlines) {
                for (std::string_view t : splitList(al.fleet)) {
                    if (t == type)
                        owners.push_back(&al);
                }
            }
            if (!owners.empty())
                airline = owners[size_t(rng.range(0, int(owners.size()) - 1))];
        } else if (count >= 5000 && i % 5000 == 4999) {
            cat = Category::Seasonal;
            type = "SLEI";
        } else {
            // Below 0.80 the airframe flies for an airline; 0.80–0.86 is a business jet, up to
            // 0.90 a light twin, and so on, with the top 1.5 % turboprops.
            const double r = rng.uniform();
            if (r < 0.80) {
                airline = &pickAirline(rng);
                const auto fleet = splitList(airline->fleet);
                type = fleet[size_t(rng.range(0, int(fleet.size()) - 1))];
                cat = findAircraftType(type) ? findAircraftType(type)->category : Category::NarrowBody;
            } else {
                cat = r < 0.86    ? Category::BusinessJet
                      : r < 0.90  ? Category::LightTwin
                      : r < 0.945 ? Category::Piston
                      : r < 0.965 ? Category::Helicopter
                      : r < 0.975 ? Category::Glider
                      : r < 0.985 ? Category::Military
                                  : Category::Turboprop;
                if (cat == Category::Turboprop) {
                    // Regional airlines fly the turboprops.
                    airline = turbopropAirlines[size_t(rng.range(0, int(turbopropAirlines.size()) - 1))];
                    std::vector<std::string_view> props;
                    for (std::string_view t : splitList(airline->fleet)) {
                        const AircraftType *at = findAircraftType(t);
                        if (at && at->category == Category::Turboprop)
                            props.push_back(t);
                    }
                    type = props[size_t(rng.range(0, int(props.size()) - 1))];
                } else {
                    const auto options = typesOf(cat);
                    type = options[size_t(rng.range(0, int(options.size()) - 1))];
                }
            }
        }
        af.type = std::string(type);
        af.category = cat;

        // Operator, country and callsign style.
        if (airline) {
            af.kind = OperatorKind::Airline;
            af.callsignPrefix = std::string(airline->icao);
            af.flightPrefix = std::string(airline->iata);
            country = findCountry(airline->country);
        } else if (cat == Category::Seasonal) {
            af.kind = OperatorKind::Seasonal;
            af.callsignPrefix = "SANTA";
            country = findCountry("FI");
        } else if (cat == Category::Military) {
            af.kind = OperatorKind::Operator;
            af.callsignPrefix = af.type == "C17" ? "RCH" : af.type == "K35R" ? "PACK" : "NAVY";
            country = findCountry("US");
        } else if (cat == Category::BusinessJet && rng.chance(0.6)) {
            af.kind = OperatorKind::Operator;
            const double r = rng.uniform();
            af.callsignPrefix = r < 0.65 ? "EJA" : r < 0.85 ? "NJE" : "VJT";
            country = findCountry(r < 0.65 ? "US" : r < 0.85 ? "PT" : "MT");
        } else {
            af.kind = OperatorKind::Private;
            country = &pickGaCountry(rng);
        }
        // Falls back to the US when the country lookup fails.
        if (!country)
            country = findCountry("US");
        af.vfrSquawk = std::string(country->vfrSquawk);

        // Identity: a unique address in the country's block and a unique registration.
        Rng idRng(m_seed, std::uint64_t(i), 0, kSaltHex);
        // Military airframes draw their address from one fixed block instead of the country's.
        std::uint32_t hexStart = country->hexStart, hexSize = country->hexSize;
        if (cat == Category::Military) {
            hexStart = 0xAE0000;
            hexSize = 0x010000;
        }
        // Redraws until the address is new in this fleet.
        do {
            af.hex = hexStart + std::uint32_t(idRng.next() % hexSize);
        } while (!hexes.insert(af.hex).second);
        af.hexText = hexText(af.hex);

        Rng regRng(m_seed, std::uint64_t(i), 0, kSaltReg);
        // Military and seasonal airframes, and 0.3 % of the rest, carry "z.NO-REG".
        if (cat == Category::Military || cat == Category::Seasonal || regRng.chance(0.003)) {
            af.reg = "z.NO-REG";
        } else {
            // After 50 clashes the last registration is kept even if it duplicates one.
            for (int attempt = 0; attempt < 50; ++attempt) {
                af.reg = makeRegistration(*country, regRng);
                if (regs.insert(af.reg).second)
                    break;
            }
        }
        // Private airframes always get a real registration because their callsign is built from
        // it.
        if (af.kind == OperatorKind::Private && af.reg == "z.NO-REG")
            af.reg = makeRegistration(*country, regRng);

        // Data type: some US airline flights come from the delayed scheduled feed.
        if (cat == Category::Seasonal)
            af.dataType = 99;
        else if (airline && country->code == "US" && rng.chance(0.25))
            af.dataType = 1;
        else if (rng.chance(0.1))
            af.dataType = 2;
        else
            af.dataType = 0;

        // Home base and the rotation it flies.
        const Performance &perf = performanceOf(cat);
        // Light airframes use the light weights for both their base and their destinations.
        af.lightWeights = cat == Category::Piston || cat == Category::Glider || cat == Category::Helicopter
                          || cat == Category::LightTwin || (af.kind == OperatorKind::Private && cat == Category::BusinessJet);
        af.cruiseKt = rng.uniform(perf.cruiseSpeedMinKt, perf.cruiseSpeedMaxKt);
        af.base = -1;
        // The seasonal airframe is based at the northernmost airport; ties keep the lower index.
        if (cat == Category::Seasonal) {
            af.base = 0;
            for (int k = 1; k < int(m_airports.size()); ++k) {
                if (m_airports[size_t(k)].lat > m_airports[size_t(af.base)].lat)
                    af.base = k;
            }
        } else if (airline) {
            std::vector<int> hubs;
            for (std::string_view h : splitList(airline->hubs)) {
                for (int k = 0; k < int(m_airports.size()); ++k) {
                    if (m_airports[size_t(k)].icao == h)
                        hubs.push_back(k);
                }
            }
            if (!hubs.empty())
                af.base = hubs[size_t(rng.range(0, int(hubs.size()) - 1))];
        }
        if (af.base < 0)
            af.base = pickInCountry(*country, af.lightWeights, rng);
        af.destinations = destinationTable(af.base, cat, af.lightWeights);
        af.refDest = pick(m_destinationTables[size_t(af.destinations)], rng);
        const double tRef = nominalDuration(af, af.base, af.refDest);
        // A 3600 s reference flight gives max(4615, 4200) = 4615 s; the 600 s floor wins for
        // flights shorter than about 2127 s.
        af.window = std::max(tRef / kAirborneShare, tRef + 600.0);
        // The phase spans two windows, one full rotation, so rotations start at spread-out times.
        af.phase = rng.uniform(0.0, 2.0 * af.window);
        // Scheduled US data reaches the feed a few minutes late; live positions within seconds.
        af.reportLag = af.dataType == 1 ? rng.range(180, 300) : rng.range(0, 12);
        m_airframes.push_back(std::move(af));
    }
    // Sorting by address lets findByHex and Snapshot::findRow binary-search; ids keep their draw
    // order, so an airframe's id and position differ afterwards.
    std::sort(m_airframes.begin(), m_airframes.end(),
              [](const Airframe &a, const Airframe &b) { return a.hex < b.hex; });
}

const Airframe *Fleet::findByHex(std::uint32_t hex) const
{
    const auto it = std::lower_bound(m_airframes.begin(), m_airframes.end(), hex,
                                     [](const Airframe &a, std::uint32_t h) { return a.hex < h; });
    return it != m_airframes.end() && it->hex == hex ? &*it : nullptr;
}

// Window number containing t, negative before the phase: phase 1000, window 4000 and t = 500 give
// floor(-0.125) = -1.
std::int64_t Fleet::windowAt(const Airframe &af, double t) const
{
    return std::int64_t(std::floor((t - af.phase) / af.window));
}

double Fleet::windowStart(const Airframe &af, std::int64_t window) const
{
    return af.phase + double(window) * af.window;
}

std::shared_ptr<const Leg> Fleet::makeLeg(const Airframe &af, std::int64_t window) const
{
    auto leg = std::make_shared<Leg>();
    leg->airframe = &af;
    leg->window = window;
    // Even windows fly base → destination and odd ones fly back; floorDiv puts window -1 in pair
    // -1 with window -2, not with window 0.
    const std::int64_t pair = floorDiv(window, 2);
    const bool outbound = window - 2 * pair == 0;
    const int away = pickDestination(af, pair);
    leg->origin = outbound ? af.base : away;
    leg->dest = outbound ? away : af.base;

    // Profile draws come first, then the departure, route and squawk draws, all on this window's
    // stream.
    Rng rng(m_seed, af.id, std::uint64_t(window), kSaltLeg);
    // Limiting the profile to 95 % of the window leaves slack for the departure time.
    leg->profile = profileFor(af, leg->origin, leg->dest, rng, 0.95 * af.window);
    const double slack = std::max(0.0, af.window - leg->profile.duration());
    // Departure falls 15–85 % into the slack, floored to a whole second, so a profile that fits
    // ends inside its window.
    leg->departure = std::floor(windowStart(af, window) + slack * rng.uniform(0.15, 0.85));
    const Airport &from = m_airports[size_t(leg->origin)];
    const Airport &to = m_airports[size_t(leg->dest)];
    leg->circle = geo::GreatCircle(from.lat, from.lon, to.lat, to.lon);

    // Texts: the same flight number pair serves both directions of a rotation.
    Rng pairRng(m_seed, af.id, std::uint64_t(pair), kSaltPair ^ 0x55);
    // If range gives 10, the outbound leg is number 21 and the return 22; outbound numbers are
    // always odd.
    const int number = 2 * pairRng.range(0, 1499) + 1 + (outbound ? 0 : 1);
    switch (af.kind) {
    case OperatorKind::Airline: {
        leg->flightNo = af.flightPrefix + std::to_string(number);
        leg->callsign = af.callsignPrefix + std::to_string(number);
        if (pairRng.chance(0.1)) // alphanumeric callsigns, as many European carriers use
            leg->callsign = af.callsignPrefix + std::to_string(number % 100 + 1) + char('A' + pairRng.range(0, 25));
        break;
    }
    case OperatorKind::Operator:
        // Operator callsigns carry a number from 100 to 999.
        leg->callsign = af.callsignPrefix + std::to_string(number % 900 + 100);
        break;
    case OperatorKind::Seasonal:
        leg->callsign = af.callsignPrefix + std::to_string(af.id % 9 + 1);
        break;
    case OperatorKind::Private:
        // The callsign is the registration with its dashes removed.
        for (char c : af.reg) {
            if (c != '-')
                leg->callsign += c;
        }
        break;
    }
    // Gliders and 30 % of private legs carry no route texts.
    const bool noRoute = af.category == Category::Glider
                         || (af.kind == OperatorKind::Private && rng.chance(0.3));
    if (!noRoute) {
        leg->routeIata = from.code(true) + "-" + to.code(true);
        leg->routeIcao = from.code(false) + "-" + to.code(false);
    }
    leg->squawk = makeSquawk(af, rng);
    leg->dataType = af.dataType;
    return leg;
}

// If t falls before this window's departure, the latest leg that has begun belongs to the previous
// window.
std::shared_ptr<const Leg> Fleet::lastLegAt(const Airframe &af, double t) const
{
    const std::int64_t w = windowAt(af, t);
    auto leg = makeLeg(af, w);
    if (t < leg->departure)
        leg = makeLeg(af, w - 1);
    return leg;
}

// ---------------------------------------------------------------------------------------------
const Row *Snapshot::findRow(std::uint32_t hex) const
{
    // Relies on rows being in address order, which advanceTo keeps by walking the sorted
    // airframes.
    const auto it = std::lower_bound(rows.begin(), rows.end(), hex,
                                     [](const Row &r, std::uint32_t h) { return r.leg->airframe->hex < h; });
    return it != rows.end() && it->leg->airframe->hex == hex ? &*it : nullptr;
}

std::vector<PathPoint> Snapshot::path(std::uint32_t hex, std::optional<std::int64_t> endTime) const
{
    // Empty for a missing fleet, an unknown address or an end before departure.
    std::vector<PathPoint> out;
    if (!fleet)
        return out;
    const Airframe *af = fleet->findByHex(hex);
    if (!af)
        return out;
    // The track ends where the feed last reported the aircraft (or where it landed).
    double end = double(time - af->reportLag);
    std::shared_ptr<const Leg> leg;
    if (const Row *row = findRow(hex)) {
        // An aliasing pointer with no owner: it points at the row's leg without owning it, and
        // advanceTo puts the same leg in the snapshot's legs, which keeps it alive.
        leg = std::shared_ptr<const Leg>(std::shared_ptr<const Leg>{}, row->leg);
        end = double(row->mtime);
    } else {
        leg = fleet->lastLegAt(*af, end);
        // An airframe with no row is not airborne, so its last track ends at the arrival.
        end = std::min(end, leg->arrival());
    }
    // endTime can shorten the track but never move its end before the departure.
    if (endTime)
        end = std::min(end, std::max(leg->departure, double(*endTime)));
    if (end < leg->departure)
        return out;
    // Samples every kTrackIntervalS from departure up to end, plus one point at end itself; the
    // reserve leaves one spare.
    const size_t samples = size_t((end - leg->departure) / kTrackIntervalS) + 2;
    out.reserve(samples);
    for (double t = leg->departure; t < end; t += kTrackIntervalS) {
        const AircraftState s = leg->stateAt(t);
        out.push_back({s.lat, s.lon, s.altitude, s.speed, std::int64_t(t)});
    }
    const AircraftState s = leg->stateAt(end);
    out.push_back({s.lat, s.lon, s.altitude, s.speed, std::int64_t(end)});
    return out;
}

// ---------------------------------------------------------------------------------------------
// Building a fleet takes a noticeable time (seconds in a sanitizer build), and a process often runs
// several servers on the same world, side by side or one after another (the tests do). A fleet
// depends only on the options and the airports and never changes once built, so worlds made alike
// share the last one built.
static std::shared_ptr<const Fleet> fleetFor(const WorldOptions &options, std::vector<Airport> airports)
{
    // Single-entry cache: a world with other options or airports replaces it, while earlier
    // holders keep their own fleet.
    static std::mutex mutex;
    static std::shared_ptr<const Fleet> last;
    std::lock_guard lock(mutex);
    if (!last || last->options() != options || last->airports() != airports)
        last = std::make_shared<const Fleet>(options, std::move(airports));
    return last;
}

World::World(const WorldOptions &options, std::vector<Airport> airports)
    : m_fleet(fleetFor(options, std::move(airports)))
{
    // One cached leg slot per airframe, in the fleet's address order.
    m_current.resize(m_fleet->airframes().size());
}

std::shared_ptr<const Snapshot> World::advanceTo(std::int64_t serverTime)
{
    auto snap = std::make_shared<Snapshot>();
    snap->time = serverTime;
    snap->fleet = m_fleet;
    const auto &frames = m_fleet->airframes();
    snap->rows.reserve(frames.size());
    snap->legs.reserve(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const Airframe &af = frames[i];
        // Each airframe is shown as it was reportLag seconds before the server time.
        const double m = double(serverTime - af.reportLag);
        const std::int64_t w = m_fleet->windowAt(af, m);
        std::shared_ptr<const Leg> &leg = m_current[i];
        // The leg is rebuilt only when the window changes; makeLeg is deterministic, so the cached
        // leg matches a rebuilt one.
        if (!leg || leg->window != w)
            leg = m_fleet->makeLeg(af, w);
        if (!leg->airborneAt(m))
            continue;
        Row row;
        row.leg = leg.get();
        row.state = leg->stateAt(m);
        row.mtime = serverTime - af.reportLag;
        snap->rows.push_back(row);
        // Shared ownership here keeps Row's raw pointer valid after m_current moves on to a later
        // leg.
        snap->legs.push_back(leg);
    }
    return snap;
}

} // namespace feedsim
