/*
 * Holds the fixed figures of both marker engines and the small pure decisions the cycles ask of
 * them: the caps of a slow or normal device, what a fill tick does with airports and how many
 * aircraft it takes, whether icons may move, how rects grow, and how stored bounds or a region is
 * checked against the world. Each function reads only its arguments and the figures.
 */
#include "map/KVMarkerCycleRules.h"

#include <algorithm>
#include <cmath>

using platform::Coordinate;
using platform::CoordinateRegion;
using platform::MapPoint;
using platform::MapRect;
using platform::MapSize;

KVMarkerCycleRules::Figures KVMarkerCycleRules::figures(bool slowDevice)
{
    if (slowDevice)
        return Figures{0.25, 150, 150 / 9, 5, 50, 300, 150};
    return Figures{0.1, 300, 300 / 9, 10, 100, 500, 300};
}

KVMarkerCycleRules::GFigures KVMarkerCycleRules::gFigures(bool slowDevice)
{
    if (slowDevice)
        return GFigures{0.25, 150, 20, 50, 300};
    return GFigures{0.1, 300, 40, 100, 500};
}

KVMarkerCycleRules::AirportAction KVMarkerCycleRules::gAirportAction(float zoom, float previousZoom,
                                                                     bool hideAirports)
{
    // With the limit 5: zoom 6 → Add; zoom 4 right after 6 → RemoveAll; zoom 4 again → None, so
    // markers are not removed on every tick.
    if (zoom >= kGAirportMinZoom && !hideAirports)
        return AirportAction::Add;
    if (hideAirports || zoom != previousZoom)
        return AirportAction::RemoveAll;
    return AirportAction::None;
}

int KVMarkerCycleRules::gFillTake(int shownInView, bool slowDevice)
{
    const GFigures f = gFigures(slowDevice);
    // Normal device (cap 300, 40 per tick): 280 shown takes 20, 100 shown takes 40, and 320 shown
    // takes 0 rather than a negative count.
    return std::clamp(f.fillCap - shownInView, 0, f.fillPerTick);
}

bool KVMarkerCycleRules::gRelocatesAfterMove(int shownInView, bool slowDevice)
{
    return shownInView < gFigures(slowDevice).relocationLimit;
}

bool KVMarkerCycleRules::shouldMovePlanes(bool moveShips, bool mapIsMoving, bool isVisible,
                                          int visiblePlaneCount, bool slowDevice)
{
    return moveShips && !mapIsMoving && isVisible
        && visiblePlaneCount <= figures(slowDevice).moveCap;
}

MapRect KVMarkerCycleRules::grownRect(const MapRect &visible, const MapSize &margin)
{
    // The negated absolute margins make inset grow the rect, so a negative margin grows it as a
    // positive one would.
    return visible.inset(-std::abs(margin.width), -std::abs(margin.height));
}

MapRect KVMarkerCycleRules::boxAround(const MapPoint &center, const MapSize &size)
{
    // Absolute sizes keep the box the right way round: centre (100, 100) with size 12 x -12 gives
    // the box from (94, 94), 12 by 12.
    const double w = std::abs(size.width);
    const double h = std::abs(size.height);
    return MapRect{{center.x - w / 2.0, center.y - h / 2.0}, {w, h}};
}

KVMarkerCycleRules::BoundsAction KVMarkerCycleRules::boundsAction(
    const std::optional<platform::GeoBounds> &stored, const Coordinate &center)
{
    if (!stored)
        return BoundsAction::Store;
    const MapRect rect = stored->mapRect();
    // A rect whose corners came out the wrong way round (bounds stored upside down) contains
    // nothing, so the map asks for fresh bounds, as for any centre outside.
    if (rect.contains(platform::mapPointForCoordinate(center)))
        return BoundsAction::None;
    return BoundsAction::StoreAndPoll;
}

CoordinateRegion KVMarkerCycleRules::fittedToWorld(const CoordinateRegion &region)
{
    CoordinateRegion r = region;
    if (!std::isfinite(r.center.latitude))
        r.center.latitude = 0.0;
    if (!std::isfinite(r.center.longitude))
        r.center.longitude = 0.0;
    r.center.latitude = std::clamp(r.center.latitude, -90.0, 90.0);
    if (r.center.longitude < -180.0 || r.center.longitude > 180.0)
        r.center.longitude = platform::wrapLongitude(r.center.longitude);

    double lat = std::abs(r.span.latitudeDelta);
    double lon = std::abs(r.span.longitudeDelta);
    // A negative span counts by its size; a latitude span of 200 becomes 180 and then moves the
    // centre to latitude 0.
    if (!std::isfinite(lat) || lat > 180.0)
        lat = 180.0;
    if (!std::isfinite(lon) || lon > 360.0)
        lon = 360.0;
    r.span = {lat, lon};
    // A span that covers the whole world is shown around the world's centre line.
    if (lat >= 180.0)
        r.center.latitude = 0.0;
    return r;
}

CoordinateRegion KVMarkerCycleRules::swapRegion(const Coordinate &center,
                                                const std::optional<platform::GeoBounds> &bounds)
{
    double latSpan = 0.2;
    double lonSpan = 0.2;
    if (bounds) {
        // North 52 and south 51 give 1 degree; equal edges give 0.2, so the region never collapses
        // to a point.
        latSpan = std::max(std::abs(bounds->north - bounds->south), 0.2);
        lonSpan = std::max(std::abs(bounds->east - bounds->west), 0.2);
    }
    return fittedToWorld(CoordinateRegion{center, {latSpan, lonSpan}});
}
