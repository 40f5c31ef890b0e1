#pragma once

#include "platform/map/MapCanvasContent.h"
#include "platform/map/MapRenderer.h"
#include "platform/map/MapViewport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <deque>

class QGestureEvent;

namespace platform {

// The one map canvas under both map views: it keeps the viewport (centre and zoom), draws the
// base map through its MapRenderer and the owning view's content on top, and turns input into
// movement: drag to pan (with a short glide after a flick), wheel, pinch and double-click to
// zoom (a right double-click zooms out), all animated at the display rate.
//
// Movements are reported in pairs: movementStarted(animated) when the viewport starts to change
// (a gesture, an animation or a jump), movementEnded(animated) when it has settled;
// viewportChanged() comes with every change in between. A tap (press and release without a
// drag) is reported by tapped(). Main thread only.
class MapCanvas : public QWidget {
    Q_OBJECT
public:
    explicit MapCanvas(QWidget *parent = nullptr);
    ~MapCanvas() override;

    MapRenderer &renderer() { return m_renderer; }
    void setContent(MapCanvasContent *content) { m_content = content; }

    // The viewport shown now (during an animation, its current step).
    MapViewport viewport() const;
    // Where the viewport is going: the end of a running animation, else the current one.
    MapViewport targetViewport() const;

    // Moves to a centre and zoom (clamped to the zoom range and to the world's height),
    // animated over `duration` seconds or at once.
    void setCenterAndZoom(MapPoint center, double zoom, bool animated, double duration = 0.35);
    void stopAnimation();
    // Takes up a size set while the widget was hidden (hidden widgets get no resize event).
    void syncSize();
    bool isAnimating() const { return m_animating; }
    bool isMoving() const { return m_moving; }
    bool isDragging() const { return m_dragging; }

    void setZoomRange(double minZoom, double maxZoom);
    double minimumZoom() const; // includes the limit that keeps the world as tall as the view
    double maximumZoom() const { return m_maxZoom; }

    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setZoomEnabled(bool enabled) { m_zoomEnabled = enabled; }
    bool isZoomEnabled() const { return m_zoomEnabled; }

    // Zooms by `levels` around a view point (the point keeps its place on the map), animated.
    void zoomAround(QPointF point, double levels, bool animated = true);
    // Pans by a distance in view points (the map follows the finger).
    void panBy(QPointF delta);

    // One whole frame (base map and content) of the current viewport, at a device pixel ratio.
    QImage renderImage(qreal devicePixelRatio = 1.0);
    // The same into an image that is reused from frame to frame (resized when needed).
    void renderInto(QImage &image, qreal devicePixelRatio);
    void renderFrame(QPainter &painter, MapCanvasContent::Frame frame = MapCanvasContent::Frame::Whole);

    // Advances a running animation to a time (seconds since it started); tests use it to step
    // animations without waiting.
    void advanceAnimationForTest(double seconds);
    void finishAnimation();

    QSize sizeHint() const override { return {390, 844}; }

signals:
    void movementStarted(bool animated);
    void movementEnded(bool animated);
    void viewportChanged();
    void tapped(QPointF point);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Animation {
        MapPoint fromCenter, toCenter;
        double fromZoom = 0.0, toZoom = 0.0;
        double duration = 0.35;
        bool glide = false; // flick deceleration: ease out harder
    };

    MapViewport clamped(MapViewport vp) const;
    void applyViewport(const MapViewport &vp);
    void startAnimation(MapPoint center, double zoom, double duration, bool glide);
    void tick();
    void beginMovement(bool animated);
    void endMovementIfSettled();
    void handleGesture(QGestureEvent *event);

    MapRenderer m_renderer;
    MapCanvasContent *m_content = nullptr;
    MapViewport m_viewport;

    double m_minZoom = 0.0;
    double m_maxZoom = 20.0;
    bool m_scrollEnabled = true;
    bool m_zoomEnabled = true;

    // Movement state.
    bool m_moving = false;
    bool m_movingAnimated = false;
    bool m_animating = false;
    bool m_gesture = false; // a wheel or pinch series in progress
    Animation m_animation;
    QElapsedTimer m_clock;
    QTimer m_frameTimer;
    QTimer m_wheelSettle;
    QTimer m_labelRetry; // draws again while the place names of the zoom level are placed

    // Drag state.
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPos;
    QPointF m_lastPos;
    std::deque<std::pair<qint64, QPointF>> m_samples; // for the flick velocity
    QElapsedTimer m_dragClock;
};

} // namespace platform
