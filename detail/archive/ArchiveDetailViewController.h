#pragma once

#include "core/history/ArchiveFlight.h"
#include "detail/tabs/history/KVRouteMapDrawing.h"
#include "platform/geo/Location.h"
#include "platform/map/MapView.h"
#include "platform/map/MapViewDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <QJsonValue>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class KVFlightLookups;

// The older route map of one archived flight: above the map, the full names of the route's
// airports joined by " to " and the approximate distance between the first and the last; on
// the map, the airports as pins (the first green and selected, the others red) and the
// archived track as a blue line; below it, how far the route can be trusted.
//
// Only airports that the reference database holds are named ("*", "????" and one-letter codes
// end the route like unknown ones). The airports are placed once, at the first appearance; the
// track is asked for when the view loads and dropped when the screen is popped first.
class ArchiveDetailViewController : public platform::ViewController, public platform::MapViewDelegate
{
    Q_OBJECT

public:
    explicit ArchiveDetailViewController(QObject *parent = nullptr);
    ~ArchiveDetailViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const override { return true; }

    // Starts the track request of the flight.
    void grabURLInBackground(const QString &flightID);
    // Draws the track of a reply.
    void parseJSON(const QJsonValue &reply);
    // Shows every pin that stands at a known place, with a margin, the shorter way round.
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

    platform::Label *detailTextView() const { return m_detailTextView; }
    platform::MapView *mapView() const { return m_mapView; }
    platform::Label *infoBottom() const { return m_infoBottom; }

    std::shared_ptr<platform::MapAnnotationView>
    viewForAnnotation(platform::MapView &mapView, const std::shared_ptr<platform::MapAnnotation> &annotation) override;
    void didAddAnnotationViews(platform::MapView &mapView,
                               const std::vector<std::shared_ptr<platform::MapAnnotationView>> &views) override;
    std::shared_ptr<platform::MapOverlayView> viewForOverlay(platform::MapView &mapView,
                                                             const std::shared_ptr<platform::MapOverlay> &overlay) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildView();
    // The text on top as high as its lines, the note at the bottom, the map between them.
    void layoutContent();
    // Names the route's airports, fills the texts and places the airport pins; once.
    void placeRoute();

    QString m_adshex;
    ArchiveFlight m_flight;
    QPointer<platform::Label> m_detailTextView;
    QPointer<platform::MapView> m_mapView;
    QPointer<platform::Label> m_infoBottom;
    const KVFlightLookups *m_lookups = nullptr;
    KVRouteMapDrawing m_drawing;
};
