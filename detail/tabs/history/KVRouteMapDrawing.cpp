/*
 * Holds one archived flight's route and its drawn track for a map view. placeRoute builds the
 * route once and adds its airport pins. requestTrack runs the track download on a queue made on
 * first use, and drawTrack turns a reply into pins and a polyline over the placed route before
 * fitting the map's region. The route, the current line and the drawn points stay here, so later
 * calls can replace the line and colour pins by origin. The delegate helpers give those pins and
 * the line their looks, and drawTrack does nothing until placeRoute has run.
 */
#include "detail/tabs/history/KVRouteMapDrawing.h"

#include "core/history/Airport.h"
#include "core/history/KVFlightArchive.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/geo/MapPolyline.h"
#include "platform/map/MapPinAnnotationView.h"
#include "platform/map/MapPolylineView.h"
#include "platform/map/MapView.h"

#include <QJsonObject>

namespace {

// The reuse identifier under which pin views are both created and dequeued.
const QString kRoutePinIdentifier = QStringLiteral("Pin");

} // namespace

KVRouteMapDrawing::~KVRouteMapDrawing()
{
    // Cancels every operation on the queue, not only the track request; if no request was ever
    // made there is no queue and nothing happens.
    cancelTrackRequest();
}

bool KVRouteMapDrawing::placeRoute(platform::MapView &mapView, const ArchiveFlight &flight,
                                   const KVFlightLookups &lookups, KVRouteMap::CodeNames codeNames)
{
    // A second call leaves the first route and its pins in place and returns false.
    if (m_route)
        return false;
    m_route.emplace(flight, lookups, codeNames);
    mapView.addAnnotations({m_route->airportPins().begin(), m_route->airportPins().end()});
    return true;
}

const std::vector<platform::Location> &KVRouteMapDrawing::airportLocations() const
{
    // A function-local empty vector, so callers always get a reference even before a route exists.
    static const std::vector<platform::Location> none;
    return m_route ? m_route->airportLocations() : none;
}

std::optional<QString> KVRouteMapDrawing::firstAirport() const
{
    return m_route ? m_route->firstAirport() : std::nullopt;
}

void KVRouteMapDrawing::requestTrack(const QString &flightID, std::function<void(const QJsonValue &)> onReply)
{
    // The queue is created on the first request and reused by later ones.
    if (!m_queue)
        m_queue = platform::OperationQueue::create(QStringLiteral("flight track"));
    platform::HttpClient client(platform::Service::AppApi);
    auto request = client.operation(client.get(KVFlightArchive::flightTrackPath(flightID)), platform::HttpReplyKind::Json,
                                    [onReply = std::move(onReply)](const platform::HttpResult &result) {
                                        // A failed request or a body that is not a JSON object
                                        // never reaches onReply, so the caller gets no signal for
                                        // either.
                                        if (result.success && result.json.isObject())
                                            onReply(QJsonValue(result.json.object()));
                                    });
    // Held weakly, so once nothing else holds the operation isLoadingTrack reports false.
    m_trackRequest = request;
    m_queue->addOperation(request);
}

bool KVRouteMapDrawing::isLoadingTrack() const
{
    const std::shared_ptr<platform::HttpOperation> request = m_trackRequest.lock();
    // Loading means the operation still exists and is neither finished nor cancelled.
    return request && !request->isFinished() && !request->isCancelled();
}

void KVRouteMapDrawing::cancelTrackRequest()
{
    if (m_queue)
        m_queue->cancelAllOperations();
}

void KVRouteMapDrawing::drawTrack(platform::MapView &mapView, const QJsonValue &reply)
{
    // Without a placed route there is nothing to map the track onto, so the reply is ignored.
    if (!m_route)
        return;
    const KVRouteMap::Track track = m_route->trackFor(KVFlightArchive::trackFromReply(reply));
    if (!track.pins.empty())
        mapView.addAnnotations({track.pins.begin(), track.pins.end()});
    // The earlier line is removed first, so repeated replies leave a single line on the map.
    if (m_line)
        mapView.removeOverlay(m_line);
    m_line = std::make_shared<platform::MapPolyline>(platform::MapPolyline::fromCoordinates(track.points));
    mapView.addOverlay(m_line);
    // Kept so points() returns exactly what the current line was built from.
    m_points = track.points;
    zoomToFit(mapView);
}

void KVRouteMapDrawing::zoomToFit(platform::MapView &mapView)
{
    std::vector<platform::Coordinate> coordinates;
    for (const auto &annotation : mapView.annotations()) {
        // A route airport without a place of its own stands nowhere.
        const auto airport = std::dynamic_pointer_cast<Airport>(annotation);
        // Airport annotations with a subtitle but no airportloc are skipped, so their coordinate
        // does not stretch the fitted region.
        if (airport && !airport->subtitle().isEmpty() && !airport->airportloc())
            continue;
        coordinates.push_back(annotation->coordinate());
    }
    const std::optional<platform::CoordinateRegion> region = KVRouteMap::regionToFit(coordinates);
    // When regionToFit gives no region, the map keeps its current one.
    if (!region)
        return;
    // regionThatFits adapts the region to the map view before the animated change.
    mapView.setRegion(mapView.regionThatFits(*region), true);
}

std::shared_ptr<platform::MapAnnotationView>
KVRouteMapDrawing::viewForAnnotation(platform::MapView &mapView,
                                     const std::shared_ptr<platform::MapAnnotation> &annotation) const
{
    auto pin = std::dynamic_pointer_cast<platform::MapPinAnnotationView>(
        mapView.dequeueReusableAnnotationView(kRoutePinIdentifier));
    // Only a newly made view is set up for the drop animation and callout; a reused one keeps its
    // settings.
    if (!pin) {
        pin = std::make_shared<platform::MapPinAnnotationView>(annotation, kRoutePinIdentifier);
        pin->setAnimatesDrop(true);
        pin->setCanShowCallout(true);
    }
    // A reused pin is coloured for its new annotation too.
    const bool origin = m_route && m_route->isOrigin(*annotation);
    // Before placeRoute no annotation can be the origin, so every pin is red.
    pin->setPinColor(origin ? platform::MapPinAnnotationView::PinColor::Green
                            : platform::MapPinAnnotationView::PinColor::Red);
    return pin;
}

void KVRouteMapDrawing::selectOrigin(platform::MapView &mapView) const
{
    if (!m_route)
        return;
    // Every matching annotation is selected without animation, so more than one origin pin can end
    // up selected.
    for (const auto &annotation : mapView.annotations())
        if (m_route->isOrigin(*annotation))
            mapView.selectAnnotation(annotation, false);
}

std::shared_ptr<platform::MapOverlayView>
KVRouteMapDrawing::viewForOverlay(const std::shared_ptr<platform::MapOverlay> &overlay)
{
    auto line = std::dynamic_pointer_cast<platform::MapPolyline>(overlay);
    // Overlays that are not polylines get no view from here.
    if (!line)
        return nullptr;
    auto view = std::make_shared<platform::MapPolylineView>(line);
    // Pure blue at kLineWidth.
    view->setStrokeColor(QColor(0, 0, 255));
    view->setLineWidth(kLineWidth);
    return view;
}
