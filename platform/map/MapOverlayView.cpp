/*
 * Maps overlay geometry to coordinates relative to the overlay's bounding-rect origin, and
 * collects the map rects to redraw, calling the map view's callback each time one is marked. The
 * base drawing calls accept every rect and draw nothing.
 */
#include "platform/map/MapOverlayView.h"

#include "platform/geo/MapOverlay.h"

namespace platform {

MapOverlayView::MapOverlayView(std::shared_ptr<MapOverlay> overlay) : m_overlay(std::move(overlay))
{
    // A null overlay or a null bounding rect leaves m_origin at its default value.
    if (m_overlay) {
        const MapRect b = m_overlay->boundingMapRect();
        if (!b.isNull())
            m_origin = b.origin;
    }
}

MapOverlayView::~MapOverlayView() = default;

bool MapOverlayView::canDrawMapRect(const MapRect &, double)
{
    return true;
}

void MapOverlayView::drawMapRect(const MapRect &, double, QPainter &) {}

QPointF MapOverlayView::pointForMapPoint(MapPoint p) const
{
    return {p.x - m_origin.x, p.y - m_origin.y};
}

MapPoint MapOverlayView::mapPointForPoint(QPointF p) const
{
    return {p.x() + m_origin.x, p.y() + m_origin.y};
}

QRectF MapOverlayView::rectForMapRect(const MapRect &r) const
{
    return {pointForMapPoint(r.origin), QSizeF(r.width(), r.height())};
}

MapRect MapOverlayView::mapRectForRect(const QRectF &r) const
{
    return {mapPointForPoint(r.topLeft()), {r.width(), r.height()}};
}

void MapOverlayView::setHidden(bool hidden)
{
    // An unchanged value marks nothing for redraw.
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    setNeedsDisplay();
}

void MapOverlayView::setNeedsDisplay()
{
    setNeedsDisplayInMapRect(MapRect::world(), 0.0);
}

void MapOverlayView::setNeedsDisplayInMapRect(const MapRect &mapRect, double)
{
    std::function<void()> callback;
    {
        std::lock_guard lock(m_mutex);
        // Rects build up, repeats included, until clearPendingDisplay().
        m_pending.push_back(mapRect);
        callback = m_onDisplay;
    }
    // The callback is copied under the lock and called after the lock is released, so it can call
    // pendingDisplayRects() or clearPendingDisplay() without deadlocking on the mutex.
    if (callback)
        callback();
}

std::vector<MapRect> MapOverlayView::pendingDisplayRects() const
{
    std::lock_guard lock(m_mutex);
    return m_pending;
}

void MapOverlayView::setDisplayCallback(std::function<void()> callback)
{
    std::lock_guard lock(m_mutex);
    m_onDisplay = std::move(callback);
}

void MapOverlayView::clearPendingDisplay()
{
    std::lock_guard lock(m_mutex);
    m_pending.clear();
}

} // namespace platform
