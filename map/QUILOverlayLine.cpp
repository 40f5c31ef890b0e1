/*
 * Builds the track line by converting each coordinate to a map point in order while keeping the
 * altitudes exactly as given, and answers the map's questions about its position and extent.
 */
#include "map/QUILOverlayLine.h"

#include <cmath>

QUILOverlayLine::QUILOverlayLine(const std::vector<platform::Coordinate> &mapPoints,
                                 const std::vector<double> &heights)
    : m_heights(heights)
{
    m_points.reserve(mapPoints.size());
    for (const platform::Coordinate &c : mapPoints)
        m_points.push_back(platform::mapPointForCoordinate(c));
}

std::shared_ptr<QUILOverlayLine> QUILOverlayLine::create(const std::vector<platform::Coordinate> &mapPoints,
                                                         const std::vector<double> &heights)
{
    // An empty track gives no line at all, so the map never receives an overlay without a first
    // point to report as its coordinate.
    if (mapPoints.empty())
        return nullptr;
    return std::make_shared<QUILOverlayLine>(mapPoints, heights);
}

platform::Coordinate QUILOverlayLine::coordinate() const
{
    if (m_points.empty())
        return {NAN, NAN};
    return platform::coordinateForMapPoint(m_points.front());
}

platform::MapRect QUILOverlayLine::boundingMapRect() const
{
    return platform::MapRect::world();
}
