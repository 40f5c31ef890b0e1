#pragma once

#include "platform/geo/MapMultiPoint.h"

#include <vector>

namespace platform {

// An open line through map points, in order. Consecutive points are joined the short way
// around the world: a step of more than half the world east or west continues past the
// antimeridian instead of crossing the whole map, so the points kept here may lie outside
// [0, kMapWorldSize) in x (the map draws the copies that show); the line's west end is kept
// inside the world.
class MapPolyline : public MapMultiPoint {
public:
    explicit MapPolyline(std::vector<MapPoint> points);
    static MapPolyline fromCoordinates(const std::vector<Coordinate> &coordinates)
    {
        return MapPolyline(mapPointsForCoordinates(coordinates));
    }

    // The centre of the bounding rect, its longitude in [-180, 180).
    Coordinate coordinate() const override;

private:
    // The points with x unwrapped step by step, west end inside the world.
    static std::vector<MapPoint> unwrapped(std::vector<MapPoint> points);
};

} // namespace platform
