#include "tools/feedsim/src/VolcanoAdvisories.h"

#include "tools/feedsim/src/Geo.h"
#include "tools/feedsim/src/Render.h"

#include <cmath>

namespace feedsim {

namespace {

struct Volcano {
    const char *id;
    double lat;
    double lon;
    double windFrom; // mean direction the plume points to, degrees clockwise from north
};

constexpr Volcano kVolcanoes[] = {
    {"VA-ETNA", 37.751, 14.994, 110.0},
    {"VA-SAKURAJIMA", 31.593, 130.657, 70.0},
    {"VA-POPOCATEPETL", 19.023, -98.622, 250.0},
    {"VA-SHEVELUCH", 56.653, 161.360, 40.0},
};
constexpr Volcano kAleutian = {"VA-SEMISOPOCHNOI", 51.930, 179.580, 85.0};

// The outline of a plume from the vent, `length` degrees long along `bearing`, widening from
// the vent to a rounded far end.
AdvisoryArea plume(const Volcano &v, double bearing, double length)
{
    const double b = bearing * geo::kDegToRad;
    const double east = std::sin(b), north = std::cos(b);
    const double lonScale = 1.0 / std::cos(v.lat * geo::kDegToRad);
    // Along the axis (fraction of the length) and across it (degrees to the right of the axis).
    static constexpr double kShape[][2] = {{0.0, -0.08}, {0.35, -0.22}, {0.75, -0.34}, {1.0, -0.18}, {1.08, 0.0},
                                           {1.0, 0.18},  {0.75, 0.34},  {0.35, 0.22},  {0.0, 0.08}};
    AdvisoryArea area;
    area.id = v.id;
    for (const auto &s : kShape) {
        const double along = s[0] * length;
        const double across = s[1] * length;
        const double dNorth = along * north - across * east;
        const double dEast = along * east + across * north;
        area.points.push_back({v.lat + dNorth, geo::normalizeLongitude(v.lon + dEast * lonScale)});
    }
    return area;
}

} // namespace

std::vector<AdvisoryArea> volcanoAdvisories(std::int64_t serverTime, bool crossAntimeridian)
{
    const double t = double(serverTime);
    const int count = 2 + int((serverTime / 1800) % 3);
    std::vector<AdvisoryArea> out;
    for (int i = 0; i < count; ++i) {
        const Volcano &v = kVolcanoes[i];
        const double phase = 2.0 * geo::kPi * (t / 21600.0 + i / 4.0);
        const double bearing = v.windFrom + 25.0 * std::sin(phase);
        const double length = 1.3 + 0.4 * std::sin(2.0 * geo::kPi * t / 14400.0 + i);
        out.push_back(plume(v, bearing, length));
    }
    if (crossAntimeridian)
        out.push_back(plume(kAleutian, kAleutian.windFrom + 5.0 * std::sin(2.0 * geo::kPi * t / 21600.0), 3.2));
    return out;
}

std::string renderAdvisories(const std::vector<AdvisoryArea> &areas, bool badPoints)
{
    std::string out = "{";
    bool firstArea = true;
    for (std::size_t a = 0; a < areas.size(); ++a) {
        const AdvisoryArea &area = areas[a];
        if (!firstArea)
            out += ',';
        firstArea = false;
        appendJsonString(out, area.id);
        out += ":[";
        for (std::size_t i = 0; i < area.points.size(); ++i) {
            if (i)
                out += ',';
            out += "{\"lat\":";
            appendFixed(out, area.points[i].lat, 4);
            out += ",\"lon\":";
            appendFixed(out, area.points[i].lon, 4);
            out += '}';
            // Stray points after the second point of each area: a text latitude, a missing one,
            // one beyond the pole.
            if (badPoints && i == 1) {
                out += ",{\"lat\":\"37.5\",\"lon\":15.0},{\"lon\":15.1},{\"lat\":123.0,\"lon\":15.2}";
                out += ",{\"lat\":null,\"lon\":15.3},[37.6,15.4]";
            }
        }
        out += ']';
    }
    if (badPoints) {
        if (!firstArea)
            out += ',';
        out += "\"VA-BAD-OBJECT\":{\"lat\":10.0,\"lon\":10.0},\"VA-BAD-NUMBER\":42,"
               "\"VA-BAD-SHORT\":[{\"lat\":10.0,\"lon\":10.0},{\"lat\":11.0,\"lon\":10.0}]";
    }
    out += '}';
    return out;
}

} // namespace feedsim
