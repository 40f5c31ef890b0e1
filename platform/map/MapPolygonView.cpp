/*
 * Draws a MapPolygon overlay as one Qt polygon in the view's coordinates, filled and stroked only
 * with the colours that are valid; canDrawMapRect lets callers skip rects the polygon's bounds
 * miss.
 */
#include "platform/map/MapPolygonView.h"

#include "platform/geo/MapPolygon.h"

#include <QPainter>
#include <QPolygonF>

namespace platform {

MapPolygonView::MapPolygonView(std::shared_ptr<MapPolygon> polygon)
    : MapOverlayView(polygon), m_polygon(std::move(polygon))
{
}

bool MapPolygonView::canDrawMapRect(const MapRect &mapRect, double)
{
    // Fewer than three points enclose no area; the bounds grow by one map unit so a rect that only
    // touches the edge still counts.
    return m_polygon && m_polygon->pointCount() >= 3
        && m_polygon->boundingMapRect().inset(-1.0, -1.0).intersects(mapRect);
}

void MapPolygonView::drawMapRect(const MapRect &, double zoomScale, QPainter &painter)
{
    if (!m_polygon || m_polygon->pointCount() < 3)
        return;
    QPolygonF poly;
    poly.reserve(qsizetype(m_polygon->pointCount()));
    for (const MapPoint &p : m_polygon->points())
        poly << pointForMapPoint(p);
    painter.setBrush(m_fill.isValid() ? QBrush(m_fill) : QBrush(Qt::NoBrush));
    // The width is divided by zoomScale, so width 2 at zoom scale 4 gives a 0.5 pen; a zero scale
    // would divide by zero, so it draws no stroke.
    if (m_stroke.isValid() && m_lineWidth > 0.0 && zoomScale > 0.0)
        painter.setPen(QPen(m_stroke, m_lineWidth / zoomScale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    else
        painter.setPen(Qt::NoPen);
    painter.drawPolygon(poly);
}

} // namespace platform
