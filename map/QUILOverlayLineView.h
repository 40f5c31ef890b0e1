#pragma once

#include "map/QUILOverlayLine.h"

#include "platform/geo/Geometry.h"
#include "platform/map/MapOverlayView.h"

#include <QColor>

#include <memory>
#include <vector>

// Draws a QUILOverlayLine on the platform map: one stroke per segment, in the colour of the
// aircraft's altitude, with round joins and caps, the platform's road width wide (half of it on
// a screen of scale 1).
//
// Segments: from point 0, each point i (1 .. count - 2) closer than 5 view points to the last
// drawn point is merged into the next segment; the others end a segment coloured by the
// altitude of point i. The last point always ends the final segment, which takes the altitude
// of the last point but one (blue for a line of two points). A segment is stroked only where it
// meets the drawn rect grown by the line width. A segment whose ends lie more than half the
// world apart in x crosses the antimeridian: it is drawn the short way, as two parts that end
// at the world's east and west edges, never across the whole world. Nothing is drawn when the
// numbers of points and altitudes differ.
class QUILOverlayLineView : public platform::MapOverlayView
{
public:
    explicit QUILOverlayLineView(std::shared_ptr<QUILOverlayLine> line);

    std::shared_ptr<QUILOverlayLine> line() const { return m_line; }

    // True when the line has at least one point.
    bool canDrawMapRect(const platform::MapRect &mapRect, double zoomScale) override;
    void drawMapRect(const platform::MapRect &mapRect, double zoomScale, QPainter &painter) override;

    // The colour of an altitude in feet: from blue (0, 0, 255) below 100 ft through purple to
    // red (255, 0, 0) above 42,000 ft; exactly 100 ft and NaN give black.
    static QColor colorForHex(double altitude);

    // The line width in map points at a zoom scale (view points per map point) on a screen of
    // the given scale.
    static double lineWidth(double zoomScale, double screenScale);

    // One stroke: from, to (map points) and the altitude that colours it.
    struct Segment {
        platform::MapPoint from;
        platform::MapPoint to;
        double altitude = 0.0;
        friend bool operator==(const Segment &, const Segment &) = default;
    };
    // The strokes drawn for a map rect at a zoom scale with a line width (map points), in
    // drawing order; empty when nothing is drawn.
    static std::vector<Segment> segmentsForMapRect(const QUILOverlayLine &line, const platform::MapRect &mapRect,
                                                   double zoomScale, double lineWidth);

private:
    std::shared_ptr<QUILOverlayLine> m_line;
};
