/*
 * Strokes a MapPolyline overlay as separate runs. Consecutive segments whose bounds meet the drawn
 * rect, padded by the line width, stay in one run, and a segment outside it ends the run. Within a
 * run, points closer than half a view point on both axes to the last kept point are skipped.
 * drawMapRect sets a round-capped pen and strokes each run that runsForMapRect returns.
 */
#include "platform/map/MapPolylineView.h"

#include "platform/geo/MapPolyline.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace platform {

MapPolylineView::MapPolylineView(std::shared_ptr<MapPolyline> polyline)
    : MapOverlayView(polyline), m_polyline(std::move(polyline))
{
}

bool MapPolylineView::canDrawMapRect(const MapRect &mapRect, double)
{
    // Nothing is drawn without at least two points, a valid colour and a positive width.
    return m_polyline && m_polyline->pointCount() >= 2 && m_stroke.isValid() && m_lineWidth > 0.0
        && m_polyline->boundingMapRect().inset(-1.0, -1.0).intersects(mapRect);
}

std::vector<std::vector<QPointF>> MapPolylineView::runsForMapRect(const MapRect &mapRect, double zoomScale) const
{
    std::vector<std::vector<QPointF>> runs;
    if (!m_polyline || m_polyline->pointCount() < 2 || zoomScale <= 0.0)
        return runs;
    const std::vector<MapPoint> &points = m_polyline->points();
    // Segments that meet the rect grown by the line width are stroked.
    const double pad = m_lineWidth / zoomScale;
    const MapRect area = mapRect.inset(-pad, -pad);
    // Half a view point in map units: at zoomScale 2, points within 0.25 of the last kept point on
    // both axes are dropped.
    const double minStep = 0.5 / zoomScale;
    std::vector<QPointF> run;
    MapPoint last = points.front();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const MapPoint &a = points[i - 1];
        const MapPoint &b = points[i];
        // The tiny growth gives horizontal and vertical segments, whose bounds have zero height or
        // width, an area that can intersect.
        const MapRect segment = MapRect::fromPoints(a, b).inset(-1e-6, -1e-6);
        if (!segment.intersects(area)) {
            // A single point draws nothing, so only runs of two or more points are kept.
            if (run.size() >= 2)
                runs.push_back(std::move(run));
            run.clear();
            continue;
        }
        // A segment's start opens a new run, and last is reset so that skipping measures from it.
        if (run.empty()) {
            run.push_back(pointForMapPoint(a));
            last = a;
        }
        const bool lastPoint = i + 1 == points.size();
        // The polyline's final point is never skipped, so the line reaches its end.
        if (!lastPoint && std::abs(b.x - last.x) < minStep && std::abs(b.y - last.y) < minStep)
            continue;
        run.push_back(pointForMapPoint(b));
        last = b;
    }
    if (run.size() >= 2)
        runs.push_back(std::move(run));
    return runs;
}

void MapPolylineView::drawMapRect(const MapRect &mapRect, double zoomScale, QPainter &painter)
{
    if (!m_stroke.isValid() || m_lineWidth <= 0.0 || zoomScale <= 0.0)
        return;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_stroke, m_lineWidth / zoomScale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const std::vector<QPointF> &run : runsForMapRect(mapRect, zoomScale))
        painter.drawPolyline(run.data(), int(run.size()));
}

} // namespace platform
