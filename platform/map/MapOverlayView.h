#pragma once

#include "platform/geo/Geometry.h"

#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QPainter;

namespace platform {

class MapOverlay;

// Draws one overlay on the platform map view. The map view asks canDrawMapRect() and then
// drawMapRect() for the visible part of the world at each frame, with the painter set up so
// that one unit is one map point relative to the overlay's own origin (the top-left of its
// bounding rect: see pointForMapPoint()), scaled by the zoom scale (view points per map point).
// A line width of w view points is therefore w / zoomScale units. Subclasses override the two
// drawing calls; they may be asked from the main thread only, but setNeedsDisplay*() may be
// called from any thread.
class MapOverlayView {
public:
    explicit MapOverlayView(std::shared_ptr<MapOverlay> overlay);
    virtual ~MapOverlayView();

    std::shared_ptr<MapOverlay> overlay() const { return m_overlay; }

    virtual bool canDrawMapRect(const MapRect &mapRect, double zoomScale);
    virtual void drawMapRect(const MapRect &mapRect, double zoomScale, QPainter &painter);

    // Overlay coordinates: map points relative to the overlay's bounding rect origin.
    QPointF pointForMapPoint(MapPoint p) const;
    MapPoint mapPointForPoint(QPointF p) const;
    QRectF rectForMapRect(const MapRect &r) const;
    MapRect mapRectForRect(const QRectF &r) const;

    void setAlpha(double alpha) { m_alpha = alpha; }
    double alpha() const { return m_alpha; }
    void setHidden(bool hidden);
    bool isHidden() const { return m_hidden; }

    // Asks the map to draw the overlay again (a rect, or all of it). Any thread.
    void setNeedsDisplay();
    void setNeedsDisplayInMapRect(const MapRect &mapRect, double zoomScale);
    // Map rects marked since the map last drew (tests).
    std::vector<MapRect> pendingDisplayRects() const;

    // Set by the map view that shows this overlay view.
    void setDisplayCallback(std::function<void()> callback);
    void clearPendingDisplay();
    // How many times drawMapRect() has been called by the map (tests).
    int drawCount() const { return m_drawCount; }
    void noteDrawn() { ++m_drawCount; }

private:
    std::shared_ptr<MapOverlay> m_overlay;
    MapPoint m_origin;
    double m_alpha = 1.0;
    bool m_hidden = false;
    int m_drawCount = 0;
    mutable std::mutex m_mutex;
    std::function<void()> m_onDisplay;
    std::vector<MapRect> m_pending;
};

} // namespace platform
