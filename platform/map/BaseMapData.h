#pragma once

#include "platform/geo/Geometry.h"

#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// The offline vector base map of one level of detail (resources/basemap/basemap-*.kvb, built by
// tools/refdata/basemap.mjs from Natural Earth): land cut into cells, coastlines and country
// borders cut into short runs, each item with its bounding box, all on a unit Web Mercator
// world (x, y in [0, 1]). Immutable once loaded; shared between threads.
class BaseMapData {
public:
    enum class Detail { Low, Medium }; // 1:110m and 1:50m
    enum class Layer { Land = 0, Coastline = 1, Border = 2 };

    struct Ring {
        uint32_t firstPoint = 0; // index into points() (in pairs: x, y)
        uint32_t pointCount = 0;
    };
    struct Item {
        QRectF bounds; // unit world
        uint32_t firstRing = 0;
        uint32_t ringCount = 0;
    };
    struct Label {
        QString name;
        Coordinate coordinate;
        double area = 0.0; // of the largest part, in square degrees
    };

    // The data of one level, loaded on first use from the shipped resources (thread-safe).
    // An invalid (empty) object when the file is missing or damaged; a warning is logged.
    static std::shared_ptr<const BaseMapData> shared(Detail detail);

    // Reads a .kvb file; null when it is missing or not a valid file.
    static std::shared_ptr<BaseMapData> loadFile(const QString &path);
    // The path of a shipped base map file ("basemap-50m.kvb", "labels.json"); empty if missing.
    static QString resourcePath(const QString &fileName);

    bool isValid() const { return m_valid; }
    const std::vector<Item> &items(Layer layer) const { return m_items[int(layer)]; }
    const std::vector<Ring> &rings() const { return m_rings; }
    // x0, y0, x1, y1, ... on the unit world.
    const std::vector<float> &points() const { return m_points; }
    std::size_t pointCount() const { return m_points.size() / 2; }
    // Country names at the centre of each country's largest part, largest countries first
    // (filled for the medium level only).
    const std::vector<Label> &labels() const { return m_labels; }

private:
    bool m_valid = false;
    std::vector<Item> m_items[3];
    std::vector<Ring> m_rings;
    std::vector<float> m_points;
    std::vector<Label> m_labels;

    void loadLabels(const QString &path);
};

} // namespace platform
