#pragma once

#include <algorithm>
#include <cmath>

namespace platform {

// A geographic position in degrees.
struct Coordinate {
    double latitude = 0.0;
    double longitude = 0.0;
    friend bool operator==(const Coordinate &, const Coordinate &) = default;
};

// A point on the projected (Web Mercator) world of kMapWorldSize x kMapWorldSize points,
// x growing east from the antimeridian and y growing south from the top edge.
struct MapPoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const MapPoint &, const MapPoint &) = default;
};

inline constexpr double kMapWorldSize = 268435456.0; // 2^28
inline constexpr double kMaxMercatorLatitude = 85.05112877980659;

inline MapPoint mapPointForCoordinate(Coordinate c)
{
    const double lat = std::clamp(c.latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude);
    const double x = (c.longitude + 180.0) / 360.0 * kMapWorldSize;
    const double s = std::sin(lat * M_PI / 180.0);
    const double y = (0.5 - std::log((1.0 + s) / (1.0 - s)) / (4.0 * M_PI)) * kMapWorldSize;
    return {x, y};
}

inline Coordinate coordinateForMapPoint(MapPoint p)
{
    const double lon = p.x / kMapWorldSize * 360.0 - 180.0;
    const double n = M_PI - 2.0 * M_PI * p.y / kMapWorldSize;
    const double lat = 180.0 / M_PI * std::atan(std::sinh(n));
    return {lat, lon};
}

} // namespace platform
