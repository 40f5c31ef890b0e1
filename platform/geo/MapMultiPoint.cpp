/*
 * Holds ordered map points with their bounding rect; projects coordinate lists in order.
 */
#include "platform/geo/MapMultiPoint.h"

namespace platform {

MapMultiPoint::MapMultiPoint(std::vector<MapPoint> points) : m_points(std::move(points))
{
    // Bounds start null, so the first zero-size point rect becomes them; with no points they stay
    // null.
    for (const MapPoint &p : m_points)
        m_bounds = m_bounds.united(MapRect{p, {0.0, 0.0}});
}

std::vector<MapPoint> MapMultiPoint::mapPointsForCoordinates(const std::vector<Coordinate> &coordinates)
{
    std::vector<MapPoint> points;
    points.reserve(coordinates.size());
    for (const Coordinate &c : coordinates)
        points.push_back(mapPointForCoordinate(c));
    return points;
}

Coordinate MapMultiPoint::coordinate() const
{
    // No points: the default coordinate (0, 0).
    if (m_bounds.isNull())
        return {};
    return coordinateForMapPoint(m_bounds.center());
}

} // namespace platform
