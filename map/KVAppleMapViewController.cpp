/*
 * Runs the live-traffic map screen: it owns the map view, adds and removes aircraft and airport
 * markers, and keeps them where dead reckoning puts them. Feed merges and purges first update the
 * map controller's backing index, then take stale markers off the map, then move the aircraft near
 * the view. The positions are worked out on the global queue and applied on the main queue in
 * slices. Two repeating timers move the shown aircraft and fill in markers, and both wait while
 * the map is moving. Chart, volcano-polygon and flight-path overlays are swapped as settings and
 * replies arrive. Every handler returns early once m_cleanupDone is set, so posted tasks and
 * observers that fire after cleanup do nothing.
 */
#include "map/KVAppleMapViewController.h"

#include "map/ChartTileOverlayView.h"
#include "map/KVMapController.h"
#include "map/KVMarkerCull.h"
#include "map/KVMarkerFill.h"
#include "map/KVOverlapIndex.h"
#include "map/KVSantaPlaneAnnotationView.h"
#include "map/QUILAirportAnnotationView.h"
#include "map/QUILOverlayLine.h"
#include "map/QUILOverlayLineView.h"
#include "map/kvMapView.h"
#include "map/kvPlaneAnnotationView.h"

#include "core/charts/ChartTileOverlay.h"
#include "core/charts/kvChartManager.h"
#include "core/charts/kvChartObject.h"
#include "core/charts/kvImageCache.h"
#include "core/clock/kvTimeManager.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/model/KVSantaPlane.h"
#include "core/model/QUILAirport.h"
#include "core/model/QUILPlane.h"
#include "core/path/kvFlightPathDataManager.h"
#include "core/settings/kvSettingsManager.h"
#include "core/volcano/VolcanoOverlayManager.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/map/GMapView.h"
#include "platform/geo/MapPolygon.h"
#include "platform/map/MapPolygonView.h"
#include "platform/services/IdleTimer.h"
#include "platform/services/LocationManager.h"
#include "platform/ui/Button.h"

#include "ui/KVToolbar.h"

#include <QColor>
#include <QWidget>

#include <mutex>

using platform::Coordinate;
using platform::CoordinateRegion;
using platform::DispatchQueue;
using platform::MapPoint;
using platform::MapRect;
using platform::MapSize;
using PlanePtr = std::shared_ptr<QUILPlane>;
using AirportPtr = std::shared_ptr<QUILAirport>;
using AnnotationPtr = std::shared_ptr<platform::MapAnnotation>;

namespace {

// Only a setting of exactly 1 counts as on; 0 or any other value leaves aircraft at their reported
// positions.
bool moveShipsOn() { return kvSettingsManager::sharedInstance().MoveShips() == 1; }

// Keeps only the entries that cast to QUILAnnotation, in their original order; any other
// annotation (such as the user-location one) is dropped without notice.
KVMapController::Annotations toObjects(const std::vector<AnnotationPtr> &list)
{
    KVMapController::Annotations out;
    out.reserve(list.size());
    for (const AnnotationPtr &a : list) {
        if (auto o = std::dynamic_pointer_cast<QUILAnnotation>(a))
            out.push_back(std::move(o));
    }
    return out;
}

} // namespace

// --- construction --------------------------------------------------------------------------------

KVAppleMapViewController::KVAppleMapViewController(QObject *parent)
    : KVMapBaseViewController(parent)
{
    commonInit();
}

KVAppleMapViewController::KVAppleMapViewController(const QString &selectedPlaneADSHEX, int zoomLevel,
                                                   Coordinate centreCoordinate, QObject *parent)
    : KVMapBaseViewController(selectedPlaneADSHEX, zoomLevel, centreCoordinate, parent)
{
    commonInit();
}

// Empty, but both constructors call it, so set-up shared by them belongs here.
void KVAppleMapViewController::commonInit() {}

// The delegate is cleared before the map view's cleanup so that teardown cannot call back into a
// half-destroyed controller. The map controller's back-pointer is cleared only when it still
// points here, because another controller may have taken it over since.
KVAppleMapViewController::~KVAppleMapViewController()
{
    platform::NotificationCenter::defaultCenter().removeAllObservers(this);
    if (m_timer)
        m_timer->invalidate();
    if (m_annotationTimer)
        m_annotationTimer->invalidate();
    if (m_mapView) {
        m_mapView->setDelegate(nullptr);
        m_mapView->cleanup();
    }
    if (auto *mc = mapController()) {
        if (mc->controller() == this)
            mc->setController(nullptr);
    }
}

// Asks the map view to convert a square of `points` screen points into map units. The absolute
// values keep the size positive whichever way the conversion's axes run. For example, at a scale
// where one point covers 100 map points, 44 points gives 4400 × 4400. With no map view the result
// is the empty size.
MapSize KVAppleMapViewController::mapSizeForPoints(double points) const
{
    if (!m_mapView)
        return {};
    const MapRect r = m_mapView->mapRectForRect(QRectF(0.0, 0.0, points, points));
    return {std::abs(r.width()), std::abs(r.height())};
}

// --- view set-up -----------------------------------------------------------------------------------

void KVAppleMapViewController::loadView()
{
    // The root widget starts with zero geometry; it and the map are handed together to
    // setUpMapScreenView, which builds the rest of the screen around them.
    auto *root = new QWidget;
    root->setGeometry(0, 0, 0, 0);

    auto *map = new kvMapView(root);
    // The delegate is set before the map is stored, so region, annotation and overlay callbacks
    // reach this controller from the start.
    map->setDelegate(this);
    m_mapView = map;

    setUpMapScreenView(root, map, this);
}

// Every region set from here passes through fittedToWorld first; with no map view the call does
// nothing.
void KVAppleMapViewController::setRegionFitted(const CoordinateRegion &region, bool animated)
{
    if (m_mapView)
        m_mapView->setRegion(KVMarkerCycleRules::fittedToWorld(region), animated);
}

// On a first load the home region from settings is used. Later loads rebuild the region from the
// swapped centre and the live data's main bounds.
void KVAppleMapViewController::setFirstRegion()
{
    if (isFirstLoad()) {
        const kvHomeRegion home = kvSettingsManager::sharedInstance().getRegionForHomeLocation();
        setRegionFitted({{home.centerLatitude, home.centerLongitude}, {home.latitudeSpan, home.longitudeSpan}},
                        true);
    } else {
        setRegionFitted(KVMarkerCycleRules::swapRegion(swappedCenterCoord(), liveData().mainBoundsArray()), true);
    }
}

