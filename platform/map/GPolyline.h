#pragma once

#include "platform/geo/Geometry.h"

#include <QColor>

#include <functional>
#include <vector>

namespace platform {

class GMapView;

// A line on the second engine's view through a path of coordinates; a geodesic line follows
// the great circle between consecutive points, a plain one is straight on the map. The view
// owns it (std::shared_ptr); others hold std::weak_ptr. Main thread.
class GPolyline {
public:
    GPolyline() = default;
    explicit GPolyline(std::vector<Coordinate> path) : m_path(std::move(path)) {}

    const std::vector<Coordinate> &path() const { return m_path; }
    void setPath(std::vector<Coordinate> path) { m_path = std::move(path); changed(); }
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor &c) { m_strokeColor = c; changed(); }
    // In view points.
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double w) { m_strokeWidth = w; changed(); }
    bool geodesic() const { return m_geodesic; }
    void setGeodesic(bool g) { m_geodesic = g; changed(); }

    // The map points drawn: the path, with great-circle points filled in between consecutive
    // points when geodesic (about one per degree of arc). Longitudes are continued past ±180
    // so a line across the antimeridian stays short.
    std::vector<MapPoint> drawnMapPoints() const;

    GMapView *map() const { return m_map; }
    void setMapInternal(GMapView *map) { m_map = map; }
    void setChangeCallback(std::function<void()> callback) { m_onChange = std::move(callback); }

private:
    void changed() { if (m_onChange) m_onChange(); }

    std::vector<Coordinate> m_path;
    QColor m_strokeColor{0, 0, 255};
    double m_strokeWidth = 1.0;
    bool m_geodesic = false;
    GMapView *m_map = nullptr;
    std::function<void()> m_onChange;
};

} // namespace platform
