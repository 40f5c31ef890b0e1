#pragma once

#include "platform/geo/MapOverlay.h"

#include <vector>

namespace platform {

// A closed area of map points (closed implicitly from the last point to the first).
class MapPolygon : public MapOverlay {
public:
    explicit MapPolygon(std::vector<MapPoint> points);
    static MapPolygon fromCoordinates(const std::vector<Coordinate> &coordinates);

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