// m_lastZoom is reset to 0 before regionSettled sets it from the map. When the location flow
// starts, the region and feed are left to locationManagerDidUpdateToLocation, which does the same
// three steps once a fix arrives.
void KVAppleMapViewController::viewDidLoad()
{
    KVMapBaseViewController::viewDidLoad();
    m_lastZoom = 0;

    if (!beginLocationFlowIfNeeded()) {
        setFirstRegion();
        if (m_mapView)
            m_mapView->updateZoomScale();
        startFeedIfCannotMultitask();
        scheduleFastStart();
    }
    setMapIsMoving(false);
    startObservers();
    startTimers();
}

void KVAppleMapViewController::startObservers()
{
    // Wraps a member-function handler so that it runs on main and is skipped once cleanup has
    // started; each call returns the observer token that cleanup later removes.
    const auto observe = [this](const QString &name, void (KVAppleMapViewController::*handler)()) {
        return observeOnMain(name, [this, handler] {
            if (!m_cleanupDone)
                (this->*handler)();
        });
    };
    // A settings change only asks the server for fresh live data; the map itself changes when the
    // JSON-updated notification follows.
    m_kvSettingsNotifier = observeOnMain(kSettingsChangeNotification, [this] {
        if (!m_cleanupDone)
            liveData().updateLiveDataFromServer();
    });
    m_jsonNotifier = observe(kvLiveDataManager::kJsonUpdatedNotification, &KVAppleMapViewController::liveDataUpdated);
    m_pathNotifier = observe(kvFlightPathDataManager::kPathUpdatedNotification, &KVAppleMapViewController::pathUpdated);
    m_apnsNotifier = observe(kvLiveDataManager::kAPNSProcessedNotification, &KVAppleMapViewController::pushAlertProcessed);
    m_purgeNotifier = observe(kvLiveDataManager::kPurgePlanesNotification, &KVAppleMapViewController::purgeOldPlanes);
    m_volcanoNotifier = observe(kVolcanoOverlayChangeNotification, &KVAppleMapViewController::volcanoOverlayChanged);
    m_apnsNotPresentNotifier =
        observe(kvLiveDataManager::kAPNSNotPresentNotification, &KVAppleMapViewController::pushAlertNotPresent);
    m_launchProcessedNotifier =
        observe(kvLiveDataManager::kLaunchProcessedNotification, &KVAppleMapViewController::launchProcessed);
    observeBecomeActive();
}

void KVAppleMapViewController::startTimers()
{
    // The move timer runs at a fixed interval; the fill interval depends on whether the device
    // counts as slow.
    armRepeatingTimer(m_timer, KVMarkerCycleRules::kMoveInterval, [this] { movePlanes(); });
    armRepeatingTimer(m_annotationTimer, KVMarkerCycleRules::figures(slowDevice()).fillInterval,
                      [this] { addAdditionalAnnotations(); });
}

void KVAppleMapViewController::viewDidAppear(bool animated)
{
    KVMapBaseViewController::viewDidAppear(animated);
    // The feed starts and the screen refreshes each time the view appears, not only on first load.
    startFeedAndRefresh();
}

// --- live data diff --------------------------------------------------------------------------------

bool KVAppleMapViewController::applyLiveDataDiff(const KVLiveDataDiff::Generation::Ticket &ticket,
                                                 const KVLiveDataDiff::Result &diff)
{
    // Returns false and changes nothing when cleanup has run, the controller or map view is
    // missing, the diff has no listed set, or the ticket is not admitted.
    KVMapController *mc = mapController();
    if (m_cleanupDone || !mc || !m_mapView || !diff.listed)
        return false;
    if (!admitLiveDataDiff(ticket))
        return false;

    // The backing index is updated before anything on the map changes, so the later rect queries
    // see the merged feed.
    applyDiffToBackingIndex(diff);

    // Captured before the stale icons are removed: removing the selected icon ends the map's
    // selection, and dropSelectionIfGone needs to know what was selected.
    const auto selectedBefore = selectedMarker();
    // Icons of aircraft that left the list, found on the map as it is now.
    const auto stale = toObjects(KVLiveDataDiff::stale(mc->annotations(), *diff.listed));
    if (!stale.empty())
        mc->removeAnnotations(stale);
    dropSelectionIfGone(selectedBefore, *diff.listed);
    // Yields a coordinate only when a selection survives the merge; the centring below needs both
    // that coordinate and a selected plane.
    const std::optional<Coordinate> selectionAt = moveSelectionAfterMerge();

    // Forced relocation also moves aircraft that are already drawn, so their markers match the
    // merged feed.
    updatePlaneLocationsUsingThreadedCoord(true);
    updatePlaneCountLabel();

    if (auto plane = std::dynamic_pointer_cast<QUILPlane>(selectedMarker()); plane && selectionAt) {
        const kvSettingsManager &settings = kvSettingsManager::sharedInstance();
        // A plane whose dataType is 99 is re-centred after every merge, whatever the follow
        // setting.
        if (plane->dataType() == 99)
            mc->setCenterCoordinate(*selectionAt);
        refreshPathForPlane(*plane);
        // Otherwise the map follows the selection only while the screen is visible and FollowPlane
        // is 1.
        if (isVisible() && settings.FollowPlane() == 1)
            mc->setCenterCoordinate(*selectionAt);
    }
    return true;
}

void KVAppleMapViewController::dropSelectionIfGone(const std::shared_ptr<QUILAnnotation> &selectedBefore,
                                                   const std::unordered_set<const platform::MapAnnotation *> &listed)
{
    // `selectedBefore`: the selection before the stale icons left the map (removing the
    // selected icon has already ended the map's selection by then).
    auto plane = std::dynamic_pointer_cast<QUILPlane>(selectedBefore);
    // Nothing to do when the selection was not an aircraft, or when the aircraft is still in the
    // listed set; the set is keyed by MapAnnotation pointer, hence the cast.
    if (!plane || listed.count(static_cast<const platform::MapAnnotation *>(plane.get())))
        return;
    // The selected aircraft has left the store (or the filter): no selection, no track.
    if (m_mapView && m_mapView->containsAnnotation(plane.get()))
        m_mapView->deselectAnnotation(plane, false);
    // The base deselection runs only if the plane is still the selected marker, since the map's
    // own deselection may already have ended it through didDeselectAnnotationView.
    if (selectedMarker() == plane)
        deselectAnnotation(plane);
    // The track is removed in every case where the selected aircraft is gone.
    removeFlightPath();
}

