#pragma once

#include "platform/geo/MapOverlay.h"

#include <vector>

namespace platform {

// An overlay made of map points in order (the common part of polygons and polylines): the
// points and the rect that bounds them.
class MapMultiPoint : public MapOverlay {
public:
    const std::vector<MapPoint> &points() const { return m_points; }
    std::size_t pointCount() const { return m_points.size(); }

    // The centre of the bounding rect.
    Coordinate coordinate() const override;
    MapRect boundingMapRect() const override { return m_bounds; }

    // The map points of coordinates, in order.
    static std::vector<MapPoint> mapPointsForCoordinates(const std::vector<Coordinate> &coordinates);

protected:
    explicit MapMultiPoint(std::vector<MapPoint> points);

private:
    std::vector<MapPoint> m_points;
    MapRect m_bounds = MapRect::null();
};

} // namespace platform
