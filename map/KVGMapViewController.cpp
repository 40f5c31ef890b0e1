/*
 * Runs the live aircraft map on the GMapView engine and keeps the feed's filtered list, the
 * adapter's backing index and the visible markers in step. Feed diffs enter through
 * applyLiveDataDiff, the fill timer adds airports and aircraft in view within per-tick caps, and
 * the move timer dead-reckons aircraft in and near the view. Each camera change restarts one
 * settle timer whose expiry runs mapDidMove, which checks the feed bounds, relocates the shown
 * aircraft, removes markers outside the view and starts a threaded relocation whose targets are
 * computed on the global queue and applied on the main queue. m_cleanupDone is shared by every
 * entry point and turns each into a no-op once cleanup has run; m_airportMarkersShown and
 * m_previousMapZoom carry the airport state from one fill tick to the next.
 */
#include "map/KVGMapViewController.h"

#include "map/KVMapController.h"

#include "core/clock/kvTimeManager.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/model/QUILAirport.h"
#include "core/model/QUILAnnotation.h"
#include "core/model/QUILPlane.h"
#include "core/path/kvFlightPathDataManager.h"
#include "core/settings/kvSettingsManager.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Localization.h"
#include "platform/geo/GCameraPosition.h"
#include "platform/geo/GMarker.h"
#include "platform/map/GPolyline.h"
#include "platform/map/GProjection.h"
#include "platform/map/MapCanvas.h"
#include "platform/services/IdleTimer.h"
#include "platform/services/LocationManager.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <unordered_set>

using platform::Coordinate;
using platform::DispatchQueue;
using platform::MapRect;
using PlanePtr = std::shared_ptr<QUILPlane>;
using AirportPtr = std::shared_ptr<QUILAirport>;
using AnnotationPtr = std::shared_ptr<platform::MapAnnotation>;
using Rules = KVMarkerCycleRules;

