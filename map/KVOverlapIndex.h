#pragma once

#include "platform/geo/Geometry.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// The positions of the annotations shown on the map, bucketed by the size of the overlap box,
// so that "what is shown within this aircraft's box" costs a look at a few buckets instead of a
// scan of the whole map (the fill tick asks it for every candidate, the cull pass for every
// aircraft shown).
class KVOverlapIndex
{
public:
    // `box` is the map size of the overlap box (12 x 12 view points at the current zoom).
    KVOverlapIndex(const std::vector<platform::MapPoint> &points, const platform::MapSize &box);

    // Number of indexed points inside the box centred on `center` (half-open like MapRect).
    std::size_t countInBox(const platform::MapPoint &center) const;
    bool anyInBox(const platform::MapPoint &center) const { return countInBox(center) > 0; }

    // The positions (indices into the points given) of the points inside the box centred on
    // `center`, in ascending order; the world wraps east-west, as MapRect::containsWrapped.
    std::vector<std::size_t> indicesInBox(const platform::MapPoint &center) const;

    // Number of indexed points inside a rect (any size; a plain scan).
    std::size_t countInRect(const platform::MapRect &rect) const;

    std::size_t size() const { return m_points.size(); }

private:
    static uint64_t key(int64_t cx, int64_t cy);
    // Calls `visit(index)` for every point inside the box (not wrapped).
    template <typename Visit>
    void forEachInBox(const platform::MapRect &box, Visit &&visit) const;
    int64_t cellX(double x) const;
    int64_t cellY(double y) const;

    std::vector<platform::MapPoint> m_points;
    double m_w;
    double m_h;
    std::unordered_map<uint64_t, std::vector<std::size_t>> m_cells; // indices into m_points
};
