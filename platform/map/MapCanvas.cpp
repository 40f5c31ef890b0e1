/*
 * Keeps one clamped viewport and moves it in response to calls and input. Every change goes
 * through clamped() and applyViewport(), which emits viewportChanged only when the result differs.
 * A movement is opened by beginMovement() and closed by endMovementIfSettled(), which waits until
 * no animation, drag or wheel/pinch series remains, so overlapping sources report a single
 * started/ended pair. Animations interpolate from the current viewport to a target on a 16 ms
 * timer; drags pan directly and may hand off to a glide animation. Painting draws the renderer's
 * base map, then the content object's layer.
 */
#include "platform/map/MapCanvas.h"

#include "platform/map/MapCanvasContent.h"
#include "platform/map/MapTileCache.h"

#include "platform/foundation/ServiceAddresses.h"

#include <QGestureEvent>
#include <QLineF>
#include <QtMath>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double kDragThreshold = 4.0;     // points before a press becomes a drag
constexpr double kFlickMinSpeed = 250.0;   // points per second for a glide after release
constexpr double kGlideSeconds = 0.6;
constexpr int kWheelSettleMs = 180;        // a wheel series ends this long after its last step
constexpr int kLabelRetryMs = 50;          // the next look for a place-name placement being made

// Both curves run from 0 at t = 0 to 1 at t = 1; the quintic one slows sooner, for glides.
double easeOutCubic(double t)
{
    const double u = 1.0 - t;
    return 1.0 - u * u * u;
}
double easeOutQuint(double t)
{
    const double u = 1.0 - t;
    return 1.0 - u * u * u * u * u;
}

} // namespace

MapCanvas::MapCanvas(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMouseTracking(false);
    setFocusPolicy(Qt::WheelFocus);
    grabGesture(Qt::PinchGesture);
    // The viewport takes the widget's size from the start, since zoom clamping depends on the
    // height.
    m_viewport.size = QSizeF(width(), height());
    m_renderer.setTileTemplate(ServiceAddresses::mapTilesTemplate());
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    m_frameTimer.setInterval(16);
    connect(&m_frameTimer, &QTimer::timeout, this, &MapCanvas::tick);
    m_wheelSettle.setSingleShot(true);
    m_wheelSettle.setInterval(kWheelSettleMs);
    // A wheel or native zoom series counts as over once no step has come for the settle interval.
    connect(&m_wheelSettle, &QTimer::timeout, this, [this] {
        m_gesture = false;
        endMovementIfSettled();
    });
    // Any tile arriving in the shared cache repaints the canvas.
    connect(&MapTileCache::sharedInstance(), &MapTileCache::tileArrived, this, [this] { update(); });
    m_labelRetry.setSingleShot(true);
    m_labelRetry.setInterval(kLabelRetryMs);
    connect(&m_labelRetry, &QTimer::timeout, this, [this] { update(); });
}

MapCanvas::~MapCanvas() = default;

void MapCanvas::syncSize()
{
    // Only a size change is reapplied, which also reclamps zoom and centre for the new height.
    if (m_viewport.size != QSizeF(width(), height()))
        applyViewport(m_viewport);
}

MapViewport MapCanvas::viewport() const
{
    MapViewport vp = m_viewport;
    vp.size = QSizeF(width(), height());
    return vp;
}

MapViewport MapCanvas::targetViewport() const
{
    MapViewport vp = viewport();
    if (!m_animating)
        return vp;
    // Zoom and wrap-around animation zoom steps start from here, so repeated steps add to where
    // the map is going rather than to the current frame.
    vp.center = m_animation.toCenter;
    vp.zoom = m_animation.toZoom;
    return vp;
}

void MapCanvas::setZoomRange(double minZoom, double maxZoom)
{
    m_minZoom = minZoom;
    // A maximum below the minimum is raised to it.
    m_maxZoom = std::max(minZoom, maxZoom);
    applyViewport(m_viewport);
}

double MapCanvas::minimumZoom() const
{
    // The zoom at which the world, kTileSize points tall at zoom 0, fills the view's height: a
    // view four tiles tall gives log2(4) = 2.
    const double fitHeight = m_viewport.size.height() > 0.0
        ? std::log2(m_viewport.size.height() / MapViewport::kTileSize) : 0.0;
    return std::max(m_minZoom, fitHeight);
}

