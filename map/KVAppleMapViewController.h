#pragma once

#include "map/KVLiveDataDiff.h"
#include "map/KVMapBaseViewController.h"
#include "map/KVMapControllerOwner.h"
#include "map/KVMarkerCycleRules.h"
#include "map/kvMapView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/geo/Geometry.h"
#include "platform/map/MapViewDelegate.h"
#include "platform/ui/InformationPanel.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

class kvFlightPathDataManager;
class kvLiveDataManager;

class QUILOverlayLine;
class QUILOverlayLineView;

namespace platform {
class MapAnnotation;
class MapOverlay;
class MapPolygon;
} // namespace platform

// The map screen on the platform map engine. Besides what every map screen does (base class),
// it keeps three sets of map objects in step: the feed's filtered aircraft list, the adapter's
// backing index (always exactly that list) and the visible map, which shows a capped, spread
// out subset of the aircraft in view plus the airports in view when zoomed in far enough.
//
// The live marker cycle:
// - each feed update: the diff between the list and the backing index is worked out on the
//   global queue and applied on the main queue, only if no other diff or rebuild has changed
//   the index since its lists were copied and the screen still exists (a dropped diff that was
//   the newest one runs again);
// - the fill timer (0.1 s; 0.25 s on a slow device) adds icons for the visible part of the map
//   within the caps (KVMarkerFill);
// - the dead-reckoning timer (1.0 s) moves the icons in and near the view;
// - after every map move: the bounds check, relocation, the removal queue and the cull pass;
// - a filter change rebuilds the index (purgeOldPlanes).
//
// It also shows the flown track of the selected aircraft (only a track fetched for the
// aircraft selected now), the volcanic-ash areas and the active aviation charts' tiles (the
// tile cache pauses its downloads while the map moves), handles pushed alerts, the More menu,
// bookmarks and the first location fix. Main thread only, except the diff's background step.
class KVAppleMapViewController : public KVMapBaseViewController,
                                 public platform::MapViewDelegate,
                                 public KVMapControllerOwner
{
    Q_OBJECT
public:
    static inline const QString kSettingsChangeNotification = QStringLiteral("com.quillmere.kvsettingschange");
    static inline const QString kVolcanoOverlayChangeNotification =
        QStringLiteral("com.quillmere.volcano.overlaychange");

    static inline const QString kPlanePinID = QStringLiteral("PlanePinID");
    static inline const QString kSantaPlanePinID = QStringLiteral("SantaPlanePinID");
    static inline const QString kAirportPinID = QStringLiteral("AirportPinID");

    explicit KVAppleMapViewController(QObject *parent = nullptr);
    // The screen made by an engine swap.
    KVAppleMapViewController(const QString &selectedPlaneADSHEX, int zoomLevel,
                             platform::Coordinate centreCoordinate, QObject *parent = nullptr);
    ~KVAppleMapViewController() override;

    // --- view life cycle -------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void cleanup() override;

    // --- live marker cycle ---------------------------------------------------------------------
    // Main-thread step of a feed update's diff (the base starts it); false when it came too late
    // and was dropped.
    bool applyLiveDataDiff(const KVLiveDataDiff::Generation::Ticket &ticket,
                           const KVLiveDataDiff::Result &diff) override;
    // The fill timer's action.
    void addAdditionalAnnotations();
    // The dead-reckoning timer's action.
    void movePlanes();
    // The relocation scan: aircraft of the backing index in and near the view move to their
    // present position; with `force` also those already shown.
    void updatePlaneLocationsUsingThreadedCoord(bool force);
    // The aircraft a main-queue task of a relocation moves at most.
    static constexpr std::size_t kRelocationSlice = 2000;
    // The region change handler that runs after each map move.
    void regionChangeHandler();
    void cullPlanesInMapRect(const platform::MapRect &rect);
    // The rebuild after a filter change.
    void purgeOldPlanes();

    // --- screen refresh, selection, callbacks ----------------------------------------------------
    void updateScreen(bool relocate) override;
    void selectMarker(const std::shared_ptr<QUILAnnotation> &marker);
    void selectPlane(const std::shared_ptr<QUILPlane> &plane) override;
    void selectAirport(const std::shared_ptr<QUILAirport> &airport) override;
    void zoomMap(const platform::BookmarkEvent &bookmark) override;
    void locationManagerDidUpdateToLocation(platform::LocationManager *manager,
                                            const platform::Location &newLocation,
                                            const platform::Location &oldLocation) override;
    void morePress(platform::Button *sender = nullptr) override;
    void chartPress() override;
    void addEventWithString(const QString &name) override;
    void closeVC();
    // A pushed chart message (tag 97).
    void chartAlert(const QString &message);
    void clickedButtonAtIndex(platform::AlertView *alertView, int buttonIndex) override;

    // Notification handlers.
    void pathUpdated();
    void volcanoOverlayChanged();
    void purgeVolcanoOverlays();
    // The chart catalogue arrived: the active charts' overlays replace those on the map, the
    // first chart of the list on top, and with any chart shown the chart warning stays up.
    void chartsUpdated();
    // "WARNING: Chart data is degraded and is not suitable for navigation", localized.
    static QString chartWarningText();

    // --- map view delegate ---------------------------------------------------------------------
    std::shared_ptr<platform::MapAnnotationView> viewForAnnotation(
        platform::MapView &mapView, const std::shared_ptr<platform::MapAnnotation> &annotation) override;
    void didAddAnnotationViews(platform::MapView &mapView,
                               const std::vector<std::shared_ptr<platform::MapAnnotationView>> &views) override;
    void didSelectAnnotationView(platform::MapView &mapView,
                                 const std::shared_ptr<platform::MapAnnotationView> &view) override;
    void didDeselectAnnotationView(platform::MapView &mapView,
                                   const std::shared_ptr<platform::MapAnnotationView> &view) override;
    void calloutAccessoryControlTapped(platform::MapView &mapView,
                                       const std::shared_ptr<platform::MapAnnotationView> &view) override;
    std::shared_ptr<platform::MapOverlayView> viewForOverlay(
        platform::MapView &mapView, const std::shared_ptr<platform::MapOverlay> &overlay) override;
    void regionWillChange(platform::MapView &mapView, bool animated) override;
    void regionDidChange(platform::MapView &mapView, bool animated) override;
    // A resize shows another region: what a region change runs once the map is still, unless
    // the map is moving (its own region change follows then).
    void mapViewResized() override;
    void didChangeUserTrackingMode(platform::MapView &mapView, platform::UserTrackingMode mode,
                                   bool animated) override;

    // --- what the adapter and the map view ask of the screen -------------------------------------
    std::shared_ptr<QUILAnnotation> selectedMarker() const override
    {
        return KVMapBaseViewController::selectedMarker();
    }
    void deselectAnnotation(const std::shared_ptr<QUILAnnotation> &annotation) override;
    bool mapIsMoving() const override { return KVMapBaseViewController::mapIsMoving(); }

    // --- fields ----------------------------------------------------------------------------------
    kvMapView *mapView() const { return m_mapView; }
    const platform::TimerPtr &timer() const { return m_timer; }
    const platform::TimerPtr &annotationTimer() const { return m_annotationTimer; }
    std::shared_ptr<QUILOverlayLine> flightPathLine() const { return m_flightPathLine; }
    std::shared_ptr<QUILOverlayLineView> flightPathLineView() const { return m_flightPathLineView.lock(); }
    unsigned lastZoom() const { return m_lastZoom; }
    // The map size of a square of `points` view points at the current zoom.
    platform::MapSize mapSizeForPoints(double points) const;

private:
    // The end of a region change, without the tile cache's resumption: zoom scale, count label,
    // relocation and the queued region change handler.
    void regionSettled();
    // Takes every volcanic-ash polygon off the map.
    void removeVolcanoPolygons();
    void commonInit();
    void startObservers();
    void startTimers();
    void setFirstRegion();
    void setRegionFitted(const platform::CoordinateRegion &region, bool animated);
    // The batch's main-queue step: every aircraft still in the backing index moves (those shown
    // only when `force`), and a shown one that now looks different is redrawn.
    void relocatePlanes(std::span<const Relocation> batch, bool force, bool move);
    // Runs the step for the slice of kRelocationSlice aircraft from `begin` and queues the next
    // slice behind whatever the main queue got meanwhile (frames, input), so that a batch of
    // thousands never holds the main thread for long.
    void relocateFrom(std::shared_ptr<const std::vector<Relocation>> batch, std::size_t begin, bool force, bool move);
    void removeFlightPath();
    void dropSelectionIfGone(const std::shared_ptr<QUILAnnotation> &selectedBefore,
                             const std::unordered_set<const platform::MapAnnotation *> &listed);


    std::shared_ptr<QUILOverlayLine> m_flightPathLine;
    std::weak_ptr<QUILOverlayLineView> m_flightPathLineView;
    unsigned m_lastZoom = 0;

    platform::ObserverToken m_kvSettingsNotifier;
    platform::ObserverToken m_jsonNotifier;
    platform::ObserverToken m_pathNotifier;
    platform::ObserverToken m_apnsNotifier;
    platform::ObserverToken m_purgeNotifier;
    platform::ObserverToken m_volcanoNotifier;
    platform::ObserverToken m_apnsNotPresentNotifier;
    platform::ObserverToken m_launchProcessedNotifier;

    QPointer<kvMapView> m_mapView;
    platform::TimerPtr m_timer;
    platform::TimerPtr m_annotationTimer;

    bool m_cleanupDone = false;
};
