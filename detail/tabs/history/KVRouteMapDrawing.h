#pragma once

#include "core/history/ArchiveFlight.h"
#include "core/history/KVRouteMap.h"
#include "platform/geo/Geometry.h"
#include "platform/geo/Location.h"

#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KVFlightLookups;
namespace platform {
class HttpOperation;
class MapAnnotation;
class MapAnnotationView;
class MapOverlay;
class MapOverlayView;
class MapPolyline;
class MapView;
class OperationQueue;
}

// What a route map screen puts on its map view, and the request behind it: the pins of the
// flight's route airports (placed once), the archived track as a blue line (with a pin per
// position when fewer than two airports are known), the region that shows the pins, and the
// track request, which ends with its owner. Both route maps, the History tab's and the older
// one, draw through one of these and answer their map view's delegate calls with it.
class KVRouteMapDrawing
{
public:
    static constexpr double kLineWidth = 2.0;

    KVRouteMapDrawing() = default;
    ~KVRouteMapDrawing();
    KVRouteMapDrawing(const KVRouteMapDrawing &) = delete;
    KVRouteMapDrawing &operator=(const KVRouteMapDrawing &) = delete;

    // Works the flight's route out and puts its airport pins on the map. Only the first call
    // does anything; answers whether it did.
    bool placeRoute(platform::MapView &mapView, const ArchiveFlight &flight, const KVFlightLookups &lookups,
                    KVRouteMap::CodeNames codeNames);
    // Absent until the route has been placed.
    const std::optional<KVRouteMap> &route() const { return m_route; }
    // The places of the route's known airports, in route order (none before placeRoute()).
    const std::vector<platform::Location> &airportLocations() const;
    // The first code of the route (absent before placeRoute() or without a route).
    std::optional<QString> firstAirport() const;

    // Asks the archive for the flight's track; a reply that is a JSON object goes to onReply,
    // unless the request has been cancelled first. A failure is dropped.
    void requestTrack(const QString &flightID, std::function<void(const QJsonValue &)> onReply);
    // True while the track request runs and has not been cancelled.
    bool isLoadingTrack() const;
    void cancelTrackRequest();

    // Draws the track of a reply over the placed route: its pins, its line (replacing an earlier
    // one), then fits the map to the pins.
    void drawTrack(platform::MapView &mapView, const QJsonValue &reply);
    // The drawn points, in drawing order, and the line through them (null until drawn).
    const std::vector<platform::Coordinate> &points() const { return m_points; }
    std::shared_ptr<platform::MapPolyline> trackLine() const { return m_line; }

    // Shows every pin on the map that stands at a known place, with a margin, the shorter way
    // round the world; a route airport without a place of its own is left out.
    static void zoomToFit(platform::MapView &mapView);

    // The looks of the delegate calls: a dropping pin under the identifier "Pin" with a callout,
    // green for the origin and red otherwise; the origin's pins selected, which opens their
    // callout; the track as a blue line.
    std::shared_ptr<platform::MapAnnotationView>
    viewForAnnotation(platform::MapView &mapView, const std::shared_ptr<platform::MapAnnotation> &annotation) const;
    void selectOrigin(platform::MapView &mapView) const;
    static std::shared_ptr<platform::MapOverlayView> viewForOverlay(const std::shared_ptr<platform::MapOverlay> &overlay);

private:
    std::optional<KVRouteMap> m_route;
    std::vector<platform::Coordinate> m_points;
    std::shared_ptr<platform::MapPolyline> m_line;
    std::shared_ptr<platform::OperationQueue> m_queue;
    std::weak_ptr<platform::HttpOperation> m_trackRequest;
};
