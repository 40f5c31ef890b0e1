#pragma once

#include "platform/geo/Geometry.h"

#include <mutex>

namespace korvane::test {

// Stands in for an aircraft where only its position matters (the spatial index): the map point
// behind a small lock, read through an accessor and written in place, as the feed's merge moves
// an aircraft while the map reads it. Header-only, shared by the tests and the benchmarks.
class LockedMapObject
{
public:
    explicit LockedMapObject(platform::MapPoint point) : m_point(point) {}

    platform::MapPoint mapPoint() const
    {
        std::lock_guard lock(m_mutex);
        return m_point;
    }
    void setMapPoint(platform::MapPoint point)
    {
        std::lock_guard lock(m_mutex);
        m_point = point;
    }

private:
    mutable std::mutex m_mutex;
    platform::MapPoint m_point;
};

} // namespace korvane::test
