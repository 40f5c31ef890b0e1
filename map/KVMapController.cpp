/*
 * Puts one set of map operations in front of two map engines: the platform MapView and the second
 * engine's GMapView. setMapView() fixes the engine by casting the view. Every later call then
 * branches on the engine flag and the matching guarded view pointer, and does nothing when neither
 * is set. On the second engine each map object is paired with a marker in both directions: the
 * marker's user data holds the object, and the object keeps a weak handle to the marker. The shown
 * flag (addedAsAnnotation) is kept in step on both engines, so that activeMarkerPredicate and the
 * aircraft index can filter on it.
 */
#include "map/KVMapController.h"

#include "map/kvMapView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/geo/GCameraPosition.h"
#include "platform/map/GMapView.h"
#include "platform/map/GProjection.h"
#include "platform/map/MapView.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

using platform::Coordinate;
using platform::GMarker;
using platform::MapPoint;
using platform::MapRect;

namespace {

constexpr double kDegreesToRadians = 0.01745327; // the bearing's shortened pi / 180

} // namespace

KVMapController::KVMapController() = default;

KVMapController::~KVMapController()
{
    // Clears both delegates, so that no view keeps a delegate pointing at this adapter once it is
    // gone.
    if (m_appleView)
        m_appleView->setDelegate(nullptr);
    if (m_googleView)
        m_googleView->setDelegate(nullptr);
    if (QWidget *view = m_mapView.data()) {
        // Off the screen now; deleted once the event loop runs, so that code still unwinding
        // through the screen's teardown may touch it.
        view->hide();
        // Without a parent, the screen's own teardown no longer deletes the view; only the queued
        // deleteLater does.
        view->setParent(nullptr);
        view->deleteLater();
    }
}

// ---- screen, views, engine ----------------------------------------------------------------------

void KVMapController::setMapView(QWidget *view)
{
    m_mapView = view;
    // qobject_cast gives null for the other engine's class, so at most one of the two pointers is
    // set. A null view clears both flags.
    m_appleView = qobject_cast<platform::MapView *>(view);
    m_googleView = qobject_cast<platform::GMapView *>(view);
    // The flags record which engine was set, while the QPointers turn null if the view is deleted.
    // This is why every operation tests both and does nothing once the view is gone.
    m_isAppleMap = m_appleView != nullptr;
    m_isGoogleMap = m_googleView != nullptr;
}

// ---- annotations ----------------------------------------------------------------------------

namespace {

// The objects (nulls left out) as the platform view takes them, each flagged as on the map or not.
std::vector<std::shared_ptr<platform::MapAnnotation>> flaggedAnnotations(const KVMapController::Annotations &objects,
                                                                         bool added)
{
    std::vector<std::shared_ptr<platform::MapAnnotation>> list;
    list.reserve(objects.size());
    for (const auto &object : objects) {
        // Null entries are skipped, so the list can be shorter than the input.
        if (!object)
            continue;
        // The flag is set before the view receives the list, so the view sees the object already
        // marked as shown or not.
        object->setAddedAsAnnotation(added);
        list.push_back(object);
    }
    return list;
}

} // namespace

void KVMapController::addAnnotations(const Annotations &objects)
{
    if (m_isAppleMap && m_appleView) {
        m_appleView->addAnnotations(flaggedAnnotations(objects, true));
    } else if (m_isGoogleMap && m_googleView) {
        // Objects already flagged as shown are skipped here. The platform branch above adds every
        // object regardless of its flag.
        for (const auto &object : objects)
            if (object && !object->addedAsAnnotation())
                addAnnotation(object);
    }
}

KVMapController::Annotation KVMapController::addAnnotation(const Annotation &object)
{
    if (!object)
        return nullptr;
    if (m_isAppleMap && m_appleView) {
        object->setAddedAsAnnotation(true);
        m_appleView->addAnnotation(object);
        return object;
    }
    if (m_isGoogleMap && m_googleView) {
        object->setAddedAsAnnotation(true);
        // An object whose marker is still on this map keeps it (refreshed): a second marker
        // would lose the first one's handle and stay on the map for good.
        const auto existing = object->gMapMarker().lock();
        if (existing && existing->map() == m_googleView.data())
            object->updateGMapMarker(true);
        else
            addMarkerFor(object);
    }
    return nullptr;
}

