#pragma once

#include "platform/geo/MapMultiPoint.h"

#include <vector>

namespace platform {

// A closed area of map points (closed implicitly from the last point to the first).
class MapPolygon : public MapMultiPoint {
public:
    explicit MapPolygon(std::vector<MapPoint> points) : MapMultiPoint(std::move(points)) {}
    static MapPolygon fromCoordinates(const std::vector<Coordinate> &coordinates)
    {
        return MapPolygon(mapPointsForCoordinates(coordinates));
    }
};

} // namespace platform