void KVAppleMapViewController::purgeOldPlanes()
{
    KVMapController *mc = mapController();
    if (m_cleanupDone || !mc)
        return;
    // Any diff still on its way was computed against the index before this rebuild.
    markBackingIndexRebuilt();
    // The whole store is listed; the reserve gives about two buckets per aircraft plus one so the
    // set does not rehash while it fills, even when the list is empty.
    const QList<PlanePtr> list = liveData().getPlaneArray();
    std::unordered_set<const platform::MapAnnotation *> listed;
    listed.reserve(std::size_t(list.size()) * 2 + 1);
    for (const PlanePtr &p : list)
        listed.insert(static_cast<const platform::MapAnnotation *>(p.get()));

    const auto selectedBefore = selectedMarker();
    // Markers are taken off the map before the backing index is replaced, while the old objects
    // are still the ones the map holds.
    const auto stale = toObjects(KVLiveDataDiff::stale(mc->annotations(), listed));
    if (!stale.empty())
        mc->removeAnnotations(stale);

    // The index is emptied and refilled from the store, so afterwards it holds exactly the listed
    // aircraft and nothing the purge dropped.
    auto &backing = mc->backingMapView();
    backing.removeAllObjects();
    backing.addObjects(list);
    dropSelectionIfGone(selectedBefore, listed);
}

// --- fill --------------------------------------------------------------------------------------------

void KVAppleMapViewController::addAdditionalAnnotations()
{
    // Skipped while the map moves: the visible rect would be out of date, and adding markers
    // mid-gesture would be wasted.
    KVMapController *mc = mapController();
    if (m_cleanupDone || !mc || !m_mapView || mapIsMoving())
        return;
    const kvSettingsManager &settings = kvSettingsManager::sharedInstance();

    KVMarkerFill::Input input;
    input.visibleRect = m_mapView->visibleMapRect();
    input.overlapBox = mapSizeForPoints(KVMarkerCycleRules::kOverlapBoxPoints);
    input.zoomLevel = m_mapView->zoomLevel();
    input.hideAirports = settings.hideAirports() != 0;
    input.slowDevice = slowDevice();

    KVMarkerFill::Sources sources;
    // The screen points of everything shown are handed to the planner so it can avoid placing new
    // markers under existing ones inside the overlap box.
    const auto shown = m_mapView->annotations();
    sources.shownPoints.reserve(shown.size());
    for (const AnnotationPtr &a : shown)
        sources.shownPoints.push_back(platform::mapPointForCoordinate(a->coordinate()));
    // The sources query the backing indices lazily, so the planner asks only for the rects it
    // needs.
    sources.backingPlanesInRect = [mc](const MapRect &r) { return mc->backingMapView().objectsInMapRect(r); };
    sources.backingAirportsInRect = [mc](const MapRect &r) { return mc->backingAirportMapView().objectsInMapRect(r); };

    const KVMarkerFill::Plan plan = KVMarkerFill::plan(input, sources);

    // Only the airports currently on the map are removed, which keeps this pass proportional to
    // what is shown.
    if (plan.removeAllAirports) {
        // Taken off the map view directly; their flags stay as they are. Only the airports on the
        // map are named: the whole list (thousands) would be walked at every fill while zoomed out.
        std::vector<AnnotationPtr> list;
        for (const AnnotationPtr &a : shown)
            if (dynamic_cast<const QUILAirport *>(a.get()))
                list.push_back(a);
        if (!list.empty())
            m_mapView->removeAnnotations(list);
    }
    const bool move = settings.MoveShips() == 1;
    KVMapController::Annotations toAdd;
    toAdd.reserve(plan.airportsToAdd.size() + plan.planesToAdd.size());
    for (const AirportPtr &a : plan.airportsToAdd)
        toAdd.push_back(a);
    // With moving ships on, each plane is put at its dead-reckoned position before it is added, so
    // its marker appears where the next move tick would put it instead of jumping.
    for (const PlanePtr &p : plan.planesToAdd) {
        if (move)
            mc->updatePlaneLocation(*p, p->estimateCoord());
        toAdd.push_back(p);
    }
    // One add call for all new airports and planes, airports first.
    if (!toAdd.empty())
        mc->addAnnotations(toAdd);
}

// --- dead-reckoning moves ------------------------------------------------------------------------------

void KVAppleMapViewController::movePlanes()
{
    KVMapController *mc = mapController();
    // Both early exits leave positions untouched; shouldMovePlanes weighs the setting, map motion,
    // visibility, visible count and device speed.
    if (m_cleanupDone || !mc || !m_mapView)
        return;
    if (!KVMarkerCycleRules::shouldMovePlanes(moveShipsOn(), mapIsMoving(), isVisible(), visiblePlaneCount(),
                                              slowDevice()))
        return;
    // The visible rect is grown by a screen margin so aircraft just outside the edge also advance
    // and do not jump when they scroll into view.
    const MapRect g = KVMarkerCycleRules::grownRect(m_mapView->visibleMapRect(),
                                                    mapSizeForPoints(KVMarkerCycleRules::kMarginPoints));
    std::vector<PlanePtr> shown;
    for (const AnnotationPtr &a : m_mapView->annotationsInMapRect(g)) {
        if (auto p = std::dynamic_pointer_cast<QUILPlane>(a))
            shown.push_back(std::move(p));
    }
    // One closure is shared by the animated and the immediate paths, so both move exactly the same
    // set of markers.
    const auto moveShown = [&shown, mc] {
        for (const PlanePtr &p : shown)
            mc->updatePlaneLocation(*p, p->estimateCoord());
    };
    // Slow devices move the markers at once; others run the same moves inside an annotation
    // animation lasting kMoveAnimationSeconds.
    if (slowDevice())
        moveShown();
    else
        m_mapView->animateAnnotationMoves(KVMarkerCycleRules::kMoveAnimationSeconds, moveShown);

    // Aircraft in the grown rect that are indexed but not drawn get their estimate too, so a later
    // fill adds them at their current position.
    for (const PlanePtr &p : mc->backingMapView().objectsInMapRect(g)) {
        if (!p->addedAsAnnotation())
            mc->updatePlaneLocation(*p, p->estimateCoord());
    }
}

// --- relocation --------------------------------------------------------------------------------------