KVMapController::Annotation KVMapController::addMarkerFor(const Annotation &object)
{
    auto marker = std::make_shared<GMarker>();
    // Aircraft give position, title and subtitle through their threaded accessors; every other
    // object uses the plain ones.
    if (const auto *plane = dynamic_cast<const QUILPlane *>(object.get())) {
        marker->setPosition(plane->threadedCoordinate());
        marker->setTitle(plane->threadedTitle());
        marker->setSnippet(plane->threadedSubtitle());
    } else {
        marker->setPosition(object->coordinate());
        marker->setTitle(object->title());
        marker->setSnippet(object->subtitle());
    }
    marker->setIcon(object->annotationImage());
    marker->setGroundAnchor(QPointF(0.5, 0.5));
    marker->setInfoWindowAnchor(QPointF(0.5, 0.25));
    // The object is stored as user data so that annotationForMarker(), clearMap() and
    // annotations() can map the marker back to it.
    marker->setUserData(QVariant::fromValue(object));
    const auto added = m_googleView->addMarker(marker);
    // Stores the handle returned by addMarker, not the local marker.
    object->setGMapMarker(added);
    return object;
}

void KVMapController::removeAnnotations(const Annotations &objects)
{
    if (m_isAppleMap && m_appleView) {
        m_appleView->removeAnnotations(flaggedAnnotations(objects, false));
    } else if (m_isGoogleMap && m_googleView) {
        for (const auto &object : objects)
            removeAnnotation(object);
    }
}

void KVMapController::removeAnnotation(const Annotation &object)
{
    if (!object)
        return;
    if (m_isAppleMap && m_appleView) {
        object->setAddedAsAnnotation(false);
        m_appleView->removeAnnotation(object);
    } else if (m_isGoogleMap && m_googleView) {
        object->setAddedAsAnnotation(false);
        removeMarkerFor(object);
        object->setAddedAsAnnotation(false);
    }
}

void KVMapController::removeMarkerFor(const Annotation &object)
{
    // Deselection comes before the marker is removed, and the removepath notification is posted
    // only when the removed object was the screen's selection and is an aircraft.
    if (m_controller && m_controller->selectedMarker() == object) {
        m_controller->deselectAnnotation(object);
        if (dynamic_cast<const QUILPlane *>(object.get()))
            platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kRemovePathNotification));
    }
    if (const auto marker = object->gMapMarker().lock()) {
        if (m_googleView)
            m_googleView->removeMarker(marker);
        else if (auto *map = marker->map())
            map->removeMarker(marker);
        // Clearing the handle lets a later addAnnotation() make a new marker instead of refreshing
        // a removed one.
        object->setGMapMarker({});
    }
}

void KVMapController::updatePlaneLocation(QUILPlane &plane, Coordinate location)
{
    // Keeps the coordinate from before the update, so the view is notified only when the drawn
    // position really changed.
    const Coordinate drawnBefore = plane.coordinate();
    plane.updateLocation(location);
    // The index is told in every case, because it answers from the positions read at its last
    // refresh.
    m_backingMapView.objectMoved(&plane);
    // The platform map draws an annotation where its coordinate says at its next frame; the
    // second engine's marker is moved by the aircraft itself.
    if (m_appleView && plane.coordinate() != drawnBefore)
        m_appleView->annotationMoved(&plane);
}

void KVMapController::selectAnnotation(const Annotation &object, bool animated)
{
    if (m_isAppleMap && m_appleView && object)
        m_appleView->selectAnnotation(object, animated);
}

void KVMapController::clearMap()
{
    if (!m_isGoogleMap || !m_googleView)
        return;
    // A copy: removing markers changes the map's list.
    const auto markers = m_googleView->markers();
    for (const auto &marker : markers) {
        // Markers whose user data is not a map object are left to clear() below.
        const Annotation object = annotationForMarker(*marker);
        if (!object)
            continue;
        m_googleView->removeMarker(marker);
        object->setGMapMarker({});
        object->setAddedAsAnnotation(false);
    }
    m_googleView->clear();
}

KVMapController::Annotation KVMapController::annotationForMarker(const GMarker &marker)
{
    const QVariant data = marker.userData();
    // Markers without user data, or with data of another type, give null.
    if (!data.canConvert<Annotation>())
        return nullptr;
    return data.value<Annotation>();
}

KVMapController::MapAnnotations KVMapController::annotations() const
{
    MapAnnotations result;
    if (m_isAppleMap && m_appleView)
        return m_appleView->annotations();
    if (m_isGoogleMap && m_googleView) {
        for (const auto &marker : m_googleView->markers())
            if (auto object = annotationForMarker(*marker))
                result.push_back(std::move(object));
    }
    return result;
}

KVMapController::MapAnnotations KVMapController::annotationsInMapRect(const MapRect &rect) const
{
    if (m_isAppleMap && m_appleView)
        return m_appleView->annotationsInMapRect(rect);
    MapAnnotations result;
    if (m_isGoogleMap && m_googleView) {
        // Reads from the aircraft index rather than the markers. Airports are never returned, and
        // the predicate drops aircraft that are indexed but not shown.
        m_backingMapView.forEachInMapRect(rect, [&](const std::shared_ptr<QUILPlane> &plane) {
            if (activeMarkerPredicate(*plane))
                result.push_back(plane);
        });
    }
    return result;
}