namespace {

// Keeps only the entries that are QUILAnnotation objects, in their original order, because the
// adapter's removeAnnotations takes that type; any other map annotation is silently dropped.
KVMapController::Annotations gMapObjects(const std::vector<AnnotationPtr> &list)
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

// --- construction ----------------------------------------------------------------------------------

KVGMapViewController::KVGMapViewController(QObject *parent) : KVMapBaseViewController(parent)
{
    commonInit();
}

// The base keeps the selected aircraft, zoom and centre handed over here; viewDidLoad reads them
// back through swappedCenterCoord and swappedZoomLevel.
KVGMapViewController::KVGMapViewController(const QString &selectedPlaneADSHEX, int zoomLevel,
                                           Coordinate centreCoordinate, QObject *parent)
    : KVMapBaseViewController(selectedPlaneADSHEX, zoomLevel, centreCoordinate, parent)
{
    commonInit();
}

// Timers start empty and are armed only in viewDidLoad. A previous zoom of 0 means the first fill
// tick compares the current zoom against zero.
void KVGMapViewController::commonInit()
{
    m_timer.reset();
    m_annotationTimer.reset();
    m_moveTimer.reset();
    m_previousMapZoom = 0.0f;
}

// Observers are removed and timers invalidated so that no callback capturing this runs after
// destruction; the delegate is cleared so the map stops calling back. The adapter's controller
// link is dropped only while it still points at this screen, so a different controller set since
// stays in place.
KVGMapViewController::~KVGMapViewController()
{
    platform::NotificationCenter::defaultCenter().removeAllObservers(this);
    for (const platform::TimerPtr &t : {m_timer, m_annotationTimer, m_moveTimer})
        if (t)
            t->invalidate();
    if (m_gMapView)
        m_gMapView->setDelegate(nullptr);
    if (KVMapController *mc = mapController()) {
        if (mc->controller() == this)
            mc->setController(nullptr);
    }
}

// --- view set-up -------------------------------------------------------------------------------------

void KVGMapViewController::loadView()
{
    auto *root = new QWidget;
    root->setGeometry(0, 0, 0, 0);

    // The map starts at the rules' initial camera; viewDidLoad or the first location fix moves it
    // afterwards. Tilt and rotate gestures are off, so the camera stays flat and north-up.
    auto *map = new platform::GMapView(
        root, platform::GCameraPosition::camera(Rules::kGInitialLatitude, Rules::kGInitialLongitude,
                                                Rules::kGInitialZoom));
    map->setDelegate(this);
    map->setTiltGestures(false);
    map->setRotateGestures(false);
    m_gMapView = map;

    setUpMapScreenView(root, map, this);
}

void KVGMapViewController::setCamera(Coordinate target, float zoom)
{
    // Without a map view this does nothing. The region handed to fittedToWorld has a zero span, so
    // only its fitted centre is used.
    if (!m_gMapView)
        return;
    // A centre the map cannot show (an old bookmark, a broken home region) is kept inside the
    // world rather than rejected.
    const Coordinate c = Rules::fittedToWorld({target, {0.0, 0.0}}).center;
    m_gMapView->setCamera(platform::GCameraPosition::camera(c.latitude, c.longitude, zoom));
}

void KVGMapViewController::viewDidLoad()
{
    // The base step runs first, before the adapter's map type is set and the moving flag is
    // cleared.
    KVMapBaseViewController::viewDidLoad();
    if (KVMapController *mc = mapController())
        mc->setMapType(0);
    setMapIsMoving(false);

    // When the location flow starts, the first fix positions the camera later
    // (locationManagerDidUpdateToLocation). Otherwise the map opens at the swap centre, or on a
    // first load at the home region's centre. Observers and timers are started in both cases.
    if (!beginLocationFlowIfNeeded()) {
        Coordinate centre = swappedCenterCoord();
        if (isFirstLoad()) {
            const kvHomeRegion home = kvSettingsManager::sharedInstance().getRegionForHomeLocation();
            centre = {home.centerLatitude, home.centerLongitude};
        }
        // A home location opens at the swap zoom (8 by default); its spans are not read.
        setCamera(centre, float(swappedZoomLevel()));
        startFeedIfCannotMultitask();
        scheduleFastStart();
    }
    startObservers();
    startTimers();
}

void KVGMapViewController::startObservers()
{
    // Each handler is wrapped so that a notification delivered on the main queue after cleanup
    // does nothing.
    const auto observe = [this](const QString &name, void (KVGMapViewController::*handler)()) {
        return observeOnMain(name, [this, handler] {
            if (!m_cleanupDone)
                (this->*handler)();
        });
    };
    m_jsonUpdateNotifier = observe(kvLiveDataManager::kJsonUpdatedNotification, &KVGMapViewController::liveDataUpdated);
    m_pathUpdateNotifier = observe(kvFlightPathDataManager::kPathUpdatedNotification, &KVGMapViewController::pathUpdated);
    m_pathRemoveNotifier =
        observe(QString::fromLatin1(KVMapController::kRemovePathNotification), &KVGMapViewController::pathRemoved);
    m_apnsNotifier = observe(kvLiveDataManager::kAPNSProcessedNotification, &KVGMapViewController::pushAlertProcessed);
    m_launchProcessedNotifier =
        observe(kvLiveDataManager::kLaunchProcessedNotification, &KVGMapViewController::launchProcessed);
    m_apnsNotPresentNotifier =
        observe(kvLiveDataManager::kAPNSNotPresentNotification, &KVGMapViewController::pushAlertNotPresent);
    m_purgeNotifier = observe(kvLiveDataManager::kPurgePlanesNotification, &KVGMapViewController::purgeOldPlanes);
    observeBecomeActive();
}

void KVGMapViewController::startTimers()
{
    // m_timer drives the dead-reckoning moves; the fill timer's interval depends on slowDevice, so
    // a slow device fills less often.
    armRepeatingTimer(m_timer, Rules::kMoveInterval, [this] { movePlanes(); });
    armRepeatingTimer(m_annotationTimer, Rules::gFigures(slowDevice()).fillInterval,
                      [this] { addAdditionalAnnotations(); });
}

void KVGMapViewController::viewDidAppear(bool animated)
{
    KVMapBaseViewController::viewDidAppear(animated);
    // The feed is started only once the screen is on screen, after the base's appearance step.
    startFeedAndRefresh();
}

// --- marker sync -------------------------------------------------------------------------------------

bool KVGMapViewController::applyLiveDataDiff(const KVLiveDataDiff::Generation::Ticket &ticket,
                                             const KVLiveDataDiff::Result &diff)
{
    // Returns false (dropped) when cleanup has run, when there is no adapter or map view, or when
    // the diff carries no listed set; admitLiveDataDiff then judges the ticket against other diffs
    // and rebuilds.
    KVMapController *mc = mapController();
    if (m_cleanupDone || !mc || !m_gMapView || !diff.listed)
        return false;
    if (!admitLiveDataDiff(ticket))
        return false;

    // The index is updated before the map, so that the markers removed next are exactly the shown
    // objects missing from the listed set.
    applyDiffToBackingIndex(diff);

    // Markers of aircraft that left the list, found on the map as it is now. Removing the
    // selected aircraft's marker deselects it and takes its path line away (the adapter).
    const auto stale = gMapObjects(KVLiveDataDiff::stale(mc->annotations(), *diff.listed));
    if (!stale.empty())
        mc->removeAnnotations(stale);
    // A selected aircraft that left the list without a marker on the map is let go as well.
    if (auto plane = std::dynamic_pointer_cast<QUILPlane>(selectedMarker());
        plane && !diff.listed->count(static_cast<const platform::MapAnnotation *>(plane.get())))
        deselectAnnotation(plane);
    // moveSelectionAfterMerge yields a position only when a selection is still held; the follow
    // step below depends on that position.
    const std::optional<Coordinate> selectionAt = moveSelectionAfterMerge();

    // A forced relocation also moves aircraft already shown to their present position.
    updatePlaneLocationsUsingThreadedCoord(true);
    updatePlaneCountLabel();

    // The path is refreshed, and with the follow setting at 1 and the screen visible the map
    // recentres on the selected aircraft.
    if (auto plane = std::dynamic_pointer_cast<QUILPlane>(selectedMarker()); plane && selectionAt) {
        const kvSettingsManager &settings = kvSettingsManager::sharedInstance();
        refreshPathForPlane(*plane);
        if (isVisible() && settings.FollowPlane() == 1)
            mc->setCenterCoordinate(*selectionAt);
    }
    return true;
}

// --- fill ----------------------------------------------------------------------------------------------

void KVGMapViewController::removeAirportMarkers()
{
    // Does nothing unless airport markers were recorded as shown. It removes every airport
    // annotation currently on the map and then clears the flag.
    KVMapController *mc = mapController();
    if (!m_airportMarkersShown || !mc)
        return;
    KVMapController::Annotations shown;
    for (const AnnotationPtr &a : mc->annotations()) {
        if (auto airport = std::dynamic_pointer_cast<QUILAirport>(a))
            shown.push_back(std::move(airport));
    }
    if (!shown.empty())
        mc->removeAnnotations(shown);
    m_airportMarkersShown = false;
}

// Skipped while the screen is hidden or the map is moving, so markers are only added to a still,
// visible map.
void KVGMapViewController::addAdditionalAnnotations()
{
    KVMapController *mc = mapController();
    if (m_cleanupDone || !mc || !m_gMapView || !isVisible() || mapIsMoving())
        return;
    const kvSettingsManager &settings = kvSettingsManager::sharedInstance();
    const bool slow = slowDevice();
    const MapRect rect = mc->visibleMapRect();
    const float zoom = m_gMapView->camera().zoom;

    KVMapController::Annotations toAdd;
    bool airportsAdded = false;
    // The airport decision uses the zoom now, the zoom at the last tick that got this far, and the
    // hideAirports setting.
    switch (Rules::gAirportAction(zoom, m_previousMapZoom, settings.hideAirports() != 0)) {
    case Rules::AirportAction::Add:
        // The adapter skips the airports already shown.
        mc->backingAirportMapView().forEachInMapRect(rect, [&](const AirportPtr &airport) {
            toAdd.push_back(airport);
            airportsAdded = true;
        });
        break;
    case Rules::AirportAction::RemoveAll:
        removeAirportMarkers();
        break;
    case Rules::AirportAction::None:
        break;
    }
    // Updated on every tick that passes the guard, even when nothing is added.
    m_previousMapZoom = zoom;

    // One pass over the aircraft in view: the shown ones are counted, the others are kept in
    // the index's order, no more than one tick could take.
    const int cap = Rules::gFigures(slow).fillPerTick;
    int inView = 0;
    std::vector<const PlanePtr *> unshown;
    unshown.reserve(std::size_t(cap));
    mc->backingMapView().forEachInMapRect(rect, [&](const PlanePtr &plane) {
        if (plane->addedAsAnnotation())
            ++inView;
        else if (int(unshown.size()) < cap)
            unshown.push_back(&plane);
    });
    // gFillTake turns the shown count into a budget, and at most the collected ones are taken: a
    // budget of 20 with 5 collected adds 5.
    const std::size_t take = std::min(std::size_t(Rules::gFillTake(inView, slow)), unshown.size());
    const bool move = settings.MoveShips() != 0;
    for (std::size_t i = 0; i < take; ++i) {
        const PlanePtr &plane = *unshown[i];
        // With moving enabled, each new marker is placed at its estimated position before it
        // appears, so it does not jump on the next move tick.
        if (move)
            mc->updatePlaneLocation(*plane, plane->estimateCoord());
        toAdd.push_back(plane);
    }
    // When nothing is added the airport flag is left untouched.
    if (toAdd.empty())
        return;
    mc->addAnnotations(toAdd);
    // The flag is set only once addAnnotations has run with airports in the batch.
    if (airportsAdded)
        m_airportMarkersShown = true;
}

// --- moves ---------------------------------------------------------------------------------------------

MapRect KVGMapViewController::marginRect() const
{
    // Returns the view rectangle grown by kMarginPoints on every side, in map coordinates: a 320
    // by 480 view with a margin m becomes the rect from (-m, -m) of size 320+2m by 480+2m. Without
    // an adapter or map view it returns an empty rect.
    KVMapController *mc = mapController();
    if (!mc || !m_gMapView)
        return {};
    const double m = Rules::kMarginPoints;
    return mc->mapRectForRect(QRectF(-m, -m, m_gMapView->width() + 2.0 * m, m_gMapView->height() + 2.0 * m));
}

// The whole step is skipped when moving is off or more aircraft are visible than the device's
// moveCap.
void KVGMapViewController::movePlanes()
{
    KVMapController *mc = mapController();
    if (m_cleanupDone || !mc || !m_gMapView)
        return;
    if (!isVisible() || mapIsMoving() || kvSettingsManager::sharedInstance().MoveShips() == 0
        || visiblePlaneCount() > Rules::gFigures(slowDevice()).moveCap)
        return;
    // Shown or not, every aircraft in and near the view; markers follow without animation.
    for (const PlanePtr &plane : mc->backingMapView().objectsInMapRect(marginRect()))
        mc->updatePlaneLocation(*plane, plane->estimateCoord());
}

// --- camera --------------------------------------------------------------------------------------------

void KVGMapViewController::didChangeCameraPosition(platform::GMapView &, const platform::GCameraPosition &)
{
    // Every camera change marks the map as moving until the settle timer fires; a timer that is
    // still valid is only restarted, so at most one exists.
    if (m_cleanupDone)
        return;
    setMapIsMoving(true);
    // One settle timer, pushed back by every change: it fires 1.0 s after the last one.
    if (m_moveTimer && m_moveTimer->isValid()) {
        m_moveTimer->restart();
        return;
    }
    m_moveTimer = platform::Timer::scheduledTimer(Rules::kGSettleSeconds, false, this,
                                                  [this](platform::Timer &) { mapDidMove(); });
}

// The moving flag is cleared before the guard, so it also ends after cleanup.
void KVGMapViewController::mapDidMove()
{
    setMapIsMoving(false);
    KVMapController *mc = mapController();
    if (m_cleanupDone || !mc || !m_gMapView)
        return;
    // The bounds check runs on a later main-queue turn; the QPointer skips it if the screen has
    // been destroyed by then.
    QPointer<KVGMapViewController> self(this);
    dispatchOnMain([self] {
        if (self)
            self->checkBounds();
    });

    // The shown aircraft in view move to their present position, unless there are many.
    const std::vector<AnnotationPtr> inView = mc->annotationsInMapRect(mc->visibleMapRect());
    // Shown aircraft in view move to the estimated position when moving is on, and otherwise to
    // the actual one.
    if (Rules::gRelocatesAfterMove(int(inView.size()), slowDevice())) {
        const bool move = kvSettingsManager::sharedInstance().MoveShips() == 1;
        for (const AnnotationPtr &a : inView) {
            if (auto *plane = dynamic_cast<QUILPlane *>(a.get()))
                mc->updatePlaneLocation(*plane, move ? plane->estimateCoord() : plane->actualCoord());
        }
    }

    // Markers outside the view go at once; the selected aircraft and the airports stay.
    std::unordered_set<const platform::MapAnnotation *> keep;
    keep.reserve(inView.size() * 2 + 1);
    for (const AnnotationPtr &a : inView)
        keep.insert(a.get());
    const auto selectedPlane = std::dynamic_pointer_cast<QUILPlane>(selectedMarker());
    KVMapController::Annotations toRemove;
    // Kept: markers in view, the selected aircraft, airports and any annotation that is not a
    // QUILAnnotation.
    for (const AnnotationPtr &a : mc->annotations()) {
        if (keep.count(a.get()) || (selectedPlane && a.get() == selectedPlane.get())
            || dynamic_cast<QUILAirport *>(a.get()))
            continue;
        if (auto object = std::dynamic_pointer_cast<QUILAnnotation>(a))
            toRemove.push_back(std::move(object));
    }
    if (!toRemove.empty())
        mc->removeAnnotations(toRemove);

    // A non-forced relocation moves only aircraft without a marker (relocatePlanes skips the shown
    // ones).
    updatePlaneLocationsUsingThreadedCoord(false);
    updatePlaneCountLabel();
}

// While the map is moving the settle timer's mapDidMove follows anyway, so the resize adds
// nothing.
void KVGMapViewController::mapViewResized()
{
    if (m_cleanupDone || !m_gMapView || mapIsMoving())
        return;
    mapDidMove();
}

void KVGMapViewController::checkBounds()
{
    // The current bounds are passed as a function, so they are read only when checkFeedBounds
    // evaluates it.
    KVMapController *mc = mapController();
    if (m_cleanupDone || !mc)
        return;
    checkFeedBounds([mc] { return mc->currentMapBounds(true); });
}

// --- relocation ------------------------------------------------------------------------------------------

void KVGMapViewController::updatePlaneLocationsUsingThreadedCoord(bool force)
{
    // Gathers the candidates on the main thread, computes their targets on the global queue, then
    // applies them through relocatePlanes on the main queue.
    KVMapController *mc = mapController();
    if (m_cleanupDone || !mc || !m_gMapView)
        return;
    // pad is the map size of a kMarginPoints square of view points at the current zoom, so the
    // scan is the visible rect grown by that margin.
    const MapRect pad = mc->mapRectForRect(QRectF(0.0, 0.0, Rules::kMarginPoints, Rules::kMarginPoints));
    const MapRect scan = Rules::grownRect(mc->visibleMapRect(), pad.size);
    // The index answers the rect query from its grid. The batch holds the aircraft weakly: one
    // that leaves the store meanwhile is let go and skipped. After a feed merge the index holds
    // the feed positions: an aircraft whose marker stands in or near the view while its feed
    // position lies further off (a delayed row) is taken from the map.
    std::vector<std::weak_ptr<QUILPlane>> planes;
    // listed keeps an aircraft found by the grid query from being added a second time by the
    // marker scan below.
    std::unordered_set<const QUILPlane *> listed;
    mc->backingMapView().forEachInMapRect(scan, [&](const PlanePtr &plane) {
        listed.insert(plane.get());
        planes.push_back(plane);
    });
    for (const AnnotationPtr &a : mc->annotations()) {
        auto plane = std::dynamic_pointer_cast<QUILPlane>(a);
        if (!plane || listed.count(plane.get()))
            continue;
        if (const auto marker = plane->gMapMarker().lock();
            marker && scan.containsWrapped(platform::mapPointForCoordinate(marker->position())))
            planes.push_back(plane);
    }
    if (planes.empty())
        return;
    // Counts batches in flight. The count drops only when the main step runs with the screen still
    // alive.
    ++m_pendingRelocations;
    const bool move = kvSettingsManager::sharedInstance().MoveShips() == 1;
    QPointer<KVGMapViewController> self(this);
    DispatchQueue::global()->async([self, planes = std::move(planes), force, move] {
        // Both clock readings are taken on the global queue, when the batch is computed rather
        // than when it was queued.
        auto batch = std::make_shared<std::vector<Relocation>>(relocationsFor(
            planes, move, kvTimeManager::localTime(), kvTimeManager::sharedInstance().getTime()));
        DispatchQueue::main()->async([self, batch, force, move] {
            if (!self)
                return;
            --self->m_pendingRelocations;
            self->relocatePlanes(*batch, force, move);
        });
    });
}

// An aircraft is skipped when it has been freed or is no longer in the backing index (a purge may
// have run since the batch was queued). A shown aircraft is moved only when force is set.
void KVGMapViewController::relocatePlanes(const std::vector<Relocation> &batch, bool force, bool move)
{
    KVMapController *mc = mapController();
    if (m_cleanupDone || !mc)
        return;
    const auto &backing = mc->backingMapView();
    for (const Relocation &r : batch) {
        const PlanePtr plane = r.plane.lock();
        if (!plane || !backing.contains(plane.get()))
            continue;
        if (plane->addedAsAnnotation() && !force)
            continue;
        mc->updatePlaneLocation(*plane, relocationTarget(r, *plane, move));
    }
    // The aircraft are where they are drawn now: count them there.
    updatePlaneCountLabel();
}

// --- purge ---------------------------------------------------------------------------------------------

void KVGMapViewController::purgeOldPlanes()
{
    // Order matters: the index is marked rebuilt first so a diff still in flight is refused, and
    // the selection is dropped before the map is cleared so its path line goes with it.
    KVMapController *mc = mapController();
    if (m_cleanupDone || !mc)
        return;
    // Any diff still on its way was computed against the index before this rebuild.
    markBackingIndexRebuilt();
    if (auto plane = std::dynamic_pointer_cast<QUILPlane>(selectedMarker()))
        deselectAnnotation(plane);
    const QList<PlanePtr> list = liveData().getPlaneArray();
    auto &backing = mc->backingMapView();
    // Each old object's shown flag and marker handle are reset, so the fill can add it again if it
    // stays in the list.
    for (const PlanePtr &plane : backing.objects()) {
        plane->setAddedAsAnnotation(false);
        plane->setGMapMarker({});
    }
    // The index becomes exactly the store's current aircraft list.
    backing.removeAllObjects();
    backing.addObjects(list);
    // Every marker and line goes, airports included; the fill shows the new list.
    mc->clearMap();
    m_airportMarkersShown = false;
    // clearMap has removed the line, so only the weak handle is left to reset.
    m_flightPathPolyLine.reset();
}

// --- screen refresh ------------------------------------------------------------------------------------

void KVGMapViewController::updateScreen(bool force)
{
    // With force, shown aircraft are also relocated to their present position.
    KVMapController *mc = mapController();
    if (m_cleanupDone || !mc || !m_gMapView)
        return;
    const kvSettingsManager &settings = kvSettingsManager::sharedInstance();

    // Count label and filter warning.
    setupOverlays(m_gMapView);

    // Screen sleep.
    if (platform::IdleTimer *idleTimer = context().idleTimer)
        idleTimer->setDisabled(settings.IdleTimer() == 0);

    // Map type and the device's location.
    mc->setMapType(settings.googleMapType());
    mc->setShowUserLocation(settings.UserLocation() != 0);

    if (force)
        updatePlaneLocationsUsingThreadedCoord(true);

    // Icons, positions and texts of the shown aircraft again, so that settings that change
    // the icon, the label or the units take effect now rather than at the next feed reply.
    for (const AnnotationPtr &a : mc->annotations()) {
        if (auto *plane = dynamic_cast<QUILPlane *>(a.get())) {
            plane->updateTitles();
            plane->updateGMapMarker(true);
        }
    }
}

// --- path line -----------------------------------------------------------------------------------------

void KVGMapViewController::removeFlightPath()
{
    // The line is held weakly, so it is removed only while it still exists and there is a map
    // view; the handle is reset in every case.
    if (const auto line = m_flightPathPolyLine.lock(); line && m_gMapView)
        m_gMapView->removePolyline(line);
    m_flightPathPolyLine.reset();
}

void KVGMapViewController::pathUpdated()
{
    if (!m_gMapView)
        return;
    // The hex codes are compared without regard to case, and an empty hex never matches.
    const auto plane = std::dynamic_pointer_cast<QUILPlane>(selectedMarker());
    const kvFlightPathDataManager::Path path = flightPaths().getPath();
    // Only the path of the aircraft selected now is drawn: a reply that was asked for an
    // aircraft selected before is left alone.
    if (!plane || path.adsHex.isEmpty() || path.adsHex.compare(plane->adsHex(), Qt::CaseInsensitive) != 0)
        return;
    removeFlightPath();
    // Invalid coordinates are dropped before the line is built; when none are valid, an empty line
    // is still added.
    std::vector<Coordinate> points;
    points.reserve(path.points.size());
    for (const Coordinate &c : path.points) {
        if (platform::isValidCoordinate(c))
            points.push_back(c);
    }
    auto line = std::make_shared<platform::GPolyline>(std::move(points));
    line->setStrokeColor(QColor(0, 0, 255));
    line->setGeodesic(true);
    line->setStrokeWidth(Rules::kGPathWidth);
    m_flightPathPolyLine = m_gMapView->addPolyline(line);
}

void KVGMapViewController::pathRemoved()
{
    removeFlightPath();
}

// --- selection -------------------------------------------------------------------------------------------

void KVGMapViewController::selectPlane(const std::shared_ptr<QUILPlane> &plane)
{
    // The camera centre comes from moveForSelection. The marker to select is set only while the
    // marker is added and selected, then cleared again.
    KVMapController *mc = mapController();
    if (!plane || !mc || !m_gMapView || m_cleanupDone)
        return;
    const Coordinate centre = moveForSelection(*plane);
    setMarkerToSelect(plane);
    // An aircraft without a marker gets one first, so there is something to select.
    if (!plane->hasGMapMarker())
        mc->addAnnotation(plane);
    setCamera(centre, Rules::kGSelectionZoom);
    selectAnnotation(plane);
    m_gMapView->setSelectedMarker(plane->gMapMarker().lock());
    setMarkerToSelect(nullptr);
}

void KVGMapViewController::selectAirport(const std::shared_ptr<QUILAirport> &airport)
{
    KVMapController *mc = mapController();
    if (!airport || !mc || !m_gMapView || m_cleanupDone)
        return;
    setMarkerToSelect(airport);
    // An airport added here sets the flag, so removeAirportMarkers can later take it off with the
    // others.
    if (!airport->hasGMapMarker()) {
        mc->addAnnotation(airport);
        m_airportMarkersShown = true;
    }
    setCamera(airport->coordinate(), Rules::kGSelectionZoom);
    selectAnnotation(airport);
    m_gMapView->setSelectedMarker(airport->gMapMarker().lock());
    setMarkerToSelect(nullptr);
}

void KVGMapViewController::selectAnnotation(const std::shared_ptr<QUILAnnotation> &annotation)
{
    // Only a previously selected aircraft is deselected first, which removes its path line; a
    // selected airport is not.
    if (auto previous = std::dynamic_pointer_cast<QUILPlane>(selectedMarker()))
        deselectAnnotation(previous);
    KVMapBaseViewController::selectAnnotation(annotation);
}

void KVGMapViewController::deselectAnnotation(const std::shared_ptr<QUILAnnotation> &annotation)
{
    // The path line is removed only when the current selection is an aircraft.
    if (std::dynamic_pointer_cast<QUILPlane>(selectedMarker()))
        removeFlightPath();
    if (m_gMapView)
        m_gMapView->setSelectedMarker(nullptr);
    KVMapBaseViewController::deselectAnnotation(annotation);
}

bool KVGMapViewController::didTapMarker(platform::GMapView &, const std::shared_ptr<platform::GMarker> &marker)
{
    if (marker) {
        if (auto object = KVMapController::annotationForMarker(*marker))
            selectAnnotation(object);
    }
    // Not handled: the map selects the marker, shows its window and moves to it.
    return false;
}

void KVGMapViewController::didTapAtCoordinate(platform::GMapView &, Coordinate)
{
    // A tap on empty map drops any selection, aircraft or airport.
    if (const auto selected = selectedMarker())
        deselectAnnotation(selected);
}

// A marker whose object is neither an aircraft nor an airport opens nothing.
void KVGMapViewController::didTapInfoWindowOfMarker(platform::GMapView &,
                                                   const std::shared_ptr<platform::GMarker> &marker)
{
    if (!marker)
        return;
    const auto object = KVMapController::annotationForMarker(*marker);
    if (auto plane = std::dynamic_pointer_cast<QUILPlane>(object)) {
        showDetailViewForPlane(plane);
    } else if (auto airport = std::dynamic_pointer_cast<QUILAirport>(object)) {
        KVScreenRouter::Request request = requestFor(KVScreenRouter::Screen::AirportBoard);
        request.airport = airport;
        openScreen(request, KVScreenRouter::Presentation::ModalInNavigation);
    }
}

void KVGMapViewController::zoomMap(const platform::BookmarkEvent &bookmark)
{
    // The bookmark's spans are not used on this engine.
    setCamera({bookmark.lat, bookmark.lon}, Rules::kGSelectionZoom);
}

// The centre is set without animation and the camera then moves to the selection zoom; the
// first-fix step follows.
void KVGMapViewController::locationManagerDidUpdateToLocation(platform::LocationManager *,
                                                              const platform::Location &newLocation,
                                                              const platform::Location &)
{
    KVMapController *mc = mapController();
    if (!m_gMapView || !mc)
        return;
    mc->setCenterCoordinate(newLocation.coordinate, false);
    setCamera(newLocation.coordinate, Rules::kGSelectionZoom);
    finishFirstLocationFix();
}

// --- menus, bookmarks, alerts ---------------------------------------------------------------------------

platform::CoordinateSpan KVGMapViewController::bookmarkSpan() const
{
    // Returns the distance from the view's centre to its bottom-right corner, which is half the
    // visible span: a centre at latitude 50 with the corner at 49 gives a latitude span of 1.
    // Without a map view it returns an empty span.
    if (!m_gMapView)
        return {};
    const platform::GProjection projection = m_gMapView->projection();
    const double w = m_gMapView->width();
    const double h = m_gMapView->height();
    const Coordinate corner = projection.coordinateForPoint(QPointF(w, h));
    const Coordinate centre = projection.coordinateForPoint(QPointF(w / 2.0, h / 2.0));
    return {std::abs(corner.latitude - centre.latitude), std::abs(corner.longitude - centre.longitude)};
}

void KVGMapViewController::addEventWithString(const QString &name)
{
    KVMapController *mc = mapController();
    if (!mc || !m_gMapView)
        return;
    // The bookmark stores the adapter's centre and that half span.
    saveBookmark(name, mc->centerCoordinate(), bookmarkSpan());
}

void KVGMapViewController::settingsPress(platform::Button *)
{
    // The settings screen receives the map centre when there is an adapter.
    KVScreenRouter::Request request = requestFor(KVScreenRouter::Screen::Settings);
    if (KVMapController *mc = mapController())
        request.centerCoord = mc->centerCoordinate();
    openScreen(request, KVScreenRouter::Presentation::ModalInNavigation);
}

void KVGMapViewController::morePress(platform::Button *sender)
{
    openMoreMenu(sender);
}

QString KVGMapViewController::chartsUnavailableText()
{
    return platform::localized(QStringLiteral("Aviation charts are unavailable when using Google Maps"));
}

// This engine shows no charts: chart actions only show an alert with a single Cancel button and
// tag 0.
void KVGMapViewController::chartPress()
{
    showAlert(platform::localized(QStringLiteral("Aviation Charts")), chartsUnavailableText(),
              platform::localized(QStringLiteral("Cancel")), {}, 0);
}

void KVGMapViewController::clickedButtonAtIndex(platform::AlertView *alertView, int buttonIndex)
{
    // The base handles every alert first. This engine then acts only on button 1 of the push
    // alert.
    KVMapBaseViewController::clickedButtonAtIndex(alertView, buttonIndex);
    if (!alertView || buttonIndex != 1 || alertView->tag() != kPushAlertTag)
        return;
    // "View" on an aircraft that has left the store since does nothing.
    if (auto plane = liveData().getAlertObject())
        selectPlane(plane);
}

// --- teardown --------------------------------------------------------------------------------------------

void KVGMapViewController::cleanup()
{
    // A repeated call only passes on to the base. The flag is set first, so handlers already
    // queued return early.
    if (m_cleanupDone) {
        KVMapBaseViewController::cleanup();
        return;
    }
    m_cleanupDone = true;
    if (KVMapController *mc = mapController())
        mc->clearMap();
    m_airportMarkersShown = false;
    m_flightPathPolyLine.reset();
    // Delayed tasks queued for this screen are cancelled before the observers and timers stop.
    DispatchQueue::cancelAfter(this);
    removeObservers({&m_jsonUpdateNotifier, &m_pathUpdateNotifier, &m_pathRemoveNotifier, &m_purgeNotifier,
                     &m_apnsNotifier, &m_launchProcessedNotifier, &m_apnsNotPresentNotifier});
    for (const platform::TimerPtr &t : {m_annotationTimer, m_timer, m_moveTimer})
        if (t)
            t->invalidate();
    setMapIsMoving(false);
    if (m_gMapView) {
        // The map stops rendering.
        m_gMapView->canvas()->stopAnimation();
        m_gMapView->setUpdatesEnabled(false);
    }
    // The base cleanup runs last, after the map and the timers have been stopped.
    KVMapBaseViewController::cleanup();
}
