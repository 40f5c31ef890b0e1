#pragma once

#include "tools/feedsim/src/World.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace feedsim {

// A map box. When east < west the box crosses the antimeridian and wraps.
struct Bounds {
    double north = 90;
    double south = -90;
    double east = 180;
    double west = -180;
    bool allLongitudes = false;

    bool contains(double lat, double lon) const
    {
        if (lat > north || lat < south)
            return false;
        if (allLongitudes)
            return true;
        if (west <= east)
            return lon >= west && lon <= east;
        return lon >= west || lon <= east;
    }
};

struct FeedQuery {
    bool iata = false;            // route codes in IATA form (else ICAO)
    bool faa = false;             // include scheduled US aircraft (data type 1)
    std::optional<Bounds> bounds; // absent: the whole world
};

// {"planes": {hex: [type, route, reg, callsign, lat, lon, alt, heading, speed, mtime, squawk,
// dataType, flightNo], ...}}. With badRows, some rows come out with the wrong length or with
// values of the wrong type while the others stay valid.
std::string renderFeed(const Snapshot &snapshot, const FeedQuery &query, bool badRows = false);
// {"path": [[lat, lon, altitude], ...]}
std::string renderPath(const std::vector<PathPoint> &points, bool badRows = false);
// {"servertime": seconds}
std::string renderServerTime(std::int64_t seconds, bool badRows = false);

// A JSON array of the items (each one JSON value). With strays, one of them, in turn, stands
// before the first item and after every item: malformed entries among valid ones.
std::string renderArray(const std::vector<std::string> &items, std::span<const char *const> strays = {});

// Formatting shared by the renderers (exposed for the tests and benchmarks).
void appendJsonString(std::string &out, std::string_view text);
void appendFixed(std::string &out, double value, int decimals);
void appendInt(std::string &out, std::int64_t value);

} // namespace feedsim