// ---- region, bounds, conversions --------------------------------------------------------------

Coordinate KVMapController::gCoordinateAt(QPointF point) const
{
    // Dereferences m_googleView unchecked, so every caller tests the second engine first.
    return m_googleView->projection().coordinateForPoint(point);
}

Coordinate KVMapController::centerCoordinate() const
{
    if (m_isAppleMap && m_appleView)
        return m_appleView->centerCoordinate();
    if (m_isGoogleMap && m_googleView)
        return m_googleView->camera().target;
    return {};
}

std::optional<platform::GeoBounds> KVMapController::currentMapBounds(bool widen) const
{
    if (m_isAppleMap && m_appleView)
        return boundsForRegion(m_appleView->region(), widen);
    if (m_isGoogleMap && m_googleView) {
        Coordinate topLeft = gCoordinateAt(QPointF(0.0, 0.0));
        Coordinate bottomRight = gCoordinateAt(QPointF(m_googleView->width(), m_googleView->height()));
        // Only a turned map is rotated; a bearing of exactly 0 uses the corners as they are.
        if (getMapOrientation() > 0.0f) {
            topLeft = rotateCoordinateForMapProjectionWithCoord(topLeft);
            bottomRight = rotateCoordinateForMapProjectionWithCoord(bottomRight);
        }
        // Gives north and west from the top-left corner and south and east from the bottom-right
        // corner.
        return platform::GeoBounds{topLeft.latitude, bottomRight.latitude, bottomRight.longitude,
                                   topLeft.longitude};
    }
    return std::nullopt;
}

platform::GeoBounds KVMapController::boundsForRegion(const platform::CoordinateRegion &region, bool widen)
{
    return platform::GeoBounds::fromRegion(region, widen ? kBoundsPad : 0.0);
}

MapRect KVMapController::gMapRectBetween(QPointF topLeft, QPointF bottomRight) const
{
    const platform::GProjection projection = m_googleView->projection();
    const MapPoint a = platform::mapPointForCoordinate(projection.coordinateForPoint(topLeft));
    const MapPoint b = platform::mapPointForCoordinate(projection.coordinateForPoint(bottomRight));
    // The corners' longitudes come back wrapped into one world, so across the antimeridian the
    // east corner's x lies below the west corner's. The rect runs east from the west corner for
    // as many map points as the view's scale gives the points between the corners (more than
    // the world when the view is wider than the world); like the platform map's rect, it then
    // reaches past the world's east edge.
    const double across = (bottomRight.x() - topLeft.x()) / projection.viewport().zoomScale();
    double width = b.x - a.x;
    // Adds as many whole worlds as are needed to bring the width close to the scaled point
    // distance. Example with world size W and corners across the antimeridian: a.x = 0.9W, b.x =
    // 0.1W and across = 0.2W give width -0.8W. Then round((0.2W + 0.8W) / W) = 1, so the width
    // becomes 0.2W. With across = 1.5W and a wrapped width of 0.5W, the result is 1.5W.
    width += std::round((across - width) / platform::kMapWorldSize) * platform::kMapWorldSize;
    return {a, {std::abs(width), std::abs(b.y - a.y)}};
}

MapRect KVMapController::visibleMapRect() const
{
    if (m_isAppleMap && m_appleView)
        return m_appleView->visibleMapRect(); // the guarded rect on a kvMapView
    if (m_isGoogleMap && m_googleView)
        return gMapRectBetween(QPointF(0.0, 0.0), QPointF(m_googleView->width(), m_googleView->height()));
    return {};
}

MapRect KVMapController::mapRectForRect(const QRectF &rect) const
{
    if (m_isGoogleMap && m_googleView)
        return gMapRectBetween(rect.topLeft(), QPointF(rect.right(), rect.bottom()));
    return {};
}

float KVMapController::getMapOrientation() const
{
    if (!m_isGoogleMap || !m_googleView)
        return 0.0f;
    const double w = m_googleView->width();
    const double h = m_googleView->height();
    // Bearing from the bottom-centre point (p1) to the top-centre point (p2), computed with the
    // initial great-circle bearing formula. On a north-up map dLambda is 0 and x = sin(phi2 -
    // phi1) > 0, so atan2 gives 0.
    const Coordinate p2 = gCoordinateAt(QPointF(w / 2.0, 0.0));
    const Coordinate p1 = gCoordinateAt(QPointF(w / 2.0, h));
    const float phi1 = float(p1.latitude * kDegreesToRadians);
    const float lambda1 = float(p1.longitude * kDegreesToRadians);
    const float phi2 = float(p2.latitude * kDegreesToRadians);
    const float lambda2 = float(p2.longitude * kDegreesToRadians);
    const float dLambda = lambda2 - lambda1;
    const double y = std::sin(double(dLambda)) * std::cos(double(phi2));
    const double x = std::cos(double(phi1)) * std::sin(double(phi2))
        - std::sin(double(phi1)) * std::cos(double(phi2)) * std::cos(double(dLambda));
    float theta = float(std::atan2(y, x) * 180.0 / M_PI);
    // atan2 returns values in (-180, 180]; a result of -90 becomes 270.
    if (theta < 0.0f)
        theta += 360.0f;
    return theta;
}