void KVAppleMapViewController::updatePlaneLocationsUsingThreadedCoord(bool force)
{
    KVMapController *mc = mapController();
    if (m_cleanupDone || !mc || !m_mapView)
        return;
    // The same grown rect as movePlanes, so the two passes cover the same aircraft.
    const MapRect g = KVMarkerCycleRules::grownRect(m_mapView->visibleMapRect(),
                                                    mapSizeForPoints(KVMarkerCycleRules::kMarginPoints));
    // The index answers the rect query from its grid; the positions (dead reckoning, thousands
    // of aircraft when the map shows a continent) are worked out on the global queue, and one
    // main-queue task moves the batch. The batch holds the aircraft weakly. After a feed merge
    // the index holds the feed positions: an aircraft drawn in or near the view whose feed
    // position lies further off (a delayed row) is taken from the map.
    std::vector<std::weak_ptr<QUILPlane>> planes;
    // The set removes duplicates: an aircraft that is both indexed and drawn is sent once, and a
    // drawn aircraft missing from the index is still sent.
    std::unordered_set<const QUILPlane *> listed;
    for (const PlanePtr &p : mc->backingMapView().objectsInMapRect(g)) {
        listed.insert(p.get());
        planes.push_back(p);
    }
    for (const AnnotationPtr &a : m_mapView->annotationsInMapRect(g)) {
        // insert(...).second is true only for a plane not already taken from the index.
        if (auto p = std::dynamic_pointer_cast<QUILPlane>(a); p && listed.insert(p.get()).second)
            planes.push_back(p);
    }
    if (planes.empty())
        return;
    const bool move = moveShipsOn();
    // The guarded pointer lets the main-queue task see that the controller has been destroyed and
    // do nothing.
    QPointer<KVAppleMapViewController> self(this);
    platform::DispatchQueue::global()->async([self, planes = std::move(planes), force, move] {
        // The times are read on the worker when the batch is computed, not when this method was
        // called.
        auto batch = std::make_shared<const std::vector<Relocation>>(relocationsFor(
            planes, move, kvTimeManager::localTime(), kvTimeManager::sharedInstance().getTime()));
        platform::DispatchQueue::main()->async([self, batch, force, move] {
            if (self)
                self->relocateFrom(batch, 0, force, move);
        });
    });
}

void KVAppleMapViewController::relocateFrom(std::shared_ptr<const std::vector<Relocation>> batch, std::size_t begin,
                                            bool force, bool move)
{
    // Handles at most kRelocationSlice entries per main-queue task. With a slice size of N, a
    // batch of 2.5N runs as [0,N), [N,2N) and [2N,2.5N) in three tasks, so the main queue is never
    // held for the whole batch.
    const std::size_t end = std::min(batch->size(), begin + kRelocationSlice);
    relocatePlanes(std::span<const Relocation>(*batch).subspan(begin, end - begin), force, move);
    // relocatePlanes may have found cleanup done, so the remaining slices are not scheduled.
    if (m_cleanupDone)
        return;
    if (end >= batch->size()) {
        // The aircraft are where they are drawn now: count them there.
        updatePlaneCountLabel();
        return;
    }
    // The rest of the batch is reposted rather than looped over, letting other main-queue work run
    // between slices; the shared batch stays alive until the last slice ends.
    QPointer<KVAppleMapViewController> self(this);
    platform::DispatchQueue::main()->async([self, batch = std::move(batch), end, force, move] {
        if (self)
            self->relocateFrom(batch, end, force, move);
    });
}

void KVAppleMapViewController::relocatePlanes(std::span<const Relocation> batch, bool force, bool move)
{
    KVMapController *mc = mapController();
    if (m_cleanupDone || !m_mapView || !mc)
        return;
    const auto &backing = mc->backingMapView();
    bool redrawn = false;
    for (const Relocation &r : batch) {
        // Skips aircraft freed since the batch was made and those a later merge or purge dropped
        // from the index.
        const PlanePtr p = r.plane.lock();
        if (!p || !backing.contains(p.get()))
            continue;
        const bool onMap = p->addedAsAnnotation();
        // Drawn aircraft move only when forced; an unforced pass moves only aircraft that are
        // indexed but not shown.
        if (onMap && !force)
            continue;
        mc->updatePlaneLocation(*p, relocationTarget(r, *p, move));
        // An off-map aircraft has no view to refresh after its position changes.
        if (!onMap)
            continue;
        if (auto view = std::dynamic_pointer_cast<kvPlaneAnnotationView>(m_mapView->viewForAnnotation(p.get()))) {
            // Only markers whose drawing would change are marked, and the map is updated once
            // after the loop rather than per marker.
            if (view->requiresRedraw()) {
                view->setNeedsDisplay();
                redrawn = true;
            }
        }
    }
    if (redrawn)
        m_mapView->update();
}

// --- region change ----------------------------------------------------------------------------------

void KVAppleMapViewController::regionWillChange(platform::MapView &, bool)
{
    // The moving flag is what makes the fill, move and resize handlers skip their work until
    // regionDidChange clears it.
    setMapIsMoving(true);
    // No new tile download starts while the map moves.
    if (kvImageCache *cache = context().tileCache)
        cache->pauseRequests();
}

void KVAppleMapViewController::regionDidChange(platform::MapView &, bool)
{
    if (m_cleanupDone || !m_mapView)
        return;
    // Resumes the tile requests paused when the region began to change.
    if (kvImageCache *cache = context().tileCache)
        cache->resumeRequests();
    regionSettled();
}

void KVAppleMapViewController::mapViewResized()
{
    // A resize during a gesture is ignored; regionDidChange settles the region when the gesture
    // ends.
    if (m_cleanupDone || !m_mapView || mapIsMoving())
        return;
    regionSettled();
}

void KVAppleMapViewController::regionSettled()
{
    // The zoom scale is brought up to date before the zoom level is read and the count is made.
    m_mapView->updateZoomScale();
    m_lastZoom = m_mapView->zoomLevel();
    QPointer<KVAppleMapViewController> self(this);
    // The handler is posted rather than called, so it runs after this method has finished and the
    // moving flag is already cleared.
    dispatchOnMain([self] {
        if (self)
            self->regionChangeHandler();
    });
    updatePlaneCountLabel();
    // Unforced: only aircraft not already drawn are placed, since the handler below moves the
    // drawn ones.
    updatePlaneLocationsUsingThreadedCoord(false);
    // Cleared last, so the timers stay idle until the new region is fully settled.
    setMapIsMoving(false);
}

