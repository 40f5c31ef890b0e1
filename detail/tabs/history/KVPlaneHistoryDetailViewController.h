#pragma once

#include "core/history/ArchiveFlight.h"
#include "detail/KVPlaneDetailBaseViewController.h"
#include "detail/tabs/history/KVRouteMapDrawing.h"
#include "platform/geo/Location.h"
#include "platform/map/MapView.h"
#include "platform/map/MapViewDelegate.h"

#include <QJsonValue>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class KVFlightLookups;
class KVPlaneHistoryDetailViewCell;
namespace platform {
class Label;
}

// The route map of one archived flight: the airports of its route as pins (the first one green
// and selected, the others red), the archived track as a blue line, the flight number, route,
// origin and destination, the distance between the first and the last airport and a note on
// how far the route can be trusted. The track is asked for when the view loads and dropped if
// the screen is popped first; the airports are placed at the first appearance.
class KVPlaneHistoryDetailViewController : public KVPlaneDetailBaseViewController, public platform::MapViewDelegate
{
    Q_OBJECT

public:
    explicit KVPlaneHistoryDetailViewController(QObject *parent = nullptr);
    ~KVPlaneHistoryDetailViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Starts the track request of the flight.
    void grabURLInBackground(const QString &flightID);
    // Draws the track of a reply.
    void parseJSON(const QJsonValue &reply);
    // Shows every pin on the map, with a margin.
    void zoomToFitMapAnnotations(platform::MapView *mapView);

    // The reference lookups that name and place the airports (the shared ones by default).
    void setLookups(const KVFlightLookups *lookups) { m_lookups = lookups; }

    QString adshex() const { return m_adshex; }
    void setAdshex(const QString &adshex) { m_adshex = adshex; }
    const ArchiveFlight &flight() const { return m_flight; }
    void setFlight(const ArchiveFlight &flight) { m_flight = flight; }
    std::optional<QString> firstAirport() const { return m_drawing.firstAirport(); }
    const std::vector<platform::Coordinate> &points() const { return m_drawing.points(); }
    const std::vector<platform::Location> &airportLocations() const { return m_drawing.airportLocations(); }
    // The drawn line; null until the track has been drawn.
    std::shared_ptr<platform::MapPolyline> trackLine() const { return m_drawing.trackLine(); }
    // True while the track request runs and has not been cancelled.
    bool isLoadingTrack() const { return m_drawing.isLoadingTrack(); }

    platform::MapView *mapView() const { return m_mapView; }
    platform::Label *infoBottom() const { return m_infoBottom; }
    platform::Label *flightNoDescriptionLabel() const { return m_flightNoDescriptionLabel; }
    platform::Label *routeDescriptionLabel() const { return m_routeDescriptionLabel; }
    platform::Label *fromDescriptionLabel() const { return m_fromDescriptionLabel; }
    platform::Label *toDescriptionLabel() const { return m_toDescriptionLabel; }
    platform::Label *distanceLabel() const { return m_distanceLabel; }
    platform::Label *flightNoLabel() const { return m_flightNoLabel; }
    platform::Label *routeLabel() const { return m_routeLabel; }
    platform::Label *fromLabel() const { return m_fromLabel; }
    platform::Label *toLabel() const { return m_toLabel; }

    std::shared_ptr<platform::MapAnnotationView>
    viewForAnnotation(platform::MapView &mapView, const std::shared_ptr<platform::MapAnnotation> &annotation) override;
    void didAddAnnotationViews(platform::MapView &mapView,
                               const std::vector<std::shared_ptr<platform::MapAnnotationView>> &views) override;
    std::shared_ptr<platform::MapOverlayView> viewForOverlay(platform::MapView &mapView,
                                                             const std::shared_ptr<platform::MapOverlay> &overlay) override;

private:
    void buildView();
    // Names the route's airports, fills the labels and places the airport pins; once.
    void placeRoute();

    QPointer<platform::MapView> m_mapView;
    platform::Label *m_infoBottom = nullptr;
    platform::Label *m_flightNoDescriptionLabel = nullptr;
    platform::Label *m_routeDescriptionLabel = nullptr;
    platform::Label *m_fromDescriptionLabel = nullptr;
    platform::Label *m_toDescriptionLabel = nullptr;
    platform::Label *m_distanceLabel = nullptr;
    platform::Label *m_flightNoLabel = nullptr;
    platform::Label *m_routeLabel = nullptr;
    platform::Label *m_fromLabel = nullptr;
    platform::Label *m_toLabel = nullptr;
    QString m_adshex;
    ArchiveFlight m_flight;
    const KVFlightLookups *m_lookups = nullptr;
    KVRouteMapDrawing m_drawing;
};