MapViewport MapCanvas::clamped(MapViewport vp) const
{
    vp.size = QSizeF(width(), height());
    // When the height limit exceeds the maximum zoom, the maximum wins.
    vp.zoom = std::clamp(vp.zoom, std::min(minimumZoom(), m_maxZoom), m_maxZoom);
    // A non-finite centre falls back to the world's middle rather than reaching the renderer.
    if (!std::isfinite(vp.center.x) || !std::isfinite(vp.center.y))
        vp.center = {kMapWorldSize / 2.0, kMapWorldSize / 2.0};
    vp.center.x = wrapMapX(vp.center.x);
    // Half the view's height in map points; the centre stays at least this far from the top and
    // bottom edges.
    const double halfH = vp.size.height() / 2.0 / vp.zoomScale();
    // A world shorter than the view is centred vertically.
    if (2.0 * halfH >= kMapWorldSize)
        vp.center.y = kMapWorldSize / 2.0;
    else
        vp.center.y = std::clamp(vp.center.y, halfH, kMapWorldSize - halfH);
    return vp;
}

void MapCanvas::applyViewport(const MapViewport &vp)
{
    const MapViewport next = clamped(vp);
    // No repaint or signal when clamping yields the viewport already shown.
    if (next == m_viewport)
        return;
    m_viewport = next;
    update();
    emit viewportChanged();
}

void MapCanvas::beginMovement(bool animated)
{
    // A movement already open keeps the animated flag it started with.
    if (m_moving)
        return;
    m_moving = true;
    m_movingAnimated = animated;
    emit movementStarted(animated);
}

void MapCanvas::endMovementIfSettled()
{
    // Each of these still moves the map; the last one to stop ends the movement.
    if (!m_moving || m_animating || m_dragging || m_gesture)
        return;
    m_moving = false;
    emit movementEnded(m_movingAnimated);
}

void MapCanvas::setCenterAndZoom(MapPoint center, double zoom, bool animated, double duration)
{
    syncSize();
    if (animated && duration > 0.0) {
        startAnimation(center, zoom, duration, false);
        return;
    }
    // A jump cancels a running animation, then opens and closes a movement around the change.
    stopAnimation();
    beginMovement(false);
    MapViewport vp = m_viewport;
    vp.center = center;
    vp.zoom = zoom;
    applyViewport(vp);
    endMovementIfSettled();
}

void MapCanvas::startAnimation(MapPoint center, double zoom, double duration, bool glide)
{
    // The target is clamped up front so the animation interpolates towards a reachable zoom and
    // latitude.
    const MapViewport target = clamped(MapViewport{center, zoom, m_viewport.size});
    m_animation.fromCenter = m_viewport.center;
    m_animation.fromZoom = m_viewport.zoom;
    // Take the short way around the world.
    double dx = target.center.x - m_viewport.center.x;
    // Example: from x = 0.1 W to 0.9 W gives dx = 0.8 W, round(0.8) = 1, so dx = -0.2 W; the
    // centre may leave [0, W) and clamped() wraps each step.
    dx -= std::round(dx / kMapWorldSize) * kMapWorldSize;
    m_animation.toCenter = {m_viewport.center.x + dx, target.center.y};
    m_animation.toZoom = target.zoom;
    // The floor keeps the division by duration in advanceAnimationForTest() away from zero.
    m_animation.duration = std::max(0.01, duration);
    m_animation.glide = glide;
    m_animating = true;
    beginMovement(true);
    // Restarting the clock makes a new animation replace a running one from its current position.
    m_clock.restart();
    if (!m_frameTimer.isActive())
        m_frameTimer.start();
}

void MapCanvas::stopAnimation()
{
    if (!m_animating)
        return;
    m_animating = false;
    m_frameTimer.stop();
    endMovementIfSettled();
}

void MapCanvas::advanceAnimationForTest(double seconds)
{
    if (!m_animating)
        return;
    // Time past the duration clamps to 1, landing exactly on the target.
    const double t = std::clamp(seconds / m_animation.duration, 0.0, 1.0);
    const double e = m_animation.glide ? easeOutQuint(t) : easeOutCubic(t);
    MapViewport vp = m_viewport;
    vp.center = {m_animation.fromCenter.x + (m_animation.toCenter.x - m_animation.fromCenter.x) * e,
                 m_animation.fromCenter.y + (m_animation.toCenter.y - m_animation.fromCenter.y) * e};
    // Zoom and centre share the same eased fraction, so they arrive together.
    vp.zoom = m_animation.fromZoom + (m_animation.toZoom - m_animation.fromZoom) * e;
    applyViewport(vp);
    if (t >= 1.0) {
        m_animating = false;
        m_frameTimer.stop();
        endMovementIfSettled();
    }
}

