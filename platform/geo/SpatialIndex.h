#pragma once

#include "platform/geo/Geometry.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

// Reads an object's current map point: obj.mapPoint() when the type has such a method,
// otherwise the field obj.mapPoint.
struct MapPointOf {
    template <class T>
    MapPoint operator()(const T &obj) const
    {
        if constexpr (requires { obj.mapPoint(); })
            return obj.mapPoint();
        else
            return obj.mapPoint;
    }
};

// Reads an object's map point from its coordinate (obj.coordinate()).
struct CoordinateMapPointOf {
    template <class T>
    MapPoint operator()(const T &obj) const
    {
        return mapPointForCoordinate(obj.coordinate());
    }
};

// The hidden index behind a map view: an insertion-ordered set of shared objects, compared by
// identity, that answers "which objects lie in this map rect" and "how many".
//
// Objects move in place (their map point changes between queries). The index answers from the
// positions it read at its last refresh: call positionsChanged() after moving objects (for
// example after each feed merge) and the next query reads every position again and rebuilds
// its grid (one pass, about 100 microseconds for 15,000 objects), or refreshPositions() to do
// that at once; objectMoved() reads one object's position again at once, for a few moves.
// Adding or removing objects marks the index for a refresh too.
//
// Queries treat the world as wrapping east-west: a rect that reaches past the antimeridian also
// finds the objects at the west edge of the world. Results come in insertion order.
//
// Not thread-safe: use one thread (the map's, the main thread), except positionsChanged(),
// which any thread may call. The position accessor must be safe to call from that thread.
template <class T, class PointOf = MapPointOf>
class SpatialIndex {
public:
    using Pointer = std::shared_ptr<T>;

    explicit SpatialIndex(PointOf pointOf = PointOf()) : m_pointOf(pointOf) {}

    // Adds the objects not yet held, at the end, in the given order. Returns how many were new.
    template <class Range>
    std::size_t addObjects(const Range &objects)
    {
        std::size_t added = 0;
        for (const auto &obj : objects) {
            if (!obj || m_slot.count(obj.get()))
                continue;
            m_slot.emplace(obj.get(), m_objects.size());
            m_objects.push_back(obj);
            ++added;
        }
        if (added)
            m_stale.store(true, std::memory_order_relaxed);
        return added;
    }
    bool addObject(const Pointer &obj) { return addObjects(std::array<Pointer, 1>{obj}) == 1; }

    // Removes the objects held; absent ones are ignored. Returns how many were removed.
    template <class Range>
    std::size_t removeObjects(const Range &objects)
    {
        std::size_t removed = 0;
        for (const auto &obj : objects) {
            if (!obj)
                continue;
            auto it = m_slot.find(obj.get());
            if (it == m_slot.end())
                continue;
            m_objects[it->second].reset();
            m_slot.erase(it);
            ++removed;
        }
        if (removed)
            compact();
        return removed;
    }
    bool removeObject(const Pointer &obj) { return removeObjects(std::array<Pointer, 1>{obj}) == 1; }

    void removeAllObjects()
    {
        m_objects.clear();
        m_slot.clear();
        m_stale.store(true, std::memory_order_relaxed);
    }

    bool contains(const T *obj) const { return m_slot.count(obj) != 0; }
    bool contains(const Pointer &obj) const { return obj && contains(obj.get()); }
    std::size_t count() const { return m_objects.size(); }
    bool empty() const { return m_objects.empty(); }

    // Every object, in insertion order. The reference stays valid until the next change.
    const std::vector<Pointer> &objects() const { return m_objects; }
    // A copy of every object, in insertion order, safe to hand to another thread.
    std::vector<Pointer> snapshot() const { return m_objects; }

    // Marks the positions as changed; the next query reads them again. Any thread.
    void positionsChanged() { m_stale.store(true, std::memory_order_relaxed); }

    // Reads the position of one object again now (one that is not held is ignored), without
    // the pass over every object that positionsChanged() costs: for the few objects a move step
    // changes. An object that stays in its grid cell is updated in place; one that leaves its
    // cell is answered from a short list of moved objects until the next rebuild, which comes
    // once that list grows long (more than a sixteenth of the objects, and more than 256): the
    // next query then reads every position again, as after positionsChanged().
    void objectMoved(const T *obj)
    {
        if (!obj || m_stale.load(std::memory_order_relaxed) || m_cellStart.empty())
            return; // the next query reads every position anyway
        const auto slot = m_slot.find(obj);
        if (slot == m_slot.end())
            return;
        const uint32_t i = uint32_t(slot->second);
        uint32_t cell = kNoCell;
        MapPoint p = m_pointOf(*obj);
        if (std::isfinite(p.x) && std::isfinite(p.y)) {
            p.x = wrapMapX(p.x);
            cell = cellIndex(p);
        } else {
            p = {NAN, NAN}; // found by no rect
        }
        if (m_movedAt[i] != kNotMoved) {
            m_moved[m_movedAt[i]] = Entry{p.x, p.y, i};
            return;
        }
        Entry &entry = m_entries[m_entryAt[i]];
        if (cell == m_cells[i]) {
            entry.x = p.x;
            entry.y = p.y;
            return;
        }
        // Out of its cell: the grid entry is left behind as a blank that no rect finds.
        entry.x = NAN;
        entry.y = NAN;
        if (m_cells[i] != kNoCell)
            m_blankCells[m_cells[i] >> 6] |= uint64_t(1) << (m_cells[i] & 63);
        m_movedAt[i] = uint32_t(m_moved.size());
        m_moved.push_back(Entry{p.x, p.y, i});
        if (m_moved.size() > std::max<std::size_t>(kMinMovedBeforeRebuild, m_objects.size() / 16))
            m_stale.store(true, std::memory_order_relaxed);
    }

