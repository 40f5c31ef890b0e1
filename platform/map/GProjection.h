#pragma once

#include "platform/map/MapViewport.h"

#include <QPointF>

namespace platform {

// The four corners of what the second engine's view shows.
struct GVisibleRegion {
    Coordinate nearLeft;
    Coordinate nearRight;
    Coordinate farLeft;
    Coordinate farRight;
};

// Conversions between the second engine's view points and coordinates, for the camera at the
// time the projection was taken. Points outside the view convert too (their coordinates lie
// beyond the visible region; latitudes run out at the Mercator limit).
class GProjection {
public:
    GProjection() = default;
    explicit GProjection(const MapViewport &viewport) : m_viewport(viewport) {}

    QPointF pointForCoordinate(Coordinate coordinate) const;
    Coordinate coordinateForPoint(QPointF point) const;
    bool containsCoordinate(Coordinate coordinate) const;
    GVisibleRegion visibleRegion() const;
    // Map points per view point at the camera's zoom.
    double pointsForMeters(double meters, Coordinate at) const;

    const MapViewport &viewport() const { return m_viewport; }

private:
    MapViewport m_viewport;
};

} // namespace platform