void MapCanvas::finishAnimation()
{
    if (m_animating)
        advanceAnimationForTest(m_animation.duration);
}

void MapCanvas::tick()
{
    if (!m_animating) {
        m_frameTimer.stop();
        return;
    }
    // Steps by real elapsed time, so a late timer shot skips ahead instead of slowing the
    // animation.
    advanceAnimationForTest(m_clock.nsecsElapsed() / 1e9);
}

void MapCanvas::zoomAround(QPointF point, double levels, bool animated)
{
    if (!m_zoomEnabled || levels == 0.0)
        return;
    syncSize();
    const MapViewport from = targetViewport();
    MapViewport to = from;
    to.zoom = std::clamp(from.zoom + levels, std::min(minimumZoom(), m_maxZoom), m_maxZoom);
    // Keep the map point under `point` where it is.
    const MapPoint anchor = from.mapPointForPoint(point);
    const double s = to.zoomScale();
    // Example: point 100 points right of centre at scale 4 puts the centre 25 map points left of
    // the anchor.
    to.center = {anchor.x - (point.x() - to.size.width() / 2.0) / s,
                 anchor.y - (point.y() - to.size.height() / 2.0) / s};
    if (animated)
        startAnimation(to.center, to.zoom, 0.25, false);
    else
        setCenterAndZoom(to.center, to.zoom, false);
}

void MapCanvas::panBy(QPointF delta)
{
    syncSize();
    MapViewport vp = m_viewport;
    const double s = vp.zoomScale();
    // Subtracting the delta moves the map with the finger: dragging right moves the centre west.
    vp.center = {vp.center.x - delta.x() / s, vp.center.y - delta.y() / s};
    applyViewport(vp);
}

void MapCanvas::renderFrame(QPainter &painter, MapCanvasContent::Frame frame)
{
    m_renderer.render(painter, m_viewport, frame == MapCanvasContent::Frame::Live);
    // While place names are still being placed, the retry timer asks for another paint shortly.
    if (m_renderer.lastStats().labelsPending && !m_labelRetry.isActive())
        m_labelRetry.start();
    if (m_renderer.lastStats().labelsDeferred) {
        // The names left out come in the next frame (not an update() from inside the paint).
        QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
    }
    if (m_content)
        m_content->paintMapContent(painter, m_viewport, frame);
}

QImage MapCanvas::renderImage(qreal devicePixelRatio)
{
    QImage image;
    renderInto(image, devicePixelRatio);
    return image;
}

void MapCanvas::renderInto(QImage &image, qreal devicePixelRatio)
{
    syncSize();
    const QSize px(qCeil(width() * devicePixelRatio), qCeil(height() * devicePixelRatio));
    // The image is reallocated only when its pixel size or format differs; otherwise the previous
    // frame is painted over.
    if (image.size() != px || image.format() != QImage::Format_ARGB32_Premultiplied)
        image = QImage(px, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    // Offline images use the default whole-frame mode; only paintEvent() asks for a live frame.
    renderFrame(painter);
}

void MapCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    renderFrame(painter, MapCanvasContent::Frame::Live);
}

void MapCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keep the centre; the zoom limits depend on the height.
    MapViewport vp = m_viewport;
    vp.size = QSizeF(width(), height());
    // With the new size stored first, a resize that leaves centre and zoom unchanged compares
    // equal in applyViewport() and emits no viewportChanged.
    m_viewport.size = vp.size;
    applyViewport(vp);
    if (m_animating) {
        // Only the target zoom is reclamped for the new height; each step's centre is clamped as
        // it is applied.
        const MapViewport target = clamped(MapViewport{m_animation.toCenter, m_animation.toZoom, vp.size});
        m_animation.toZoom = target.zoom;
    }
}

void MapCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_dragging = false;
    m_pressPos = m_lastPos = event->position();
    m_samples.clear();
    m_dragClock.restart();
    // The first velocity sample is the press itself at time 0.
    m_samples.emplace_back(0, m_lastPos);
}

void MapCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !m_scrollEnabled)
        return;
    const QPointF pos = event->position();
    if (!m_dragging) {
        // Small jitter under the threshold leaves the press a tap.
        if (QLineF(pos, m_pressPos).length() < kDragThreshold)
            return;
        m_dragging = true;
        // A drag grabbed during an animation or glide stops it; the movement stays open because
        // beginMovement() then does nothing.
        if (m_animating) {
            m_animating = false;
            m_frameTimer.stop();
        }
        beginMovement(false);
    }
    panBy(pos - m_lastPos);
    m_lastPos = pos;
    m_samples.emplace_back(m_dragClock.elapsed(), pos);
    // Keeps roughly the last 100 ms of samples, but never fewer than two, for the release
    // velocity.
    while (m_samples.size() > 2 && m_samples.back().first - m_samples.front().first > 100)
        m_samples.pop_front();
}

void MapCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (!m_dragging) {
        // A release without a drag is a tap, including every press while scrolling is disabled,
        // since it never becomes a drag.
        emit tapped(event->position());
        return;
    }
    m_dragging = false;
    // A flick glides on, slowing down.
    if (m_samples.size() >= 2) {
        const auto &[t0, p0] = m_samples.front();
        // dt runs from the oldest kept sample to the release; a finger that paused before letting
        // go yields a large dt and no glide.
        const qint64 dt = std::max<qint64>(1, m_dragClock.elapsed() - t0);
        const QPointF v = (event->position() - p0) * (1000.0 / dt);
        const double speed = std::hypot(v.x(), v.y());
        if (speed > kFlickMinSpeed && dt < 150) {
            // Glide distance is speed times a third of the glide time: 1000 points per second
            // travels 200 points.
            const QPointF travel = v * (kGlideSeconds / 3.0);
            const double s = m_viewport.zoomScale();
            startAnimation({m_viewport.center.x - travel.x() / s, m_viewport.center.y - travel.y() / s},
                           m_viewport.zoom, kGlideSeconds, true);
            return;
        }
    }
    endMovementIfSettled();
}

void MapCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        zoomAround(event->position(), 1.0);
    else if (event->button() == Qt::RightButton)
        zoomAround(event->position(), -1.0);
}

void MapCanvas::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (!m_zoomEnabled)
        return;
    // 120 angle units per notch; each notch zooms half a level with a short animation around the
    // cursor.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0)
        return;
    m_gesture = true;
    beginMovement(false);
    zoomAround(event->position(), notches * 0.5);
    // Restarted on every step, so the series ends the settle interval after the last notch.
    m_wheelSettle.start();
}

bool MapCanvas::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        handleGesture(static_cast<QGestureEvent *>(event));
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto *native = static_cast<QNativeGestureEvent *>(event);
        if (native->gestureType() == Qt::ZoomNativeGesture && m_zoomEnabled) {
            m_gesture = true;
            beginMovement(false);
            stopAnimation();
            // The gesture's value is taken as a scale change: 0.1 gives log2(1.1), about 0.14
            // levels, applied at once.
            zoomAround(native->position(), std::log2(1.0 + native->value()), false);
            m_wheelSettle.start();
            return true;
        }
    }
    return QWidget::event(event);
}

void MapCanvas::handleGesture(QGestureEvent *event)
{
    auto *pinch = static_cast<QPinchGesture *>(event->gesture(Qt::PinchGesture));
    if (!pinch || !m_zoomEnabled)
        return;
    switch (pinch->state()) {
    case Qt::GestureStarted:
        m_gesture = true;
        beginMovement(false);
        stopAnimation();
        break;
    case Qt::GestureUpdated:
        if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) {
            const QPointF centre = mapFromGlobal(pinch->centerPoint());
            // The pinch's per-update scale factor becomes levels; the floor keeps log2 defined for
            // a zero factor.
            zoomAround(centre, std::log2(std::max(0.01, pinch->scaleFactor())), false);
        }
        break;
    // Finished and cancelled pinches end the series, letting the movement close.
    default:
        m_gesture = false;
        endMovementIfSettled();
        break;
    }
    event->accept(pinch);
}

} // namespace platform
