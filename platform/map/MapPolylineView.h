#pragma once

#include "platform/map/MapOverlayView.h"

#include <QColor>

namespace platform {

class MapPolyline;

// Strokes a MapPolyline in one colour with round joins and caps. The line width is in view
// points. Only the stretch of the line that meets the drawn rect is stroked, and runs of points
// closer together than half a view point are drawn as one step, so a long track costs little
// at any zoom.
class MapPolylineView : public MapOverlayView {
public:
    explicit MapPolylineView(std::shared_ptr<MapPolyline> polyline);

    std::shared_ptr<MapPolyline> polyline() const { return m_polyline; }

    void setStrokeColor(const QColor &c) { m_stroke = c; }
    QColor strokeColor() const { return m_stroke; }
    void setLineWidth(double w) { m_lineWidth = w; }
    double lineWidth() const { return m_lineWidth; }

    bool canDrawMapRect(const MapRect &mapRect, double zoomScale) override;
    void drawMapRect(const MapRect &mapRect, double zoomScale, QPainter &painter) override;

    // The points stroked for a map rect at a zoom scale, in the view's own coordinates
    // (pointForMapPoint), as separate runs; empty when nothing is drawn.
    std::vector<std::vector<QPointF>> runsForMapRect(const MapRect &mapRect, double zoomScale) const;

private:
    std::shared_ptr<MapPolyline> m_polyline;
    QColor m_stroke = QColor(0, 0, 255);
    double m_lineWidth = 1.0;
};

} // namespace platform