    // Reads every object's position now and rebuilds the grid.
    void refreshPositions()
    {
        m_stale.store(false, std::memory_order_relaxed);
        rebuild();
    }

    // The objects whose point lies in the rect (see MapRect::contains), in insertion order.
    std::vector<Pointer> objectsInMapRect(const MapRect &rect) const
    {
        std::vector<Pointer> result;
        result.reserve(64);
        forEachIndexInRect(rect, [&](uint32_t i) { result.push_back(m_objects[i]); });
        return result;
    }

    // As objectsInMapRect(), but only counts.
    std::size_t countInMapRect(const MapRect &rect) const
    {
        std::size_t total = 0;
        forEachCellInRect(
            rect, [&](uint32_t first, uint32_t last) { total += last - first; }, [&](const Entry &) { ++total; });
        return total;
    }

    // Calls f(object) for each object in the rect, in insertion order.
    template <class F>
    void forEachInMapRect(const MapRect &rect, F &&f) const
    {
        forEachIndexInRect(rect, [&](uint32_t i) { f(m_objects[i]); });
    }

private:
    static constexpr int kGridBits = 8;
    static constexpr uint32_t kGrid = 1u << kGridBits; // 256 x 256 cells
    static constexpr double kCellSize = kMapWorldSize / kGrid;

    struct Entry {
        double x;
        double y;
        uint32_t index;
    };

    // The bucket of objects without a usable position, past the grid's cells.
    static constexpr uint32_t kNoCell = kGrid * kGrid;
    static constexpr uint32_t kNotMoved = UINT32_MAX;
    // Objects moved out of their cells answered from the moved list before the grid is built
    // again: at least this many, or a sixteenth of the objects.
    static constexpr std::size_t kMinMovedBeforeRebuild = 256;

    static uint32_t cellIndex(MapPoint p) { return uint32_t(cellOf(p.y)) * kGrid + uint32_t(cellOf(p.x)); }
    bool hasBlanks(uint32_t cell) const { return (m_blankCells[cell >> 6] >> (cell & 63)) & 1u; }

    static int cellOf(double v)
    {
        const int c = int(v / kCellSize);
        return std::clamp(c, 0, int(kGrid) - 1);
    }
    static void cellRange(const MapRect &r, int &cx0, int &cy0, int &cx1, int &cy1)
    {
        cx0 = cellOf(r.minX());
        cy0 = cellOf(r.minY());
        cx1 = cellOf(std::nextafter(r.maxX(), -INFINITY));
        cy1 = cellOf(std::nextafter(r.maxY(), -INFINITY));
    }

    void compact()
    {
        std::size_t w = 0;
        for (std::size_t r = 0; r < m_objects.size(); ++r) {
            if (!m_objects[r])
                continue;
            if (w != r) {
                m_objects[w] = std::move(m_objects[r]);
                m_slot[m_objects[w].get()] = w;
            }
            ++w;
        }
        m_objects.resize(w);
        m_stale.store(true, std::memory_order_relaxed);
    }

    void ensureFresh() const
    {
        if (m_stale.load(std::memory_order_relaxed) || m_cellStart.empty()) {
            m_stale.store(false, std::memory_order_relaxed);
            const_cast<SpatialIndex *>(this)->rebuild();
        }
    }

    // Counting sort of the objects into the grid's cells; within a cell, insertion order.
    void rebuild()
    {
        const std::size_t n = m_objects.size();
        m_points.resize(n);
        m_cells.resize(n);
        // One bucket per cell plus one, past the grid, for objects without a usable position.
        m_cellStart.assign(std::size_t(kNoCell) + 2, 0);
        for (std::size_t i = 0; i < n; ++i) {
            MapPoint p = m_pointOf(*m_objects[i]);
            uint32_t c = kNoCell;
            if (std::isfinite(p.x) && std::isfinite(p.y)) {
                p.x = wrapMapX(p.x);
                c = cellIndex(p);
            }
            m_points[i] = p;
            m_cells[i] = c;
            ++m_cellStart[c + 1];
        }
        for (std::size_t c = 1; c < m_cellStart.size(); ++c)
            m_cellStart[c] += m_cellStart[c - 1];
        m_entries.resize(n);
        m_entryAt.resize(n);
        m_fill.assign(m_cellStart.begin(), m_cellStart.end() - 1);
        for (std::size_t i = 0; i < n; ++i) {
            const uint32_t c = m_cells[i];
            m_entryAt[i] = m_fill[c];
            m_entries[m_fill[c]++] = Entry{m_points[i].x, m_points[i].y, uint32_t(i)};
        }
        m_movedAt.assign(n, kNotMoved);
        m_moved.clear();
        m_blankCells.assign((std::size_t(kNoCell) + 63) / 64, 0);
    }