void KVAppleMapViewController::regionChangeHandler()
{
    KVMapController *mc = mapController();
    if (m_cleanupDone || !mc || !m_mapView)
        return;

    // a. Bounds check.
    checkFeedBounds([this]() -> std::optional<platform::GeoBounds> { return m_mapView->getCurrentMapBounds(true); });

    // b. Relocation of the aircraft in view.
    const MapRect visible = m_mapView->visibleMapRect();
    const std::vector<AnnotationPtr> inView = m_mapView->annotationsInMapRect(visible);
    // The drawn aircraft are moved only when fewer annotations than relocationLimit are in view.
    // Each uses its estimate when moving ships is on and its reported position otherwise.
    if (inView.size() < std::size_t(KVMarkerCycleRules::figures(slowDevice()).relocationLimit)) {
        const bool move = moveShipsOn();
        for (const AnnotationPtr &a : inView) {
            if (auto *p = dynamic_cast<QUILPlane *>(a.get()))
                mc->updatePlaneLocation(*p, move ? p->estimateCoord() : p->actualCoord());
        }
    }

    // c. Objects that left the view go to the removal queue (the selected aircraft stays).
    std::unordered_set<const platform::MapAnnotation *> inViewSet;
    // The set of annotations in view makes the leaving test one lookup per marker.
    inViewSet.reserve(inView.size() * 2 + 1);
    for (const AnnotationPtr &a : inView)
        inViewSet.insert(a.get());
    const auto selectedPlane = std::dynamic_pointer_cast<QUILPlane>(selectedMarker());
    KVMapController::Annotations leaving;
    for (const AnnotationPtr &a : m_mapView->annotations()) {
        if (inViewSet.count(a.get()) || (selectedPlane && a.get() == selectedPlane.get()))
            continue;
        // Only aircraft and airports are queued; other annotations stay on the map. The selected
        // aircraft is kept even when it is out of view.
        if (dynamic_cast<QUILPlane *>(a.get()) || dynamic_cast<QUILAirport *>(a.get())) {
            if (auto o = std::dynamic_pointer_cast<QUILAnnotation>(a))
                leaving.push_back(std::move(o));
        }
    }
    if (!leaving.empty())
        m_mapView->queueAnnotationsForRemoval(leaving);

    // d. Cull pass.
    cullPlanesInMapRect(visible);
}

void KVAppleMapViewController::cullPlanesInMapRect(const MapRect &rect)
{
    KVMapController *mc = mapController();
    if (!mc || !m_mapView)
        return;
    KVMarkerCull::Input input;
    input.zoomLevel = m_mapView->zoomLevel();
    input.slowDevice = slowDevice();
    const auto selected = std::dynamic_pointer_cast<QUILPlane>(selectedMarker());
    input.selected = selected.get();
    // At zoom levels above kCullMaxZoom the pass ends before the backing index is counted.
    if (input.zoomLevel > KVMarkerCycleRules::kCullMaxZoom)
        return;
    input.backingPlanesInRect = mc->backingMapView().countInMapRect(rect);
    if (!KVMarkerCull::applies(input))
        return;

    // Every object on the map is projected once and bucketed by the overlap box: asking the
    // map view for each aircraft's box would project the whole map once per aircraft.
    const std::vector<AnnotationPtr> onMap = m_mapView->annotations();
    std::vector<MapPoint> points;
    points.reserve(onMap.size());
    for (const AnnotationPtr &a : onMap)
        points.push_back(platform::mapPointForCoordinate(a->coordinate()));
    // Each map point is computed once and bucketed by the overlap-box size, so the per-plane box
    // queries below cost only their bucket.
    const KVOverlapIndex index(points, mapSizeForPoints(KVMarkerCycleRules::kOverlapBoxPoints));

    std::vector<PlanePtr> shownPlanes;
    for (std::size_t i = 0; i < onMap.size(); ++i) {
        // containsWrapped also accepts points on the far side of the date line, so aircraft there
        // are not left out of the cull.
        if (!rect.containsWrapped(points[i]))
            continue;
        if (auto p = std::dynamic_pointer_cast<QUILPlane>(onMap[i]))
            shownPlanes.push_back(std::move(p));
    }
    // The planner gets, for each shown aircraft, the annotations whose points fall in its overlap
    // box, and returns the markers to remove.
    const auto remove = KVMarkerCull::plan(input, shownPlanes, [&](const QUILPlane &plane) {
        KVMapController::Annotations over;
        for (std::size_t i : index.indicesInBox(plane.mapPoint())) {
            if (auto o = std::dynamic_pointer_cast<QUILAnnotation>(onMap[i]))
                over.push_back(std::move(o));
        }
        return over;
    });
    if (!remove.empty())
        mc->removeAnnotations(remove);
}

// --- screen refresh ------------------------------------------------------------------------------------

void KVAppleMapViewController::updateScreen(bool relocate)
{
    KVMapController *mc = mapController();
    if (m_cleanupDone || !mc || !m_mapView)
        return;
    const kvSettingsManager &settings = kvSettingsManager::sharedInstance();

    // 1. Screen sleep.
    if (platform::IdleTimer *idleTimer = context().idleTimer)
        idleTimer->setDisabled(settings.IdleTimer() == 0);

    // 2. Map type and user location.
    mc->setMapType(settings.MapType());
    // The user location shows whenever the setting is not 0.
    mc->setShowUserLocation(settings.UserLocation() != 0);

    // 3. Count label and filter warning.
    setupOverlays(m_mapView);

    // 4. Relocation.
    if (relocate)
        updatePlaneLocationsUsingThreadedCoord(true);

    // 5. Redraw the aircraft in view whose marker would look different (turned, relabelled,
    // recoloured); a marker that would be drawn the same keeps its drawing. Their callout texts
    // are made again from the settings (label, units) so that a change shows at once.
    for (const AnnotationPtr &a : mc->annotationsInMapRect(mc->visibleMapRect())) {
        auto *plane = dynamic_cast<QUILPlane *>(a.get());
        if (!plane)
            continue;
        // Callout titles are rebuilt for every aircraft in view, even one whose view is not
        // created yet.
        plane->updateTitles();
        const auto view = m_mapView->viewForAnnotation(a.get());
        if (!view)
            continue;
        const auto planeView = std::dynamic_pointer_cast<kvPlaneAnnotationView>(view);
        // A view that is not a kvPlaneAnnotationView is always marked for redrawing; a plane view
        // only when its drawing would change.
        if (!planeView || planeView->requiresRedraw())
            view->setNeedsDisplay();
    }
    // One map update covers all the views marked above.
    m_mapView->update();

    // 6. Volcanic ash: the held areas are drawn (and fetched again when old), or taken off.
    if (settings.ShowVolcanoOverlay() == 1) {
        if (VolcanoOverlayManager *volcano = context().volcano)
            volcano->checkforOverlay();
    } else {
        // purgeVolcanoOverlays acts only when the setting is 0, so values other than 0 and 1 leave
        // the polygons as they are.
        purgeVolcanoOverlays();
    }

    // 7. Tile downloads asked for by the chart overlays drawn so far are dropped.
    if (kvImageCache *cache = context().tileCache)
        cache->cancelAllRequests();

    // 8. The chart catalogue: its active charts replace the chart overlays; a failure keeps them.
    if (kvChartManager *charts = context().charts) {
        QPointer<KVAppleMapViewController> self(this);
        // Success goes through a guarded pointer because the reply may arrive after the controller
        // is gone; a failure is only logged and the current chart overlays stay.
        charts->getChartsWithSuccess(
            [self] {
                if (self)
                    self->chartsUpdated();
            },
            [](const QString &error) { platform::log(QStringLiteral("%@"), error); });
    }
}

