#pragma once

#include "map/KVLiveDataDiff.h"
#include "map/KVMapBaseViewController.h"
#include "map/KVMapControllerOwner.h"
#include "map/KVMarkerCycleRules.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/geo/Geometry.h"
#include "platform/map/GMapView.h"
#include "platform/map/GMapViewDelegate.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

namespace platform {
class GMarker;
class GPolyline;
} // namespace platform

// The map screen on the second map engine (GMapView). Besides what every map screen does (base
// class), it keeps the markers in step with the live feed, more simply than the platform map:
//
// - each feed update: the base's diff (lists copied on the main thread, compared on the global
//   queue, applied only while no other diff or rebuild has changed the backing index since);
//   the apply updates the index, removes the markers of aircraft that left the list at once,
//   repositions the aircraft near the view and follows the selection;
// - the fill timer (0.1 s; 0.25 s on a slow device) adds markers for the aircraft in view not
//   shown yet, in the index's order, until 300 (150) are shown there, at most 40 (20) a tick
//   because every new marker draws its icon, and the airports in view from camera zoom 5;
// - the move timer (1.0 s) dead-reckons every aircraft in and near the view, without
//   animation, while the map is still and at most 100 (50) aircraft are in view;
// - a camera change restarts one settle timer; 1.0 s after the last change the move ends: the
//   bounds check, the relocation of the shown aircraft in view (below 500 (300)), the removal
//   of every marker outside the view (the selected aircraft and the airports stay) and the
//   relocation scan of the aircraft not shown;
// - a filter change rebuilds the index and clears the map (purgeOldPlanes).
//
// The selected aircraft's flown path is one blue geodesic line. Selecting an aircraft, an
// airport, a bookmark or the first location fix puts the camera there at zoom 8. Main thread
// only, except the diff's background step.
class KVGMapViewController : public KVMapBaseViewController,
                             public platform::GMapViewDelegate,
                             public KVMapControllerOwner
{
    Q_OBJECT
public:
    explicit KVGMapViewController(QObject *parent = nullptr);
    // The screen made by an engine swap: it opens at the handed centre and zoom level.
    KVGMapViewController(const QString &selectedPlaneADSHEX, int zoomLevel, platform::Coordinate centreCoordinate,
                         QObject *parent = nullptr);
    ~KVGMapViewController() override;

    // --- view life cycle ---------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void cleanup() override;

    // --- live marker cycle -------------------------------------------------------------------
    bool applyLiveDataDiff(const KVLiveDataDiff::Generation::Ticket &ticket,
                           const KVLiveDataDiff::Result &diff) override;
    // The fill timer's action.
    void addAdditionalAnnotations();
    // The move timer's action.
    void movePlanes();
    // The settle timer's action: the camera has been still for 1.0 s.
    void mapDidMove();
    // A resize shows another region: mapDidMove at once, unless the camera is moving (its settle
    // timer runs it then).
    void mapViewResized() override;
    // The bounds check after a settled move (queued by mapDidMove).
    void checkBounds();
    // The relocation scan: the aircraft of the backing index in and near the view move to their
    // present position; with `force` also those already shown. The rect query runs here, the
    // positions (dead reckoning) are worked out on the global queue, and one main-queue task
    // moves the whole batch.
    void updatePlaneLocationsUsingThreadedCoord(bool force);

    // The batch's main-queue step: every aircraft still in the backing index moves (those shown
    // only when `force`); one whose feed values changed meanwhile is worked out again here.
    void relocatePlanes(const std::vector<Relocation> &batch, bool force, bool move);
    // The rebuild after a filter change.
    void purgeOldPlanes();

    // --- screen refresh, selection, menus -----------------------------------------------------
    void updateScreen(bool force) override;
    void selectPlane(const std::shared_ptr<QUILPlane> &plane) override;
    void selectAirport(const std::shared_ptr<QUILAirport> &airport) override;
    void zoomMap(const platform::BookmarkEvent &bookmark) override;
    void selectAnnotation(const std::shared_ptr<QUILAnnotation> &annotation) override;
    void deselectAnnotation(const std::shared_ptr<QUILAnnotation> &annotation) override;
    void addEventWithString(const QString &name) override;
    void settingsPress(platform::Button *sender = nullptr) override;
    void morePress(platform::Button *sender = nullptr) override;
    void chartPress() override;
    void clickedButtonAtIndex(platform::AlertView *alertView, int buttonIndex) override;
    void locationManagerDidUpdateToLocation(platform::LocationManager *manager,
                                            const platform::Location &newLocation,
                                            const platform::Location &oldLocation) override;

    // Notification handlers.
    void pathUpdated();
    void pathRemoved();

    // The alert of the "Aviation Charts" menu entry on this engine.
    static QString chartsUnavailableText();
    // The spans a bookmark saved now stores: half the visible extent (centre to bottom-right).
    platform::CoordinateSpan bookmarkSpan() const;

    // --- map view delegate -----------------------------------------------------------------------
    void didChangeCameraPosition(platform::GMapView &mapView, const platform::GCameraPosition &position) override;
    bool didTapMarker(platform::GMapView &mapView, const std::shared_ptr<platform::GMarker> &marker) override;
    void didTapInfoWindowOfMarker(platform::GMapView &mapView, const std::shared_ptr<platform::GMarker> &marker) override;
    void didTapAtCoordinate(platform::GMapView &mapView, platform::Coordinate coordinate) override;

    // --- what the adapter asks of the screen --------------------------------------------------------
    std::shared_ptr<QUILAnnotation> selectedMarker() const override
    {
        return KVMapBaseViewController::selectedMarker();
    }
    bool mapIsMoving() const override { return KVMapBaseViewController::mapIsMoving(); }

    // --- fields ------------------------------------------------------------------------------------------
    platform::GMapView *gMapView() const { return m_gMapView; }
    const platform::TimerPtr &timer() const { return m_timer; }
    const platform::TimerPtr &annotationTimer() const { return m_annotationTimer; }
    const platform::TimerPtr &moveTimer() const { return m_moveTimer; }
    float previousMapZoom() const { return m_previousMapZoom; }
    std::shared_ptr<platform::GPolyline> flightPathPolyLine() const { return m_flightPathPolyLine.lock(); }
    // Relocation batches queued and not yet run (tests).
    int pendingRelocations() const { return m_pendingRelocations; }

private:
    void commonInit();
    void startObservers();
    void startTimers();
    void setCamera(platform::Coordinate target, float zoom);
    void removeFlightPath();
    void removeAirportMarkers();
    // The map size of the view's rect grown by the margin on every side.
    platform::MapRect marginRect() const;

    QPointer<platform::GMapView> m_gMapView;
    std::weak_ptr<platform::GPolyline> m_flightPathPolyLine;
    float m_previousMapZoom = 0.0f;
    // True once this screen has put an airport marker on the map, until they are all removed:
    // while false, hiding the airports costs nothing.
    bool m_airportMarkersShown = false;
    int m_pendingRelocations = 0;

    platform::ObserverToken m_jsonUpdateNotifier;
    platform::ObserverToken m_pathUpdateNotifier;
    platform::ObserverToken m_pathRemoveNotifier;
    platform::ObserverToken m_purgeNotifier;
    platform::ObserverToken m_apnsNotifier;
    platform::ObserverToken m_launchProcessedNotifier;
    platform::ObserverToken m_apnsNotPresentNotifier;

    platform::TimerPtr m_annotationTimer;
    platform::TimerPtr m_moveTimer;
    platform::TimerPtr m_timer;
    bool m_cleanupDone = false;
};