Coordinate KVMapController::rotateCoordinateForMapProjectionWithCoord(Coordinate coordinate) const
{
    if (!m_isGoogleMap || !m_googleView)
        return coordinate;
    const Coordinate centre = gCoordinateAt(QPointF(m_googleView->width() / 2.0, m_googleView->height() / 2.0));
    const float theta = float(getMapOrientation() * kDegreesToRadians);
    const float dLat = float(coordinate.latitude) - float(centre.latitude);
    const float dLon = float(coordinate.longitude) - float(centre.longitude);
    const double c = std::cos(double(theta));
    const double s = std::sin(double(theta));
    // A plain rotation in degree space. With a bearing of 90, c = 0 and s = 1, so lat' =
    // centre.lat - dLon and lon' = centre.lon + dLat.
    return {double(float(centre.latitude + c * dLat - s * dLon)),
            double(float(centre.longitude + s * dLat + c * dLon))};
}

int KVMapController::zoomLevelForSpan(double longitudeSpan, double viewWidth)
{
    if (!(longitudeSpan > 0.0) || !(viewWidth > 0.0))
        return 0; // no region or no size yet
    constexpr double kWorldOverPi = 85445659.44705395; // 2^28 / pi
    // The factor kWorldOverPi * pi is 2^28. Example: a span of 45 degrees on a 1024-point view
    // gives 45 * 2^28 / (1024 * 180) = 2^16, so the zoom is 20 - 16 = 4. A span of 360 on 256
    // points gives 2^21, so the zoom is -1 and the result is 0.
    const double zoom = 20.0 - std::log2(longitudeSpan * kWorldOverPi * M_PI / (viewWidth * 180.0));
    if (!(zoom > 0.0))
        return 0;
    // Truncation toward zero by the int conversion, after the cap at kMaxZoomLevel.
    return int(std::min(zoom, double(kMaxZoomLevel)));
}

int KVMapController::getZoomLevel() const
{
    if (!m_isAppleMap || !m_appleView)
        return 0;
    // Uses the region's longitude span and the view width in points; the second engine always gets
    // 0.
    return zoomLevelForSpan(m_appleView->region().span.longitudeDelta, m_appleView->width());
}

// ---- map settings and camera ----------------------------------------------------------------

void KVMapController::setMapType(int type)
{
    if (m_isAppleMap && m_appleView) {
        switch (type) {
        // The platform view has no terrain type, so type 3 changes nothing here.
        case 0: m_appleView->setMapType(platform::MapType::Standard); break;
        case 1: m_appleView->setMapType(platform::MapType::Satellite); break;
        case 2: m_appleView->setMapType(platform::MapType::Hybrid); break;
        default: break;
        }
    } else if (m_isGoogleMap && m_googleView) {
        switch (type) {
        case 0: m_googleView->setMapType(platform::GMapType::Normal); break;
        case 1: m_googleView->setMapType(platform::GMapType::Satellite); break;
        case 2: m_googleView->setMapType(platform::GMapType::Hybrid); break;
        case 3: m_googleView->setMapType(platform::GMapType::Terrain); break;
        default: break;
        }
    }
}

void KVMapController::setShowUserLocation(bool show)
{
    if (m_isAppleMap && m_appleView)
        m_appleView->setShowsUserLocation(show);
    else if (m_isGoogleMap && m_googleView)
        m_googleView->setMyLocationEnabled(show);
}

void KVMapController::setCenterCoordinate(Coordinate coordinate, bool animated)
{
    if (m_isAppleMap && m_appleView) {
        m_appleView->setCenterCoordinate(coordinate, animated);
    } else if (m_isGoogleMap && m_googleView) {
        if (animated)
            m_googleView->animateToLocation(coordinate);
        else
            m_googleView->setCamera(platform::GCameraPosition::camera(
                coordinate.latitude, coordinate.longitude, m_googleView->camera().zoom));
    }
}

void KVMapController::setZoom(float level)
{
    // On the platform view this call does nothing.
    if (m_isGoogleMap && m_googleView)
        m_googleView->animateToZoom(level);
}
