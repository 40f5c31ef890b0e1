#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace feedsim {

struct AdvisoryPoint {
    double lat = 0;
    double lon = 0; // in [-180, 180)
};

// One volcanic-ash advisory area: the outline of a plume, its points in order (closed
// implicitly from the last to the first).
struct AdvisoryArea {
    std::string id;
    std::vector<AdvisoryPoint> points;
};

// The advisories in force at a moment of server time: the plumes of two to four real volcanoes
// (their number changes every half hour), each turning and stretching slowly with the wind so
// that consecutive replies drift a little. With crossAntimeridian one more plume, from the
// western Aleutians, reaches from 179.6 E across 180 degrees to about 176 W.
std::vector<AdvisoryArea> volcanoAdvisories(std::int64_t serverTime, bool crossAntimeridian);

// {"<id>": [{"lat": 37.75, "lon": 14.99}, ...], ...}. With badPoints the reply also carries
// values that do not fit among the valid ones: points whose latitude is a text, lacks, or lies
// outside the world, an area that is an object, one that is a number and one of two points.
std::string renderAdvisories(const std::vector<AdvisoryArea> &areas, bool badPoints);

} // namespace feedsim
