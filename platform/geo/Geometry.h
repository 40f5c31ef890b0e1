#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

// A geographic position in degrees.
struct Coordinate {
    double latitude = 0.0;
    double longitude = 0.0;
    friend bool operator==(const Coordinate &, const Coordinate &) = default;
};

// A point on the projected (Web Mercator) world of kMapWorldSize x kMapWorldSize points,
// x growing east from the antimeridian and y growing south from the top edge.
struct MapPoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const MapPoint &, const MapPoint &) = default;
};

inline constexpr double kMapWorldSize = 268435456.0; // 2^28
inline constexpr double kMaxMercatorLatitude = 85.05112877980659;

// A coordinate is valid when its latitude lies in [-90, 90] and its longitude in [-180, 180].
inline bool isValidCoordinate(Coordinate c)
{
    return c.latitude >= -90.0 && c.latitude <= 90.0 && c.longitude >= -180.0
        && c.longitude <= 180.0;
}

// The latitude is clamped to the Mercator limit (±85.0511 degrees) before projecting, so the
// poles land on the world's top and bottom edges. Longitudes outside [-180, 180] project
// outside [0, kMapWorldSize) in x; wrapMapPointX() brings them back.
inline MapPoint mapPointForCoordinate(Coordinate c)
{
    const double lat = std::clamp(c.latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude);
    const double x = (c.longitude + 180.0) / 360.0 * kMapWorldSize;
    const double s = std::sin(lat * M_PI / 180.0);
    const double y = (0.5 - std::log((1.0 + s) / (1.0 - s)) / (4.0 * M_PI)) * kMapWorldSize;
    return {x, y};
}

inline Coordinate coordinateForMapPoint(MapPoint p)
{
    const double lon = p.x / kMapWorldSize * 360.0 - 180.0;
    const double n = M_PI - 2.0 * M_PI * p.y / kMapWorldSize;
    const double lat = 180.0 / M_PI * std::atan(std::sinh(n));
    return {lat, lon};
}

// x brought into [0, kMapWorldSize) by whole worlds.
inline double wrapMapX(double x)
{
    double w = std::fmod(x, kMapWorldSize);
    if (w < 0.0)
        w += kMapWorldSize;
    return w;
}

// A longitude brought into [-180, 180).
inline double wrapLongitude(double lon)
{
    double w = std::fmod(lon + 180.0, 360.0);
    if (w < 0.0)
        w += 360.0;
    return w - 180.0;
}

// Map points per metre along the parallel at a latitude.
inline double mapPointsPerMeterAtLatitude(double latitude)
{
    constexpr double kEarthCircumference = 40075016.68557849;
    const double lat = std::clamp(latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude);
    return kMapWorldSize / kEarthCircumference / std::cos(lat * M_PI / 180.0);
}

struct MapSize {
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const MapSize &, const MapSize &) = default;
};

