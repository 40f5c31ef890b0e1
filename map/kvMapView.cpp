/*
 * Extends the platform map view with a cached zoom scale, the integer zoom level derived from it,
 * a longitude guard on the visible rect and a timed removal queue. The constructor starts the
 * repeating timer whose action is removeAnnotationsFromQueue(), and cleanup(), which the
 * destructor also runs, invalidates it. Queued objects are taken off the map in small batches, and
 * only while the delegate does not report the map as moving.
 */
#include "map/kvMapView.h"

#include "map/KVMapController.h"
#include "map/KVMapControllerOwner.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/map/MapViewDelegate.h"

#include <algorithm>
#include <cmath>

using platform::Coordinate;
using platform::GeoBounds;
using platform::MapPoint;
using platform::MapRect;

namespace {

// Truncation toward zero of a value limited to [0, maxValue] first (negative, NaN -> 0).
unsigned int clampedTruncation(double value, unsigned int maxValue)
{
    // The negated test also sends NaN to 0: -1 and NaN give 0, while 33.7 with maxValue 32 gives
    // 32.
    if (!(value > 0.0))
        return 0;
    return static_cast<unsigned int>(std::min(value, double(maxValue)));
}

} // namespace

kvMapView::kvMapView(QWidget *parent) : platform::MapView(parent)
{
    // The action captures this, which is why the destructor invalidates the timer through
    // cleanup().
    m_annotationsRemovalTimer = platform::Timer::scheduledTimer(
        kRemovalInterval, true, this, [this](platform::Timer &) { removeAnnotationsFromQueue(); });
    updateZoomScale();
}

kvMapView::~kvMapView()
{
    cleanup();
}

void kvMapView::cleanup()
{
    if (m_annotationsRemovalTimer)
        m_annotationsRemovalTimer->invalidate();
}

void kvMapView::updateZoomScale()
{
    const double mapWidth = visibleMapRect().width();
    const double viewWidth = width();
    // The negated test also rejects NaN, so the cached scale is never NaN, infinite or negative.
    if (viewWidth <= 0.0 || !(mapWidth > 0.0) || !std::isfinite(mapWidth)) {
        m_zoomScale = 0.0f;
        return;
    }
    // A view 400 points wide over 1,600,000 map points gives 0.00025.
    m_zoomScale = static_cast<float>(viewWidth / mapWidth);
}

unsigned int kvMapView::zoomLevelFor(float zoomScale, double screenScale)
{
    const double s = screenScale > 0.0 ? screenScale : 1.0;
    const float q = zoomScale / static_cast<float>(s);
    // Dividing the natural log by ln 2 gives log2. A scale of 2^-10 on a screen of scale 1 gives z
    // = 10 and level 10; on a scale-2 screen the same map gives q = 2^-11, z = 9, then 9 + 1 = 10.
    const double z = std::log(double(q)) / 0.6931471805599453 + 20.0;
    const unsigned int z1 = clampedTruncation(z, kMaxZoomLevel);
    return clampedTruncation(double(z1) + (s - 1.0), kMaxZoomLevel);
}

unsigned int kvMapView::zoomLevel() const
{
    return zoomLevelFor(m_zoomScale, platform::DeviceInfo::screenScale());
}

MapRect kvMapView::guardedMapRect(const MapRect &rect)
{
    if (rect.isNull())
        return rect;
    const Coordinate origin = platform::coordinateForMapPoint(rect.origin);
    if (origin.longitude >= kGuardLongitude) {
        MapRect guarded = rect;
        guarded.origin.x = 0.0;
        return guarded;
    }
    return rect;
}

MapRect kvMapView::visibleMapRect() const
{
    return guardedMapRect(platform::MapView::visibleMapRect());
}

MapRect kvMapView::mapRectForRect(const QRectF &rect) const
{
    const MapPoint topLeft = platform::mapPointForCoordinate(convertPointToCoordinate(rect.topLeft()));
    const MapPoint bottomRight =
        platform::mapPointForCoordinate(convertPointToCoordinate(QPointF(rect.right(), rect.bottom())));
    return {topLeft, {bottomRight.x - topLeft.x, bottomRight.y - topLeft.y}};
}

GeoBounds kvMapView::getCurrentMapBounds(bool widen) const
{
    return KVMapController::boundsForRegion(region(), widen);
}

void kvMapView::queueAnnotationsForRemoval(const Annotations &objects)
{
    for (const auto &object : objects)
        if (object)
            m_annotationsQueuedForRemoval.push_back(object);
}

bool kvMapView::delegateReportsMoving() const
{
    const auto *owner = dynamic_cast<const KVMapControllerOwner *>(delegate());
    return owner && owner->mapIsMoving();
}

void kvMapView::removeAnnotationsFromQueue()
{
    if (m_annotationsQueuedForRemoval.empty() || delegateReportsMoving())
        return;
    const MapRect visible = visibleMapRect();
    std::vector<std::shared_ptr<platform::MapAnnotation>> toRemove;
    toRemove.reserve(kRemovalsPerTick);
    while (!m_annotationsQueuedForRemoval.empty()) {
        Annotation object = std::move(m_annotationsQueuedForRemoval.back());
        m_annotationsQueuedForRemoval.pop_back();
        // An object back in view is still popped and leaves the queue without being removed, and
        // only removed objects count toward the per-tick limit.
        if (!visible.contains(object->mapPoint())) {
            object->setAddedAsAnnotation(false);
            toRemove.push_back(std::move(object));
        }
        if (toRemove.size() >= std::size_t(kRemovalsPerTick))
            break;
    }
    if (!toRemove.empty())
        removeAnnotations(toRemove);
}
