/*
 * Answers projection queries for a copy of a viewport, passing point and coordinate conversions to
 * it and building the corner region and meter scale from them.
 */
#include "platform/map/GProjection.h"

namespace platform {

QPointF GProjection::pointForCoordinate(Coordinate coordinate) const
{
    return m_viewport.pointForCoordinate(coordinate);
}

Coordinate GProjection::coordinateForPoint(QPointF point) const
{
    return m_viewport.coordinateForPoint(point);
}

bool GProjection::containsCoordinate(Coordinate coordinate) const
{
    return m_viewport.visibleMapRect().containsWrapped(mapPointForCoordinate(coordinate));
}

// View y grows downward, so the near corners are the bottom ones (y = h) and the far corners the
// top ones (y = 0).
GVisibleRegion GProjection::visibleRegion() const
{
    const double w = m_viewport.size.width(), h = m_viewport.size.height();
    return {coordinateForPoint({0.0, h}), coordinateForPoint({w, h}), coordinateForPoint({0.0, 0.0}),
            coordinateForPoint({w, 0.0})};
}

double GProjection::pointsForMeters(double meters, Coordinate at) const
{
    // Meters become map points at the latitude, then view points through the viewport's zoom
    // scale.
    return meters * mapPointsPerMeterAtLatitude(at.latitude) * m_viewport.zoomScale();
}

} // namespace platform