// A rectangle of map points: origin is the top-left (west, north) corner. A rect may reach past
// the east edge of the world (origin.x + width > kMapWorldSize): it then spans the antimeridian
// and continues at x = 0 (see spansAntimeridian() and remainder()).
struct MapRect {
    MapPoint origin;
    MapSize size;

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2.0; }
    double midY() const { return origin.y + size.height / 2.0; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    MapPoint center() const { return {midX(), midY()}; }

    // The null rect stands for "no rect" (the result of intersecting disjoint rects).
    static MapRect null() { return {{INFINITY, INFINITY}, {0.0, 0.0}}; }
    static MapRect world() { return {{0.0, 0.0}, {kMapWorldSize, kMapWorldSize}}; }
    static MapRect fromPoints(MapPoint a, MapPoint b)
    {
        return {{std::min(a.x, b.x), std::min(a.y, b.y)},
                {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
    }

    bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
    bool isEmpty() const { return isNull() || size.width <= 0.0 || size.height <= 0.0; }

    // Half-open on the far edges: a point on minX/minY is inside, one on maxX/maxY is not.
    bool contains(MapPoint p) const
    {
        return !isNull() && p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    // As contains(), but a point east of the antimeridian also counts when the rect reaches
    // past the world's east edge (or starts west of x = 0).
    bool containsWrapped(MapPoint p) const
    {
        if (contains(p))
            return true;
        return contains(MapPoint{p.x + kMapWorldSize, p.y}) || contains(MapPoint{p.x - kMapWorldSize, p.y});
    }
    bool contains(const MapRect &r) const
    {
        return !isNull() && !r.isNull() && r.minX() >= minX() && r.maxX() <= maxX()
            && r.minY() >= minY() && r.maxY() <= maxY();
    }
    bool intersects(const MapRect &r) const
    {
        if (isNull() || r.isNull())
            return false;
        return r.minX() < maxX() && minX() < r.maxX() && r.minY() < maxY() && minY() < r.maxY();
    }
    // Null when the rects do not overlap.
    MapRect intersection(const MapRect &r) const
    {
        if (!intersects(r))
            return null();
        const double x0 = std::max(minX(), r.minX());
        const double y0 = std::max(minY(), r.minY());
        const double x1 = std::min(maxX(), r.maxX());
        const double y1 = std::min(maxY(), r.maxY());
        return {{x0, y0}, {x1 - x0, y1 - y0}};
    }
    // The smallest rect holding both; a null rect is ignored.
    MapRect united(const MapRect &r) const
    {
        if (isNull())
            return r;
        if (r.isNull())
            return *this;
        const double x0 = std::min(minX(), r.minX());
        const double y0 = std::min(minY(), r.minY());
        const double x1 = std::max(maxX(), r.maxX());
        const double y1 = std::max(maxY(), r.maxY());
        return {{x0, y0}, {x1 - x0, y1 - y0}};
    }
    // Shrunk by dx on the left and right and dy at the top and bottom (grown when negative).
    MapRect inset(double dx, double dy) const
    {
        if (isNull())
            return *this;
        return {{origin.x + dx, origin.y + dy}, {size.width - 2.0 * dx, size.height - 2.0 * dy}};
    }
    MapRect offset(double dx, double dy) const
    {
        return {{origin.x + dx, origin.y + dy}, size};
    }

    // True when the rect reaches past the east edge of the world.
    bool spansAntimeridian() const { return !isNull() && maxX() > kMapWorldSize; }
    // The part past the east edge, moved to the west side of the world (x from 0); empty with
    // a null origin when the rect does not span the antimeridian.
    MapRect remainder() const
    {
        if (!spansAntimeridian())
            return null();
        const double over = maxX() - kMapWorldSize;
        return {{0.0, origin.y}, {std::min(over, kMapWorldSize), size.height}};
    }

    // The rect as at most two rects inside [0, kMapWorldSize) in x (shifted by whole worlds,
    // cut at the antimeridian), each also clipped to the world in y. Used by queries that
    // treat the world as wrapping east-west. Returns the number of parts written.
    int wrappedParts(std::array<MapRect, 2> &parts) const
    {
        if (isEmpty())
            return 0;
        if (size.width >= kMapWorldSize) {
            parts[0] = MapRect{{0.0, origin.y}, {kMapWorldSize, size.height}}.intersection(world());
            return parts[0].isEmpty() ? 0 : 1;
        }
        const double x0 = wrapMapX(origin.x);
        const MapRect shifted{{x0, origin.y}, size};
        int n = 0;
        MapRect first{{x0, origin.y}, {std::min(size.width, kMapWorldSize - x0), size.height}};
        first = first.intersection(world());
        if (!first.isEmpty())
            parts[n++] = first;
        const MapRect rest = shifted.remainder();
        if (!rest.isNull()) {
            const MapRect clipped = rest.intersection(world());
            if (!clipped.isEmpty())
                parts[n++] = clipped;
        }
        return n;
    }

    friend bool operator==(const MapRect &, const MapRect &) = default;
};

struct CoordinateSpan {
    double latitudeDelta = 0.0;
    double longitudeDelta = 0.0;
    friend bool operator==(const CoordinateSpan &, const CoordinateSpan &) = default;
};

// A region: a centre and the latitude and longitude extents around it.
struct CoordinateRegion {
    Coordinate center;
    CoordinateSpan span;
    friend bool operator==(const CoordinateRegion &, const CoordinateRegion &) = default;
};

// The map rect of a region: x from the west to the east edge of the span around the centre,
// y from the projected north edge to the projected south edge (latitudes clamped).
inline MapRect mapRectForRegion(const CoordinateRegion &r)
{
    const MapPoint nw = mapPointForCoordinate({r.center.latitude + r.span.latitudeDelta / 2.0,
                                               r.center.longitude - r.span.longitudeDelta / 2.0});
    const MapPoint se = mapPointForCoordinate({r.center.latitude - r.span.latitudeDelta / 2.0,
                                               r.center.longitude + r.span.longitudeDelta / 2.0});
    return {{nw.x, nw.y}, {se.x - nw.x, se.y - nw.y}};
}

// The region of a map rect: the centre is the coordinate of the rect's centre, the spans are
// the differences of the edges' latitudes and longitudes.
inline CoordinateRegion regionForMapRect(const MapRect &rect)
{
    const Coordinate nw = coordinateForMapPoint(rect.origin);
    const Coordinate se = coordinateForMapPoint({rect.maxX(), rect.maxY()});
    const Coordinate c = coordinateForMapPoint(rect.center());
    return {{c.latitude, wrapLongitude(c.longitude)},
            {nw.latitude - se.latitude, se.longitude - nw.longitude}};
}

// The map rect that a view of the given aspect (width / height, in points) shows when it is set
// to the region: centred on the region's centre, just large enough to hold the whole region.
inline MapRect mapRectThatFits(const CoordinateRegion &region, double viewWidth, double viewHeight)
{
    const MapRect wanted = mapRectForRegion(region);
    const MapPoint c = mapPointForCoordinate(region.center);
    // The region may sit asymmetrically around its centre in y (Mercator stretches the north
    // half of a northern region); keep the centre and cover both halves.
    const double halfH = std::max(c.y - wanted.minY(), wanted.maxY() - c.y);
    double w = std::max(wanted.width(), 1e-9);
    double h = std::max(2.0 * halfH, 1e-9);
    if (viewWidth > 0.0 && viewHeight > 0.0) {
        const double aspect = viewWidth / viewHeight;
        if (w / h > aspect)
            h = w / aspect;
        else
            w = h * aspect;
    }
    return {{c.x - w / 2.0, c.y - h / 2.0}, {w, h}};
}

// The region that a view of the given size shows when set to `region`.
inline CoordinateRegion regionThatFits(const CoordinateRegion &region, double viewWidth,
                                       double viewHeight)
{
    CoordinateRegion fitted = regionForMapRect(mapRectThatFits(region, viewWidth, viewHeight));
    fitted.center = {std::clamp(region.center.latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude),
                     wrapLongitude(region.center.longitude)};
    return fitted;
}

// Geographic bounds in degrees: north is the largest latitude, east the largest longitude.
struct GeoBounds {
    double north = 0.0;
    double south = 0.0;
    double east = 0.0;
    double west = 0.0;
    friend bool operator==(const GeoBounds &, const GeoBounds &) = default;

    // The bounds of a region, widened by `pad` degrees on each side; not clamped or wrapped.
    static GeoBounds fromRegion(const CoordinateRegion &r, double pad = 0.0)
    {
        return {r.center.latitude + r.span.latitudeDelta / 2.0 + pad,
                r.center.latitude - r.span.latitudeDelta / 2.0 - pad,
                r.center.longitude + r.span.longitudeDelta / 2.0 + pad,
                r.center.longitude - r.span.longitudeDelta / 2.0 - pad};
    }
    // The map rect from the map point of (north, west) to that of (south, east).
    MapRect mapRect() const
    {
        const MapPoint a = mapPointForCoordinate({north, west});
        const MapPoint b = mapPointForCoordinate({south, east});
        return {a, {b.x - a.x, b.y - a.y}};
    }
    // [north, south, east, west], the order of the map bounds array.
    std::array<double, 4> toArray() const { return {north, south, east, west}; }
    // True when all four edges are finite numbers.
    bool isFinite() const
    {
        return std::isfinite(north) && std::isfinite(south) && std::isfinite(east) && std::isfinite(west);
    }
};

} // namespace platform
