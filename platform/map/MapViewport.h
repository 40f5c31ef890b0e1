#pragma once

#include "platform/geo/Geometry.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cmath>

namespace platform {

// What a map view shows: the map point at the view's centre, a zoom level (the world is
// 256 * 2^zoom points wide) and the view's size in points. Plain value; both map views and the
// renderer share it.
struct MapViewport {
    MapPoint center{kMapWorldSize / 2.0, kMapWorldSize / 2.0};
    double zoom = 2.0;
    QSizeF size{320.0, 480.0};

    static constexpr double kTileSize = 256.0;

    // World width in points at this zoom.
    double worldPoints() const { return kTileSize * std::exp2(zoom); }
    // View points per map point (the platform map's "zoom scale").
    double zoomScale() const { return worldPoints() / kMapWorldSize; }

    QPointF pointForMapPoint(MapPoint p) const
    {
        const double s = zoomScale();
        return {(p.x - center.x) * s + size.width() / 2.0, (p.y - center.y) * s + size.height() / 2.0};
    }
    // As pointForMapPoint(), but shifted by whole worlds to the copy nearest the view's centre.
    QPointF pointForMapPointNearest(MapPoint p) const
    {
        double dx = p.x - center.x;
        dx -= std::round(dx / kMapWorldSize) * kMapWorldSize;
        const double s = zoomScale();
        return {dx * s + size.width() / 2.0, (p.y - center.y) * s + size.height() / 2.0};
    }
    MapPoint mapPointForPoint(QPointF pt) const
    {
        const double s = zoomScale();
        return {center.x + (pt.x() - size.width() / 2.0) / s, center.y + (pt.y() - size.height() / 2.0) / s};
    }
    QPointF pointForCoordinate(Coordinate c) const { return pointForMapPointNearest(mapPointForCoordinate(c)); }
    Coordinate coordinateForPoint(QPointF pt) const
    {
        const MapPoint m = mapPointForPoint(pt);
        const Coordinate c = coordinateForMapPoint(m);
        return {c.latitude, wrapLongitude(c.longitude)};
    }
    // The map rect under the view, not wrapped (origin x may lie outside the world).
    MapRect visibleMapRectUnwrapped() const
    {
        const double s = zoomScale();
        const double w = size.width() / s, h = size.height() / s;
        return {{center.x - w / 2.0, center.y - h / 2.0}, {w, h}};
    }
    // The map rect under the view with its origin x brought into the world; it reaches past the
    // east edge when the view spans the antimeridian.
    MapRect visibleMapRect() const
    {
        MapRect r = visibleMapRectUnwrapped();
        r.origin.x = wrapMapX(r.origin.x);
        return r;
    }
    // A rect in view points as the map rect under it (origin at its top-left).
    MapRect mapRectForRect(const QRectF &rect) const
    {
        const MapPoint a = mapPointForPoint(rect.topLeft());
        const MapPoint b = mapPointForPoint(rect.bottomRight());
        return {a, {b.x - a.x, b.y - a.y}};
    }
    QRectF rectForMapRect(const MapRect &r) const
    {
        const QPointF a = pointForMapPoint(r.origin);
        const double s = zoomScale();
        return {a, QSizeF(r.width() * s, r.height() * s)};
    }

    friend bool operator==(const MapViewport &a, const MapViewport &b)
    {
        return a.center == b.center && a.zoom == b.zoom && a.size == b.size;
    }
};

// The zoom level at which a map rect of the given width fills a view of the given width.
inline double zoomForMapWidth(double mapWidth, double viewWidth)
{
    return std::log2(viewWidth / mapWidth * kMapWorldSize / MapViewport::kTileSize);
}

// The platform's road width at a zoom scale, in map points: a line a few points wide on the
// screen, a little wider as the map zooms in.
inline double roadWidthAtZoomScale(double zoomScale)
{
    const double zoom = std::log2(zoomScale * kMapWorldSize / MapViewport::kTileSize);
    const double points = std::clamp(1.5 + 0.3 * (zoom - 3.0), 1.5, 6.0);
    return points / zoomScale;
}

} // namespace platform
