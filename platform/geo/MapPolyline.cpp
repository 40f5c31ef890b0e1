#include "platform/geo/MapPolyline.h"

#include <algorithm>
#include <cmath>

namespace platform {

MapPolyline::MapPolyline(std::vector<MapPoint> points) : m_points(std::move(points))
{
    // Unwrap x so that every step takes the short way round.
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        const double dx = m_points[i].x - m_points[i - 1].x;
        m_points[i].x -= std::round(dx / kMapWorldSize) * kMapWorldSize;
    }
    // Keep the line's west end inside the world, so the map finds it among its copies.
    if (!m_points.empty()) {
        double minX = m_points.front().x;
        for (const MapPoint &p : m_points)
            minX = std::min(minX, p.x);
        const double shift = -std::floor(minX / kMapWorldSize) * kMapWorldSize;
        if (shift != 0.0)
            for (MapPoint &p : m_points)
                p.x += shift;
    }
    for (const MapPoint &p : m_points)
        m_bounds = m_bounds.united(MapRect{p, {0.0, 0.0}});
}

MapPolyline MapPolyline::fromCoordinates(const std::vector<Coordinate> &coordinates)
{
    std::vector<MapPoint> points;
    points.reserve(coordinates.size());
    for (const Coordinate &c : coordinates)
        points.push_back(mapPointForCoordinate(c));
    return MapPolyline(std::move(points));
}

Coordinate MapPolyline::coordinate() const
{
    if (m_bounds.isNull())
        return {};
    Coordinate c = coordinateForMapPoint(m_bounds.center());
    c.longitude = wrapLongitude(c.longitude);
    return c;
}

} // namespace platform