void KVAppleMapViewController::chartsUpdated()
{
    kvChartManager *charts = context().charts;
    // Every ChartTileOverlay on the map is collected for removal, active or not.
    if (m_cleanupDone || !m_mapView || !charts)
        return;
    std::vector<std::shared_ptr<platform::MapOverlay>> old;
    for (const auto &o : m_mapView->overlays()) {
        if (std::dynamic_pointer_cast<ChartTileOverlay>(o))
            old.push_back(o);
    }
    // From the catalogue's last entry to its first: the first active chart is added last and
    // drawn on top.
    std::vector<std::shared_ptr<platform::MapOverlay>> active;
    const kvChartManager::Charts &list = charts->charts();
    // Walking backwards adds the first active chart last. With a catalogue [A, B, C] where A and C
    // are active, C is added first and A goes on top of it.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)->active() && (*it)->overlay())
            active.push_back((*it)->overlay());
    }
    if (!old.empty())
        m_mapView->removeOverlays(old);
    // The add call happens even when the active list is empty.
    m_mapView->addOverlays(active);
    // The warning appears only when at least one chart is drawn.
    if (active.empty())
        return;
    QPointer<KVAppleMapViewController> self(this);
    // Posted to main; the warning cannot be dismissed by a tap and is raised above the other
    // views.
    dispatchOnMain([self] {
        if (!self || !self->warningOverlay())
            return;
        KVMapWarningOverlay *warning = self->warningOverlay();
        warning->setText(chartWarningText());
        warning->setDismissableByTap(false);
        warning->show();
        warning->raise();
    });
}

QString KVAppleMapViewController::chartWarningText()
{
    return platform::localized(QStringLiteral("WARNING: Chart data is degraded and is not suitable for navigation"));
}

void KVAppleMapViewController::volcanoOverlayChanged()
{
    // Nothing happens unless the setting is exactly 1.
    if (!m_mapView || kvSettingsManager::sharedInstance().ShowVolcanoOverlay() != 1)
        return;
    // Every MapPolygon overlay is removed before the current polygons are added, so repeated
    // notifications do not stack copies.
    removeVolcanoPolygons();
    // volcanoPolygons is a callable that may be empty; in that case the old polygons are still
    // removed and nothing is added.
    if (!context().volcanoPolygons)
        return;
    for (const auto &polygon : context().volcanoPolygons()) {
        if (polygon)
            m_mapView->addOverlay(polygon);
    }
}

void KVAppleMapViewController::removeVolcanoPolygons()
{
    // Expects a map view; both callers check for one first.
    std::vector<std::shared_ptr<platform::MapOverlay>> old;
    for (const auto &o : m_mapView->overlays()) {
        if (std::dynamic_pointer_cast<platform::MapPolygon>(o))
            old.push_back(o);
    }
    if (!old.empty())
        m_mapView->removeOverlays(old);
}

void KVAppleMapViewController::purgeVolcanoOverlays()
{
    // Acts only when the setting is exactly 0.
    if (!m_mapView || kvSettingsManager::sharedInstance().ShowVolcanoOverlay() != 0)
        return;
    removeVolcanoPolygons();
}

// --- path line -------------------------------------------------------------------------------------------

void KVAppleMapViewController::removeFlightPath()
{
    // The stored line and its view are both cleared even when there is no map view.
    if (m_flightPathLine && m_mapView)
        m_mapView->removeOverlay(m_flightPathLine);
    m_flightPathLine.reset();
    m_flightPathLineView.reset();
}

void KVAppleMapViewController::pathUpdated()
{
    if (!m_mapView)
        return;
    // The reply is applied only when it names the aircraft selected now (hex compared
    // case-insensitively). An empty hex or no selection leaves the current track alone.
    const kvFlightPathDataManager::Path path = flightPaths().getPath();
    // Only the track of the aircraft selected now is drawn: a reply that was asked for an
    // aircraft selected before is left alone.
    const auto plane = std::dynamic_pointer_cast<QUILPlane>(selectedMarker());
    if (!plane || path.adsHex.isEmpty() || path.adsHex.compare(plane->adsHex(), Qt::CaseInsensitive) != 0)
        return;
    // The old track is removed before the new line is created, so if creation fails no track is
    // shown.
    removeFlightPath();
    auto line = QUILOverlayLine::create(path.points, path.heights);
    if (!line)
        return;
    m_flightPathLine = line;
    m_mapView->addOverlay(line);
    // The view is held weakly; it exists only if the map has already asked viewForOverlay for it.
    if (auto view = m_flightPathLineView.lock())
        view->setHidden(false);
    m_mapView->update();
}

// --- annotation views -----------------------------------------------------------------------------------------

