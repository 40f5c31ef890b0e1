#pragma once

#include "core/model/QUILAnnotation.h"

#include "platform/foundation/Timer.h"
#include "platform/geo/Geometry.h"
#include "platform/map/MapView.h"

#include <QRectF>

#include <memory>
#include <type_traits>
#include <vector>

class KVMapControllerOwner;

// The visible map view of the platform-map screen: the platform map view plus a cached zoom
// scale and an integer zoom level, a conversion of a view rectangle into a map rect, a builder
// of the map bounds array, a guard on the visible map rect near the 180th meridian, and the
// removal queue.
//
// Removal queue: the screen queues the map objects that left the view; a repeating 0.1 s timer
// takes them off the map, newest first, at most kRemovalsPerTick per tick, only while the map
// is still (the delegate, when it is a KVMapControllerOwner, answers mapIsMoving()) and only if
// they are still outside the visible rect; objects found back inside are dropped from the queue
// and stay on the map. The timer runs on the current TimerScheduler (tests install a manual one
// before making the view) from construction until cleanup(). Main thread only.
class kvMapView : public platform::MapView
{
    Q_OBJECT
public:
    using Annotation = std::shared_ptr<QUILAnnotation>;
    using Annotations = std::vector<Annotation>;

    static constexpr double kRemovalInterval = 0.1; // seconds between drain ticks
    static constexpr int kRemovalsPerTick = 10;
    static constexpr double kGuardLongitude = 179.0;
    static constexpr unsigned kMaxZoomLevel = 32; // largest level reported

    explicit kvMapView(QWidget *parent = nullptr);
    ~kvMapView() override;

    // Stops the drain timer for good (the screen calls it when it is torn down).
    void cleanup();

    // zoomScale = view width in points / width of visibleMapRect() in map points (0 while the
    // view has no size).
    void updateZoomScale();
    // The scale as last computed by updateZoomScale() (hides the base's live zoomScale()).
    float zoomScale() const { return m_zoomScale; }
    void setZoomScale(float scale) { m_zoomScale = scale; }
    // log2(zoomScale / screen scale) + 20, truncated, plus (screen scale - 1), truncated again;
    // limited to 0..kMaxZoomLevel before each conversion. The same level on screens of scale 1
    // and 2 for the same map.
    unsigned int zoomLevel() const;
    // The formula on its own, for a given zoom scale and screen scale.
    static unsigned int zoomLevelFor(float zoomScale, double screenScale);

    // The platform's visible map rect, except that when the coordinate at its origin has a
    // longitude of 179 degrees or more the origin's x is 0 (size and y unchanged).
    platform::MapRect visibleMapRect() const override;
    // The guard on its own.
    static platform::MapRect guardedMapRect(const platform::MapRect &rect);

    // The map rect between the map points under the rect's top-left and bottom-right corners
    // (view points); size = bottom-right - top-left, signed.
    platform::MapRect mapRectForRect(const QRectF &rect) const;
    // The bounds of the view's region, built as the adapter builds them on this engine
    // (KVMapController::boundsForRegion: widened by KVMapController::kBoundsPad degrees on each
    // side when `widen`; neither clamped nor wrapped).
    platform::GeoBounds getCurrentMapBounds(bool widen) const;

    // Appends the objects to the end of the removal queue (duplicates allowed).
    void queueAnnotationsForRemoval(const Annotations &objects);
    template <class T>
        requires(std::is_base_of_v<QUILAnnotation, T> && !std::is_same_v<T, QUILAnnotation>)
    void queueAnnotationsForRemoval(const std::vector<std::shared_ptr<T>> &objects)
    {
        queueAnnotationsForRemoval(Annotations(objects.begin(), objects.end()));
    }
    // One drain tick (the timer's action).
    void removeAnnotationsFromQueue();

    const Annotations &annotationsQueuedForRemoval() const { return m_annotationsQueuedForRemoval; }
    const platform::TimerPtr &annotationsRemovalTimer() const { return m_annotationsRemovalTimer; }

private:
    bool delegateReportsMoving() const;

    float m_zoomScale = 0.0f;
    Annotations m_annotationsQueuedForRemoval;
    platform::TimerPtr m_annotationsRemovalTimer;
};
