#include "map/QUILOverlayLineView.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/map/MapViewport.h"

#include <QPainter>
#include <QPen>

#include <array>
#include <cmath>

using platform::kMapWorldSize;
using platform::MapPoint;
using platform::MapRect;

namespace {

struct AltitudeBand {
    double above; // feet, exclusive
    int red;
    int blue;
};

// From the top: the first band whose lower bound the altitude exceeds gives the colour.
constexpr std::array<AltitudeBand, 35> kAltitudeBands{{
    {42000, 255, 0},  {41000, 248, 6},  {39000, 241, 13}, {37000, 234, 20}, {36000, 227, 27},
    {34000, 220, 34}, {32000, 213, 41}, {31000, 206, 48}, {29000, 199, 55}, {27000, 192, 62},
    {26000, 186, 68}, {24000, 179, 75}, {22000, 172, 82}, {20000, 165, 89}, {18000, 158, 96},
    {16000, 151, 103}, {14000, 144, 110}, {12000, 137, 117}, {10000, 130, 124}, {9000, 124, 130},
    {8000, 117, 137}, {7000, 110, 144}, {6000, 103, 151}, {5000, 96, 158},   {4000, 89, 165},
    {3000, 82, 172},  {2000, 68, 186},  {1000, 62, 192},  {800, 55, 199},    {600, 48, 206},
    {500, 41, 213},   {400, 34, 220},   {300, 27, 227},   {200, 20, 234},    {100, 13, 241},
}};

// Points closer than this many view points to the last drawn point are merged into the next
// segment.
constexpr double kMinSegmentViewPoints = 5.0;

// The x distance from a to b the short way round the world.
double wrappedDx(double dx)
{
    if (dx > kMapWorldSize / 2.0)
        return dx - kMapWorldSize;
    if (dx < -kMapWorldSize / 2.0)
        return dx + kMapWorldSize;
    return dx;
}

// Cuts the segment a-b to the rect (Liang-Barsky); false when nothing of it lies inside.
bool clipSegment(MapPoint &a, MapPoint &b, const MapRect &rect)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - rect.minX(), rect.maxX() - a.x, a.y - rect.minY(), rect.maxY() - a.y};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const MapPoint start{a.x + t0 * dx, a.y + t0 * dy};
    const MapPoint end{a.x + t1 * dx, a.y + t1 * dy};
    a = start;
    b = end;
    return true;
}

class SegmentCollector
{
public:
    SegmentCollector(const MapRect &clip, std::vector<QUILOverlayLineView::Segment> &out) : m_clip(clip), m_out(out)
    {
    }

    // The segment from a to b, split at the antimeridian when it crosses it.
    void add(MapPoint a, MapPoint b, double altitude)
    {
        const double dx = b.x - a.x;
        if (dx > kMapWorldSize / 2.0) {
            // The short way runs west from a across x = 0 and comes back at the east edge.
            const double y = crossingY(a, {b.x - kMapWorldSize, b.y}, 0.0);
            addPart(a, {0.0, y}, altitude);
            addPart({kMapWorldSize, y}, b, altitude);
        } else if (dx < -kMapWorldSize / 2.0) {
            // The short way runs east from a across the east edge and comes back at x = 0.
            const double y = crossingY(a, {b.x + kMapWorldSize, b.y}, kMapWorldSize);
            addPart(a, {kMapWorldSize, y}, altitude);
            addPart({0.0, y}, b, altitude);
        } else if (MapRect::fromPoints(a, b).intersects(m_clip)) {
            m_out.push_back({a, b, altitude});
        }
    }

private:
    // y where the line a-b (b unwrapped) meets the vertical x.
    static double crossingY(MapPoint a, MapPoint b, double x)
    {
        const double t = (x - a.x) / (b.x - a.x);
        return a.y + t * (b.y - a.y);
    }

    void addPart(MapPoint a, MapPoint b, double altitude)
    {
        if (a == b)
            return;
        if (MapRect::fromPoints(a, b).intersects(m_clip))
            m_out.push_back({a, b, altitude});
    }

    MapRect m_clip;
    std::vector<QUILOverlayLineView::Segment> &m_out;
};

} // namespace

QUILOverlayLineView::QUILOverlayLineView(std::shared_ptr<QUILOverlayLine> line)
    : platform::MapOverlayView(line), m_line(std::move(line))
{
}

bool QUILOverlayLineView::canDrawMapRect(const MapRect &, double)
{
    return m_line && m_line->pointCount() != 0;
}

QColor QUILOverlayLineView::colorForHex(double altitude)
{
    for (const AltitudeBand &band : kAltitudeBands) {
        if (altitude > band.above)
            return QColor(band.red, 0, band.blue);
    }
    if (altitude < 100.0)
        return QColor(0, 0, 255);
    return QColor(0, 0, 0); // exactly 100 ft, or not a number
}

double QUILOverlayLineView::lineWidth(double zoomScale, double screenScale)
{
    const double width = platform::roadWidthAtZoomScale(zoomScale);
    return screenScale == 1.0 ? width / 2.0 : width;
}

std::vector<QUILOverlayLineView::Segment> QUILOverlayLineView::segmentsForMapRect(const QUILOverlayLine &line,
                                                                                 const MapRect &mapRect,
                                                                                 double zoomScale, double lineWidth)
{
    std::vector<Segment> out;
    const std::vector<MapPoint> &points = line.points();
    const std::vector<double> &heights = line.heightArray();
    const std::size_t count = points.size();
    if (count < 2 || heights.size() != count || !(zoomScale > 0.0) || !std::isfinite(zoomScale)
        || mapRect.isNull())
        return out;

    const MapRect clip = mapRect.inset(-lineWidth, -lineWidth);
    const double minDistance = kMinSegmentViewPoints / zoomScale;
    const double minDistanceSquared = minDistance * minDistance;
    SegmentCollector collector(clip, out);

    MapPoint last = points[0];
    double altitude = 0.0;
    for (std::size_t i = 1; i + 1 < count; ++i) {
        altitude = heights[i];
        const double dx = wrappedDx(points[i].x - last.x);
        const double dy = points[i].y - last.y;
        if (dx * dx + dy * dy >= minDistanceSquared) {
            collector.add(last, points[i], altitude);
            last = points[i];
        }
    }
    // The final segment is drawn whatever its length, in the altitude of the last point but one.
    collector.add(last, points[count - 1], altitude);
    return out;
}

void QUILOverlayLineView::drawMapRect(const MapRect &mapRect, double zoomScale, QPainter &painter)
{
    if (!m_line)
        return;
    const double width = lineWidth(zoomScale, platform::DeviceInfo::screenScale());
    const std::vector<Segment> segments = segmentsForMapRect(*m_line, mapRect, zoomScale, width);
    if (segments.empty())
        return;
    // Strokes are cut well outside the drawn rect, so that no cut end or its cap shows in it and
    // the painter never sees coordinates far outside the view.
    const MapRect cut = mapRect.inset(-2.0 * width, -2.0 * width);
    painter.save();
    QPen pen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setBrush(Qt::NoBrush);
    for (const Segment &segment : segments) {
        MapPoint a = segment.from, b = segment.to;
        if (!clipSegment(a, b, cut))
            continue;
        pen.setColor(colorForHex(segment.altitude));
        painter.setPen(pen);
        painter.drawLine(pointForMapPoint(a), pointForMapPoint(b));
    }
    painter.restore();
}