std::shared_ptr<platform::MapAnnotationView> KVAppleMapViewController::viewForAnnotation(
    platform::MapView &mapView, const AnnotationPtr &annotation)
{
    std::shared_ptr<platform::MapAnnotationView> view;
    bool isPlane = false;
    // The KVSantaPlane test comes first, so such annotations never reach the QUILPlane branch and
    // get their own view class.
    if (dynamic_cast<KVSantaPlane *>(annotation.get())) {
        view = mapView.dequeueReusableAnnotationView(kSantaPlanePinID);
        // A view is reused by identifier when the map has one queued; otherwise a new one is made
        // for this annotation.
        if (!view)
            view = std::make_shared<KVSantaPlaneAnnotationView>(annotation, kSantaPlanePinID);
        isPlane = true;
    } else if (dynamic_cast<QUILPlane *>(annotation.get())) {
        view = mapView.dequeueReusableAnnotationView(kPlanePinID);
        if (!view)
            view = std::make_shared<kvPlaneAnnotationView>(annotation, kPlanePinID);
        isPlane = true;
    } else if (dynamic_cast<QUILAirport *>(annotation.get())) {
        view = mapView.dequeueReusableAnnotationView(kAirportPinID);
        if (!view)
            view = std::make_shared<QUILAirportAnnotationView>(annotation, kAirportPinID);
    } else {
        // Any other annotation type gets no custom view.
        return nullptr;
    }
    // Reused views still carry their previous annotation, so the annotation and callout settings
    // are applied each time.
    view->setAnnotation(annotation);
    view->setCanShowCallout(true);
    view->setCalloutOffset(QPointF(0.0, 5.0));
    view->setRightCalloutAccessory(platform::MapAnnotationView::CalloutAccessory::DetailDisclosure);
    if (isPlane) {
        // Only plane views get the root map view; a Santa view receives it only if it is a
        // kvPlaneAnnotationView.
        if (auto *planeView = dynamic_cast<kvPlaneAnnotationView *>(view.get()))
            planeView->setRootMapView(m_mapView);
    }
    return view;
}

void KVAppleMapViewController::didAddAnnotationViews(platform::MapView &,
                                                     const std::vector<std::shared_ptr<platform::MapAnnotationView>> &)
{
    KVMapController *mc = mapController();
    if (!mc || !m_mapView)
        return;
    // A marker picked from another screen before its view existed is waiting here; see
    // selectMarker.
    const std::shared_ptr<QUILAnnotation> pending = markerToSelect();
    // Aircraft markers already on the map are brought up to date; one that would be drawn the
    // same keeps its drawing (the views just added are drawn anyway).
    for (const AnnotationPtr &a : mc->annotations()) {
        if (!dynamic_cast<QUILAnnotation *>(a.get()))
            continue;
        // Markers whose drawing would not change keep it; the views just added are drawn anyway.
        if (auto view = std::dynamic_pointer_cast<kvPlaneAnnotationView>(m_mapView->viewForAnnotation(a.get()))) {
            if (view->requiresRedraw())
                view->setNeedsDisplay();
        }
        if (pending && a.get() == pending.get()) {
            // The pending marker is cleared before it is selected, so it is selected once.
            setMarkerToSelect(nullptr);
            mc->selectAnnotation(pending, false);
        }
    }
    if (const auto selected = selectedMarker()) {
        // Keeps the selected marker drawn above those just added.
        if (auto view = m_mapView->viewForAnnotation(selected.get()))
            m_mapView->bringAnnotationViewToFront(view);
    }
}

void KVAppleMapViewController::didSelectAnnotationView(platform::MapView &,
                                                       const std::shared_ptr<platform::MapAnnotationView> &view)
{
    if (!view)
        return;
    // A view whose annotation is not a QUILAnnotation selects nothing.
    if (auto object = std::dynamic_pointer_cast<QUILAnnotation>(view->annotation()))
        selectAnnotation(object);
}

void KVAppleMapViewController::didDeselectAnnotationView(platform::MapView &,
                                                         const std::shared_ptr<platform::MapAnnotationView> &view)
{
    if (!view)
        return;
    // The object is cast before any check, so a non-QUILAnnotation view only skips the base
    // deselection.
    auto object = std::dynamic_pointer_cast<QUILAnnotation>(view->annotation());
    // Whatever the map deselected stops following the feed and the selection ends.
    if (object)
        KVMapBaseViewController::deselectAnnotation(object);
    // Deselecting an aircraft hides its track line without removing it; a new path reply replaces
    // it.
    if (std::dynamic_pointer_cast<QUILPlane>(object)) {
        if (auto line = m_flightPathLineView.lock()) {
            line->setHidden(true);
            if (m_mapView)
                m_mapView->update();
        }
    }
}

void KVAppleMapViewController::deselectAnnotation(const std::shared_ptr<QUILAnnotation> &annotation)
{
    // Only forwards to the base deselection.
    KVMapBaseViewController::deselectAnnotation(annotation);
}

void KVAppleMapViewController::calloutAccessoryControlTapped(platform::MapView &,
                                                             const std::shared_ptr<platform::MapAnnotationView> &view)
{
    if (!view)
        return;
    const AnnotationPtr annotation = view->annotation();
    if (auto plane = std::dynamic_pointer_cast<QUILPlane>(annotation)) {
        // An aircraft opens its detail view; an airport opens its board modally inside a
        // navigation controller; any other annotation does nothing.
        showDetailViewForPlane(plane);
    } else if (auto airport = std::dynamic_pointer_cast<QUILAirport>(annotation)) {
        KVScreenRouter::Request request = requestFor(KVScreenRouter::Screen::AirportBoard);
        request.airport = airport;
        openScreen(request, KVScreenRouter::Presentation::ModalInNavigation);
    }
}

std::shared_ptr<platform::MapOverlayView> KVAppleMapViewController::viewForOverlay(
    platform::MapView &, const std::shared_ptr<platform::MapOverlay> &overlay)
{
    if (auto line = std::dynamic_pointer_cast<QUILOverlayLine>(overlay)) {
        auto view = std::make_shared<QUILOverlayLineView>(line);
        // Kept weakly so pathUpdated and didDeselectAnnotationView can show or hide the line while
        // the map owns the view.
        m_flightPathLineView = view;
        return view;
    }
    if (auto polygon = std::dynamic_pointer_cast<platform::MapPolygon>(overlay)) {
        auto view = std::make_shared<platform::MapPolygonView>(polygon);
        // Every polygon overlay, including the volcanic ash areas, gets the same half-transparent
        // grey fill and a three-point outline.
        QColor grey = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f);
        view->setFillColor(grey);
        view->setLineWidth(3.0);
        return view;
    }
    if (auto chart = std::dynamic_pointer_cast<ChartTileOverlay>(overlay))
        return std::make_shared<ChartTileOverlayView>(chart, context().tileCache);
    return nullptr;
}

