/*
 * Buckets the given points in a grid whose cells are one overlap box wide and high, keyed by the
 * packed cell coordinates. A box query visits the few cells the box spans and then tests each
 * point there exactly. A rect count scans every point.
 */
#include "map/KVOverlapIndex.h"

#include <algorithm>
#include <cmath>

using platform::MapPoint;
using platform::MapRect;

KVOverlapIndex::KVOverlapIndex(const std::vector<MapPoint> &points, const platform::MapSize &box)
    : m_points(points)
    , m_w(std::max(std::abs(box.width), 1e-9))
    , m_h(std::max(std::abs(box.height), 1e-9))
{
    m_cells.reserve(points.size() * 2 + 1);
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const MapPoint &p = m_points[i];
        // Non-finite points stay in m_points, so every index keeps its place, but they go in no
        // bucket.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        m_cells[key(cellX(p.x), cellY(p.y))].push_back(i);
    }
}

uint64_t KVOverlapIndex::key(int64_t cx, int64_t cy)
{
    // Each coordinate keeps its low 32 bits. Cells that share a key only add points that the exact
    // contains test then drops.
    return (uint64_t(uint32_t(int32_t(cx))) << 32) | uint64_t(uint32_t(int32_t(cy)));
}

int64_t KVOverlapIndex::cellX(double x) const { return int64_t(std::floor(x / m_w)); }
int64_t KVOverlapIndex::cellY(double y) const { return int64_t(std::floor(y / m_h)); }

template <typename Visit>
void KVOverlapIndex::forEachInBox(const MapRect &box, Visit &&visit) const
{
    // A box of one cell's size touches at most two cells along each axis.
    const int64_t x0 = cellX(box.minX()), x1 = cellX(box.maxX());
    const int64_t y0 = cellY(box.minY()), y1 = cellY(box.maxY());
    // With cells 10 wide, a box from x 95 to 105 visits cells 9 and 10.
    for (int64_t cx = x0; cx <= x1; ++cx) {
        for (int64_t cy = y0; cy <= y1; ++cy) {
            const auto it = m_cells.find(key(cx, cy));
            if (it == m_cells.end())
                continue;
            for (std::size_t i : it->second) {
                if (box.contains(m_points[i]))
                    visit(i);
            }
        }
    }
}

std::size_t KVOverlapIndex::countInBox(const MapPoint &center) const
{
    std::size_t n = 0;
    forEachInBox(MapRect{{center.x - m_w / 2.0, center.y - m_h / 2.0}, {m_w, m_h}}, [&n](std::size_t) { ++n; });
    return n;
}

std::vector<std::size_t> KVOverlapIndex::indicesInBox(const MapPoint &center) const
{
    std::vector<std::size_t> out;
    const auto add = [&out](std::size_t i) { out.push_back(i); };
    // A point a world east or west of the box is in it too: look at the box and its two copies.
    for (const double shift : {0.0, -platform::kMapWorldSize, platform::kMapWorldSize})
        forEachInBox(MapRect{{center.x + shift - m_w / 2.0, center.y - m_h / 2.0}, {m_w, m_h}}, add);
    // A point found by more than one shifted box is listed once.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::size_t KVOverlapIndex::countInRect(const MapRect &rect) const
{
    std::size_t n = 0;
    for (const MapPoint &p : m_points) {
        if (rect.containsWrapped(p))
            ++n;
    }
    return n;
}
