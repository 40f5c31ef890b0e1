#pragma once

#include "tools/feedsim/src/Airports.h"
#include "tools/feedsim/src/Catalog.h"
#include "tools/feedsim/src/Geo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace feedsim {

// Small deterministic generator (splitmix64) keyed by the seed and up to three identifiers, so
// that any one aircraft or flight can be regenerated on its own.
class Rng {
public:
    explicit Rng(std::uint64_t seed, std::uint64_t a = 0, std::uint64_t b = 0, std::uint64_t c = 0);
    std::uint64_t next();
    double uniform();                       // [0, 1)
    double uniform(double lo, double hi);   // [lo, hi)
    int range(int lo, int hi);              // [lo, hi]
    bool chance(double p) { return uniform() < p; }

private:
    std::uint64_t m_state;
};

// Speed, altitude and distance flown along one route as functions of the time since take-off.
// The altitude climbs steadily to the cruise level, stays there and descends steadily. The
// ground speed does not follow it: soon after lift-off (while still low) it reaches the climb
// speed, then gains slowly towards cruise speed as the aircraft climbs; in cruise it swings a
// little about the cruise speed (winds aloft, whole swings so the cruise distance is kept); in
// the descent it falls only slowly while the aircraft comes down, then slows to the touch-down
// speed over the last minutes (the approach). The distance is the exact integral of the reported speed.
struct FlightProfile {
    double distanceNm = 0;
    double cruiseAltFt = 0;
    double cruiseKt = 0;
    double liftoffKt = 0;
    double climbS = 0;
    double cruiseS = 0;
    double descentS = 0;
    double climbNm = 0;
    double cruiseNm = 0;

    static FlightProfile make(double distanceNm, double cruiseAltFt, double cruiseKt, double liftoffKt,
                              double climbFpm, double descentFpm);
    double duration() const { return climbS + cruiseS + descentS; }
    // Distance flown (nm), altitude (ft) and ground speed (kt) at tau seconds after take-off.
    void at(double tau, double &distance, double &altitude, double &speed) const;

    // Speed over a climb or descent: from `from` to `knee` by `kneeS` seconds, then on to `to` at
    // `lengthS` seconds, linearly on each piece.
    struct Ramp {
        double kneeS = 0;
        double lengthS = 0;
        double from = 0;
        double knee = 0;
        double to = 0;
        double speedAt(double t) const;
        double distanceAt(double t) const; // nm flown by t seconds
    };
    Ramp climbRamp() const;
    Ramp descentRamp() const;
    // The cruise's swing about the cruise speed: amplitude (kt) and the number of whole swings.
    double cruiseSwingKt() const;
    int cruiseSwings() const;
};

enum class OperatorKind { Airline, Operator, Private, Seasonal };

// One airframe of the world: identity and the rotation it flies. Immutable once the fleet is built.
struct Airframe {
    std::uint32_t id = 0;          // slot number; keys its random streams
    std::uint32_t hex = 0;
    std::string hexText;           // six upper-case hex digits
    std::string reg;               // "z.NO-REG" when it has none
    std::string type;
    Category category = Category::NarrowBody;
    OperatorKind kind = OperatorKind::Airline;
    std::string callsignPrefix;    // airline or operator ICAO code
    std::string flightPrefix;      // airline IATA code, empty for others
    std::string vfrSquawk;
    int dataType = 0;
    int base = 0;                  // airport index of its home base
    int refDest = 0;               // airport index of its reference destination
    double window = 0;             // seconds of one leg including the turn-round
    double phase = 0;              // offset of its leg windows, seconds
    int reportLag = 0;             // age of its position reports, seconds
    double cruiseKt = 0;
    bool lightWeights = false;     // picks small fields rather than hubs
    int destinations = 0;          // index of its table of destinations within range
};

struct AircraftState {
    double lat = 0;
    double lon = 0;
    double altitude = 0;
    double heading = 0;
    double speed = 0;
};

// One flight of one airframe: a leg window, its route and its texts.
struct Leg {
    const Airframe *airframe = nullptr;
    std::int64_t window = 0;
    int origin = 0;
    int dest = 0;
    double departure = 0; // Unix seconds
    FlightProfile profile;
    geo::GreatCircle circle;
    std::string callsign;
    std::string flightNo;
    std::string routeIata;
    std::string routeIcao;
    std::string squawk;
    int dataType = 0;

