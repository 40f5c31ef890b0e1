#pragma once

#include "platform/geo/MapOverlay.h"

#include <vector>

namespace platform {

// An open line through map points, in order. Consecutive points are joined the short way
// around the world: a step of more than half the world east or west continues past the
// antimeridian instead of crossing the whole map, so the points kept here may lie outside
// [0, kMapWorldSize) in x (the map draws the copies that show).
class MapPolyline : public MapOverlay {
public:
    explicit MapPolyline(std::vector<MapPoint> points);
    static MapPolyline fromCoordinates(const std::vector<Coordinate> &coordinates);

    const std::vector<MapPoint> &points() const { return m_points; }
    std::size_t pointCount() const { return m_points.size(); }

    // The centre of the bounding rect.
    Coordinate coordinate() const override;
    MapRect boundingMapRect() const override { return m_bounds; }

private:
    std::vector<MapPoint> m_points;
    MapRect m_bounds = MapRect::null();
};

} // namespace platform