    // The grid walk behind every rect query: for each part of the rect (two when it reaches past
    // the antimeridian) and each non-empty cell it touches, whole(first, last) with the range of
    // the cell's entries when the cell lies wholly inside the part (no test per object), else
    // edge(entry) for each entry of the cell that lies in the part. Cells in grid order, a cell's
    // entries in insertion order.
    template <class Whole, class Edge>
    void forEachCellInRect(const MapRect &rect, Whole &&whole, Edge &&edge) const
    {
        ensureFresh();
        std::array<MapRect, 2> parts;
        const int n = rect.wrappedParts(parts);
        for (int p = 0; p < n; ++p) {
            const MapRect &r = parts[p];
            int cx0, cy0, cx1, cy1;
            cellRange(r, cx0, cy0, cx1, cy1);
            for (int cy = cy0; cy <= cy1; ++cy) {
                const double cellMinY = cy * kCellSize;
                const bool innerY = cellMinY >= r.minY() && cellMinY + kCellSize <= r.maxY();
                for (int cx = cx0; cx <= cx1; ++cx) {
                    const uint32_t cell = uint32_t(cy) * kGrid + uint32_t(cx);
                    const uint32_t b = m_cellStart[cell], e = m_cellStart[cell + 1];
                    if (b == e)
                        continue;
                    const double cellMinX = cx * kCellSize;
                    if (innerY && cellMinX >= r.minX() && cellMinX + kCellSize <= r.maxX() && !hasBlanks(cell)) {
                        whole(b, e);
                        continue;
                    }
                    // Blanks left by moved objects fail every comparison.
                    for (uint32_t k = b; k < e; ++k) {
                        const Entry &en = m_entries[k];
                        if (en.x >= r.minX() && en.x < r.maxX() && en.y >= r.minY() && en.y < r.maxY())
                            edge(en);
                    }
                }
            }
            for (const Entry &en : m_moved) {
                if (en.x >= r.minX() && en.x < r.maxX() && en.y >= r.minY() && en.y < r.maxY())
                    edge(en);
            }
        }
    }

    // Calls f(index) for each object in the rect, in insertion order.
    template <class F>
    void forEachIndexInRect(const MapRect &rect, F &&f) const
    {
        std::vector<uint32_t> hits;
        bool ascending = true; // in insertion order already (hits from one cell, for one)
        const auto hit = [&](uint32_t index) {
            ascending = ascending && (hits.empty() || hits.back() < index);
            hits.push_back(index);
        };
        forEachCellInRect(
            rect,
            [&](uint32_t first, uint32_t last) {
                for (uint32_t k = first; k < last; ++k)
                    hit(m_entries[k].index);
            },
            [&](const Entry &en) { hit(en.index); });
        if (ascending) {
            for (uint32_t i : hits)
                f(i);
            return;
        }
        if (hits.size() < 256) {
            std::sort(hits.begin(), hits.end());
            for (uint32_t i : hits)
                f(i);
            return;
        }
        // Many hits: put them back in insertion order through a bit set, in one pass.
        std::vector<uint64_t> bits((m_objects.size() + 63) / 64, 0);
        for (uint32_t i : hits)
            bits[i >> 6] |= uint64_t(1) << (i & 63);
        for (std::size_t w = 0; w < bits.size(); ++w) {
            uint64_t word = bits[w];
            while (word) {
                const int bit = std::countr_zero(word);
                word &= word - 1;
                f(uint32_t(w * 64 + bit));
            }
        }
    }

    PointOf m_pointOf;
    std::vector<Pointer> m_objects;
    std::unordered_map<const T *, std::size_t> m_slot;
    mutable std::atomic<bool> m_stale{true};

    // The grid, as of the last refresh.
    std::vector<MapPoint> m_points;
    std::vector<uint32_t> m_cells;
    std::vector<uint32_t> m_cellStart;
    std::vector<uint32_t> m_fill;
    std::vector<Entry> m_entries;
    // Since the last rebuild: where each object's grid entry is, the objects moved out of their
    // cells (and where each is in that list), and the cells holding blanks they left behind.
    std::vector<uint32_t> m_entryAt;
    std::vector<uint32_t> m_movedAt;
    std::vector<Entry> m_moved;
    std::vector<uint64_t> m_blankCells;
};

} // namespace platform
