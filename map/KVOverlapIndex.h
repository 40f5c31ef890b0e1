#pragma once

#include "platform/geo/Geometry.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// The positions of the annotations shown on the visible map at the start of a fill tick,
// bucketed by the size of the overlap box, so that "is anything shown within this aircraft's
// box" costs a look at four buckets instead of a scan of the whole map.
class KVOverlapIndex
{
public:
    // `box` is the map size of the overlap box (12 x 12 view points at the current zoom).
    KVOverlapIndex(const std::vector<platform::MapPoint> &points, const platform::MapSize &box);

    // Number of indexed points inside the box centred on `center` (half-open like MapRect).
    std::size_t countInBox(const platform::MapPoint &center) const;
    bool anyInBox(const platform::MapPoint &center) const { return countInBox(center) > 0; }

    // Number of indexed points inside a rect (any size; a plain scan).
    std::size_t countInRect(const platform::MapRect &rect) const;

    std::size_t size() const { return m_points.size(); }

private:
    static uint64_t key(int64_t cx, int64_t cy);
    int64_t cellX(double x) const;
    int64_t cellY(double y) const;

    std::vector<platform::MapPoint> m_points;
    double m_w;
    double m_h;
    std::unordered_map<uint64_t, std::vector<platform::MapPoint>> m_cells;
};
