/*
 * Unwraps polyline x values step by step and reports its centre with a wrapped longitude.
 */
#include "platform/geo/MapPolyline.h"

#include <algorithm>
#include <cmath>

namespace platform {

MapPolyline::MapPolyline(std::vector<MapPoint> points) : MapMultiPoint(unwrapped(std::move(points))) {}

std::vector<MapPoint> MapPolyline::unwrapped(std::vector<MapPoint> points)
{
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double dx = points[i].x - points[i - 1].x;
        // Compares with the already-adjusted previous point; e.g. 250M then 10M: dx/world ≈ -0.89
        // rounds to -1, so 10M becomes about 278M.
        points[i].x -= std::round(dx / kMapWorldSize) * kMapWorldSize;
    }
    if (points.empty())
        return points;
    double minX = points.front().x;
    for (const MapPoint &p : points)
        minX = std::min(minX, p.x);
    // Whole-world shift putting the smallest x in [0, kMapWorldSize).
    const double shift = -std::floor(minX / kMapWorldSize) * kMapWorldSize;
    if (shift != 0.0)
        for (MapPoint &p : points)
            p.x += shift;
    return points;
}

Coordinate MapPolyline::coordinate() const
{
    Coordinate c = MapMultiPoint::coordinate();
    c.longitude = wrapLongitude(c.longitude);
    return c;
}

} // namespace platform
