#pragma once

#include "platform/map/MapOverlayView.h"

#include <QColor>

namespace platform {

class MapPolygon;

// Fills (and optionally strokes) a MapPolygon. The line width is in view points.
class MapPolygonView : public MapOverlayView {
public:
    explicit MapPolygonView(std::shared_ptr<MapPolygon> polygon);

    void setFillColor(const QColor &c) { m_fill = c; }
    QColor fillColor() const { return m_fill; }
    void setStrokeColor(const QColor &c) { m_stroke = c; }
    QColor strokeColor() const { return m_stroke; }
    void setLineWidth(double w) { m_lineWidth = w; }
    double lineWidth() const { return m_lineWidth; }

    bool canDrawMapRect(const MapRect &mapRect, double zoomScale) override;
    void drawMapRect(const MapRect &mapRect, double zoomScale, QPainter &painter) override;

private:
    std::shared_ptr<MapPolygon> m_polygon;
    QColor m_fill;   // invalid: no fill
    QColor m_stroke; // invalid: no stroke
    double m_lineWidth = 0.0;
};

} // namespace platform