void KVAppleMapViewController::didChangeUserTrackingMode(platform::MapView &, platform::UserTrackingMode mode, bool)
{
    KVMapController *mc = mapController();
    if (!mc || !m_mapView)
        return;
    // Tracking turned off hides the user location; follow-with-heading zooms to a 1° × 1° region
    // at the current centre; other modes change nothing.
    if (mode == platform::UserTrackingMode::None)
        mc->setShowUserLocation(false);
    else if (mode == platform::UserTrackingMode::FollowWithHeading)
        setRegionFitted({m_mapView->centerCoordinate(), {1.0, 1.0}}, true);
}

// --- selection from other screens -------------------------------------------------------------------------------

void KVAppleMapViewController::selectMarker(const std::shared_ptr<QUILAnnotation> &marker)
{
    KVMapController *mc = mapController();
    if (!marker || !mc || !m_mapView)
        return;
    const auto plane = std::dynamic_pointer_cast<QUILPlane>(marker);
    // An aircraft is centred on the position from moveForSelection; any other marker on its own
    // coordinate.
    const Coordinate p = plane ? moveForSelection(*plane) : marker->coordinate();
    setRegionFitted({p, {1.0, 1.0}}, false);
    mc->setCenterCoordinate(p);
    // Stored as pending first. If the marker is already on the map it is selected now and the
    // pending value cleared; otherwise didAddAnnotationViews selects it once its view is added.
    setMarkerToSelect(marker);
    if (m_mapView->containsAnnotation(marker.get())) {
        setMarkerToSelect(nullptr);
        mc->selectAnnotation(marker, false);
    }
}

void KVAppleMapViewController::selectPlane(const std::shared_ptr<QUILPlane> &plane)
{
    // A plane that is gone (an alert's aircraft that left the store) selects nothing.
    if (plane)
        selectMarker(plane);
}

void KVAppleMapViewController::selectAirport(const std::shared_ptr<QUILAirport> &airport)
{
    // A null airport selects nothing.
    if (airport)
        selectMarker(airport);
}

void KVAppleMapViewController::zoomMap(const platform::BookmarkEvent &bookmark)
{
    KVMapController *mc = mapController();
    if (!mc || !m_mapView)
        return;
    setRegionFitted({{bookmark.lat, bookmark.lon}, {bookmark.latspan, bookmark.lonspan}}, true);
    // The controller's centre is taken from the map after the fitted region is set, so it matches
    // any adjustment fittedToWorld made.
    mc->setCenterCoordinate(m_mapView->centerCoordinate());
}

void KVAppleMapViewController::locationManagerDidUpdateToLocation(platform::LocationManager *manager,
                                                                  const platform::Location &newLocation,
                                                                  const platform::Location &)
{
    KVMapController *mc = mapController();
    if (!m_mapView || !mc)
        return;
    // The first fix centres the map and location updates stop, so later fixes do not move the map.
    mc->setCenterCoordinate(newLocation.coordinate, false);
    if (manager)
        manager->stopUpdatingLocation();
    // Then the region is fitted to a 1.5° square around the fix and the feed starts, the same
    // steps viewDidLoad skips while the location flow runs.
    setRegionFitted({newLocation.coordinate, {1.5, 1.5}}, false);
    startFeedIfCannotMultitask();
    scheduleFastStart();
}

// --- menus, bookmarks, alerts -------------------------------------------------------------------------------------

void KVAppleMapViewController::morePress(platform::Button *sender)
{
    openMoreMenu(sender);
}

void KVAppleMapViewController::chartPress()
{
    openScreen(requestFor(KVScreenRouter::Screen::ChartList), KVScreenRouter::Presentation::CrossDissolveInNavigation);
}

void KVAppleMapViewController::addEventWithString(const QString &name)
{
    KVMapController *mc = mapController();
    if (!mc || !m_mapView)
        return;
    // The bookmark stores the controller's centre with the map's current span.
    saveBookmark(name, mc->centerCoordinate(), m_mapView->region().span);
}

void KVAppleMapViewController::closeVC()
{
    dismissViewController(true);
}

void KVAppleMapViewController::chartAlert(const QString &message)
{
    // The chart-message tag routes the OK button to the chart list in clickedButtonAtIndex.
    showAlert(platform::localized(QStringLiteral("Message")), platform::localized(message),
              platform::localized(QStringLiteral("Cancel")), {platform::localized(QStringLiteral("OK"))},
              kChartMessageAlertTag);
    playBong();
}

void KVAppleMapViewController::clickedButtonAtIndex(platform::AlertView *alertView, int buttonIndex)
{
    KVMapBaseViewController::clickedButtonAtIndex(alertView, buttonIndex);
    // The base handler always runs first; after it only button index 1 acts, and only for the two
    // tags below.
    if (!alertView || buttonIndex != 1)
        return;
    if (alertView->tag() == kPushAlertTag) {
        // "View" on an aircraft that has left the store since does nothing.
        if (auto plane = liveData().getAlertObject())
            selectMarker(plane);
    } else if (alertView->tag() == kChartMessageAlertTag) {
        // OK on a chart message opens the chart list.
        chartPress();
    }
}

// --- teardown ----------------------------------------------------------------------------------------------------

void KVAppleMapViewController::cleanup()
{
    // A second call only forwards to the base cleanup, so timers and observers are not torn down
    // twice.
    if (m_cleanupDone) {
        KVMapBaseViewController::cleanup();
        return;
    }
    // The flag is set first, so any observer or posted task that still runs sees it and returns.
    m_cleanupDone = true;
    // Cancels delayed tasks registered for this object.
    DispatchQueue::cancelAfter(this);
    removeObservers({&m_kvSettingsNotifier, &m_jsonNotifier, &m_pathNotifier, &m_apnsNotifier, &m_purgeNotifier,
                     &m_volcanoNotifier, &m_apnsNotPresentNotifier, &m_launchProcessedNotifier});
    if (platform::LocationManager *manager = locationManager()) {
        manager->stopUpdatingLocation();
        manager->stopUpdatingHeading();
    }
    if (m_timer)
        m_timer->invalidate();
    if (m_annotationTimer)
        m_annotationTimer->invalidate();
    if (m_mapView)
        m_mapView->cleanup();
    // Every aircraft in the store is marked as not drawn, because this map view is going away with
    // their markers.
    for (const PlanePtr &p : liveData().getPlaneArray())
        p->setAddedAsAnnotation(false);
    KVMapBaseViewController::cleanup();
}