    double arrival() const { return departure + profile.duration(); }
    bool airborneAt(double t) const { return t >= departure && t <= arrival(); }
    AircraftState stateAt(double t) const;
};

struct WorldOptions {
    std::uint64_t seed = 1;
    int aircraft = 5000; // about this many airborne at any time

    bool operator==(const WorldOptions &) const = default;
};

// The airframes and airports: everything about the world that does not depend on time.
class Fleet {
public:
    Fleet(const WorldOptions &options, std::vector<Airport> airports);

    const std::vector<Airport> &airports() const { return m_airports; }
    const std::vector<Airframe> &airframes() const { return m_airframes; } // sorted by hex
    std::uint64_t seed() const { return m_seed; }
    const WorldOptions &options() const { return m_options; }
    const Airframe *findByHex(std::uint32_t hex) const;

    std::int64_t windowAt(const Airframe &af, double t) const;
    double windowStart(const Airframe &af, std::int64_t window) const;
    // Pure: the same airframe and window always give the same leg.
    std::shared_ptr<const Leg> makeLeg(const Airframe &af, std::int64_t window) const;
    // The leg in the air at t, or else the last one that had taken off by t.
    std::shared_ptr<const Leg> lastLegAt(const Airframe &af, double t) const;

private:
    struct WeightTable {
        std::vector<int> index;
        std::vector<double> cumulative;
        bool empty() const { return index.empty(); }
    };

    int pick(const WeightTable &table, Rng &rng) const;
    int pickAirport(bool light, Rng &rng) const;
    int pickInCountry(const Country &country, bool light, Rng &rng) const;
    int destinationTable(int base, Category category, bool light);
    int pickDestination(const Airframe &af, std::int64_t pair) const;
    double nominalDuration(const Airframe &af, int from, int to) const;
    FlightProfile profileFor(const Airframe &af, int from, int to, Rng &rng, double limit) const;
    void buildAirframes(int count);

    WorldOptions m_options;
    std::uint64_t m_seed;
    std::vector<Airport> m_airports;
    WeightTable m_hubWeights;
    WeightTable m_lightWeights;
    std::vector<std::pair<std::string, std::pair<WeightTable, WeightTable>>> m_countryWeights;
    std::vector<Airframe> m_airframes;
    // Airports within the preferred range of a base, per base, category and weighting.
    std::vector<WeightTable> m_destinationTables;
    std::map<std::tuple<int, Category, bool>, int> m_destinationKeys;
};

// One aircraft of a snapshot, as the feed reports it.
struct Row {
    const Leg *leg = nullptr;
    AircraftState state;
    std::int64_t mtime = 0;
};

struct PathPoint {
    double lat = 0;
    double lon = 0;
    double altitude = 0;
    double speed = 0;      // knots over the ground
    std::int64_t time = 0; // Unix seconds
};

// The world at one second of server time. Immutable once published; replies are served from it
// while the simulation builds the next one.
class Snapshot {
public:
    std::int64_t time = 0;
    std::shared_ptr<const Fleet> fleet;
    std::vector<std::shared_ptr<const Leg>> legs; // keeps the rows' legs alive
    std::vector<Row> rows;                         // airborne aircraft, ordered by hex

    const Row *findRow(std::uint32_t hex) const;
    // Flown track of the aircraft: from take-off to its reported position (or to endTime when
    // given and earlier). Empty when the hex code is unknown.
    std::vector<PathPoint> path(std::uint32_t hex, std::optional<std::int64_t> endTime = {}) const;

    // Whole-world reply bodies, rendered once per snapshot and variant.
    std::shared_ptr<const std::string> cachedWorld(bool iata, bool faa) const;

private:
    mutable std::mutex m_cacheMutex;
    mutable std::shared_ptr<const std::string> m_cache[4];
};

// The moving world. advanceTo is called by one thread at a time (the simulation thread).
class World {
public:
    World(const WorldOptions &options, std::vector<Airport> airports);

    std::shared_ptr<const Fleet> fleet() const { return m_fleet; }
    std::shared_ptr<const Snapshot> advanceTo(std::int64_t serverTime);

private:
    std::shared_ptr<const Fleet> m_fleet;
    std::vector<std::shared_ptr<const Leg>> m_current; // per airframe, the leg of its window
};

// Track sampling interval of the path endpoint, seconds.
inline constexpr int kTrackIntervalS = 60;

} // namespace feedsim
