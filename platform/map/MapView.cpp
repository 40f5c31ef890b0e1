/*
 * Wraps a MapCanvas so that a widget can show a map with annotations, overlays, a callout for the
 * selected annotation and the user's location. Region setters first call syncGeometry(); while the
 * widget or canvas has no size, a requested region is kept in m_pendingRegion and applied once a
 * size arrives. Each annotation has an Entry with its view, made by the delegate or as a default
 * pin. m_order keeps insertion order and m_drawOrder keeps drawing order, with later views drawn
 * on top. Moves can glide: m_glides holds start points that drawnMapPoint() eases toward the
 * current coordinate while m_glideTimer repaints. paintMapContent() draws overlays for each world
 * copy, then the annotation views, then the callout.
 */
#include "platform/map/MapView.h"

#include "platform/geo/MapAnnotation.h"
#include "platform/geo/UserLocationAnnotation.h"
#include "platform/services/LocationManager.h"
#include "platform/map/MapAnnotationView.h"
#include "platform/map/MapCanvas.h"
#include "platform/geo/MapOverlay.h"
#include "platform/map/MapOverlayView.h"
#include "platform/map/MapViewDelegate.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <unordered_set>

namespace platform {

namespace {

// Height of the callout's arrow: the bubble's bottom sits this far above the anchor, and the
// arrow's tip this far below the bubble.
constexpr double kCalloutArrow = 10.0;
// Most views kept per reuse identifier; recycle() drops any beyond this.
constexpr std::size_t kReusePoolLimit = 128;

// Default pin, drawn once: 36x48 pixels at ratio 2, so 18x24 logical, with a red head at the top
// and a grey stem below it.
QImage pinImage()
{
    static const QImage image = [] {
        QImage img(QSize(36, 48), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(2.0);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(120, 0, 0), 1.0));
        p.setBrush(QColor(220, 40, 40));
        p.drawEllipse(QRectF(3, 1, 12, 12));
        p.setPen(QPen(QColor(90, 90, 90), 1.5));
        p.drawLine(QPointF(9, 13), QPointF(9, 23));
        return img;
    }();
    return image;
}

// Default user-location dot, drawn once: 22x22 logical with a translucent blue halo, a white ring
// and a blue centre.
QImage userDotImage()
{
    static const QImage image = [] {
        QImage img(QSize(44, 44), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(2.0);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 122, 255, 50));
        p.drawEllipse(QRectF(0, 0, 22, 22));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(5, 5, 12, 12));
        p.setBrush(QColor(0, 122, 255));
        p.drawEllipse(QRectF(7, 7, 8, 8));
        return img;
    }();
    return image;
}

// Used by both layoutCallout() and paintCallout(), so the width measured for the bubble matches
// the text drawn in it.
QFont calloutTitleFont()
{
    QFont f;
    f.setPointSizeF(13.0);
    f.setBold(true);
    return f;
}

QFont calloutSubtitleFont()
{
    QFont f;
    f.setPointSizeF(11.0);
    return f;
}

} // namespace

// Creates the user-location annotation up front; it goes onto the map only through
// syncUserLocationAnnotation().
MapView::MapView(QWidget *parent) : QWidget(parent)
{
    m_canvas = new MapCanvas(this);
    m_canvas->setContent(this);
    m_canvas->setZoomRange(0.0, 20.0);
    m_userLocation = std::make_shared<UserLocationAnnotation>();
    connect(m_canvas, &MapCanvas::movementStarted, this, &MapView::movementStarted);
    connect(m_canvas, &MapCanvas::movementEnded, this, &MapView::movementEnded);
    connect(m_canvas, &MapCanvas::tapped, this, &MapView::tapAt);
    // About 60 ticks a second while any glide runs. Each tick drops finished glides, stops itself
    // once none remain and repaints, so an idle map does not repaint.
    m_glideTimer.setInterval(16);
    m_glideTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_glideTimer, &QTimer::timeout, this, [this] {
        const qint64 now = m_glideClock.elapsed();
        for (auto it = m_glides.begin(); it != m_glides.end();) {
            if (now - it->second.startMs >= it->second.durationMs)
                it = m_glides.erase(it);
            else
                ++it;
        }
        if (m_glides.empty())
            m_glideTimer.stop();
        m_canvas->update();
    });
    // Elapsed milliseconds of this clock are the timestamps that glides start and end by.
    m_glideClock.start();
}

// Detaches this view from the canvas and clears each overlay view's display callback before the
// members are destroyed.
MapView::~MapView()
{
    m_canvas->setContent(nullptr);
    for (auto &o : m_overlays)
        if (o.view)
            o.view->setDisplayCallback(nullptr);
}

// ---- region ------------------------------------------------------------------------------

void MapView::syncGeometry() const
{
    // A hidden widget gets its resize event only when shown; follow a size set before that.
    if (m_canvas->geometry() == rect())
        return;
    // Public getters are const but still have to lay the canvas out, so this casts the const away.
    auto *self = const_cast<MapView *>(this);
    // The canvas needs its size before the pending region is turned into a center and zoom.
    m_canvas->setGeometry(rect());
    m_canvas->syncSize();
    self->applyPendingRegion();
}

MapViewport MapView::targetViewport() const
{
    // Any getter that reads the viewport syncs the geometry first, so it reflects a size that was
    // set while the widget was hidden.
    syncGeometry();
    return m_canvas->targetViewport();
}

void MapView::resizeEvent(QResizeEvent *event)
{
    // After a resize, a region requested while the widget had no size can finally be applied.
    QWidget::resizeEvent(event);
    m_canvas->setGeometry(rect());
    applyPendingRegion();
}

void MapView::applyPendingRegion()
{
    // Nothing happens until both sides are positive; the pending region then waits for the next
    // resize or sync.
    if (!m_pendingRegion || width() <= 0 || height() <= 0)
        return;
    // Copied before the reset because setRegion() may store it again when the canvas still has no
    // width.
    const auto [region, animated] = *m_pendingRegion;
    m_pendingRegion.reset();
    setRegion(region, animated);
}

CoordinateRegion MapView::region() const
{
    syncGeometry();
    // While a region is pending, it is read back as it was set, so region() agrees with
    // setRegion() before the first layout.
    if (m_pendingRegion)
        return m_pendingRegion->first;
    // The view's own rect: a subclass may report a guarded visibleMapRect(), the region stays true.
    return regionForMapRect(MapView::visibleMapRect());
}

CoordinateRegion MapView::regionThatFits(const CoordinateRegion &region) const
{
    return platform::regionThatFits(region, width(), height());
}

void MapView::setRegion(const CoordinateRegion &region, bool animated)
{
    syncGeometry();
    // The latest call wins: a second region set before layout replaces the first, together with
    // its animated flag.
    if (width() <= 0 || height() <= 0 || m_canvas->width() <= 0) {
        m_pendingRegion = std::make_pair(region, animated);
        return;
    }
    m_pendingRegion.reset();
    // The region is first widened to the view's aspect ratio, then shown as a map rect.
    setVisibleMapRect(mapRectThatFits(region, width(), height()), animated);
}

void MapView::setVisibleMapRect(const MapRect &rect, bool animated)
{
    syncGeometry();
    if (rect.isEmpty() || width() <= 0 || height() <= 0)
        return;
    // Takes the smaller of the zoom fitted to the rect's width and the zoom fitted to its height.
    const double zoom = std::min(zoomForMapWidth(rect.width(), width()), zoomForMapWidth(rect.height(), height()));
    m_canvas->setCenterAndZoom(rect.center(), zoom, animated);
}

Coordinate MapView::centerCoordinate() const
{
    syncGeometry();
    if (m_pendingRegion)
        return m_pendingRegion->first.center;
    // The center may lie on another world copy, so its longitude is wrapped back.
    const Coordinate c = coordinateForMapPoint(targetViewport().center);
    return {c.latitude, wrapLongitude(c.longitude)};
}

void MapView::setCenterCoordinate(Coordinate center, bool animated)
{
    syncGeometry();
    // With a region still pending, only its center changes; its span is kept for when it is
    // applied.
    if (m_pendingRegion) {
        m_pendingRegion->first.center = center;
        return;
    }
    // Keeps the zoom the canvas is heading to, not the one it is passing through mid-animation.
    m_canvas->setCenterAndZoom(mapPointForCoordinate(center), targetViewport().zoom, animated);
}

MapRect MapView::visibleMapRect() const
{
    return targetViewport().visibleMapRect();
}

Coordinate MapView::convertPointToCoordinate(QPointF point) const
{
    return targetViewport().coordinateForPoint(point);
}

QPointF MapView::convertCoordinateToPoint(Coordinate coordinate) const
{
    return targetViewport().pointForCoordinate(coordinate);
}

double MapView::zoomScale() const
{
    return targetViewport().zoomScale();
}

void MapView::setMapType(MapType type)
{
    if (m_mapType == type)
        return;
    m_mapType = type;
    m_canvas->renderer().setStyle(type == MapType::Standard  ? BaseMapStyle::Standard
                                  : type == MapType::Satellite ? BaseMapStyle::Satellite
                                                               : BaseMapStyle::Hybrid);
    m_canvas->update();
}

bool MapView::isZoomEnabled() const { return m_canvas->isZoomEnabled(); }
void MapView::setZoomEnabled(bool enabled) { m_canvas->setZoomEnabled(enabled); }
bool MapView::isScrollEnabled() const { return m_canvas->isScrollEnabled(); }
void MapView::setScrollEnabled(bool enabled) { m_canvas->setScrollEnabled(enabled); }

void MapView::movementStarted(bool animated)
{
    // A drag by the user ends user tracking, so the next location fix does not pull the map back.
    if (m_canvas->isDragging() && m_trackingMode != UserTrackingMode::None)
        setUserTrackingMode(UserTrackingMode::None, true);
    if (m_delegate)
        m_delegate->regionWillChange(*this, animated);
}

void MapView::movementEnded(bool animated)
{
    if (m_delegate)
        m_delegate->regionDidChange(*this, animated);
}

// ---- annotations -------------------------------------------------------------------------

std::shared_ptr<MapAnnotationView> MapView::makeView(const std::shared_ptr<MapAnnotation> &annotation)
{
    // The delegate is asked first. With no view from it, a default pin or user dot is made; the
    // pin is shifted 7 up and both can show a callout. A reused view gets its new annotation, and
    // didMoveToMapView() is called only after the map view is set.
    std::shared_ptr<MapAnnotationView> view;
    if (m_delegate)
        view = m_delegate->viewForAnnotation(*this, annotation);
    if (!view) {
        const bool user = annotation == m_userLocation;
        view = std::make_shared<MapAnnotationView>(annotation, user ? QStringLiteral("UserLocation")
                                                                    : QStringLiteral("Pin"));
        view->setImage(user ? userDotImage() : pinImage());
        if (!user)
            view->setCenterOffset(QPointF(0.0, -7.0));
        view->setCanShowCallout(true);
    }
    if (view->annotation() != annotation)
        view->setAnnotation(annotation);
    view->setMapViewInternal(this);
    view->setNeedsDisplay();
    view->didMoveToMapView();
    return view;
}

void MapView::addEntries(const std::vector<std::shared_ptr<MapAnnotation>> &annotations,
                         std::vector<std::shared_ptr<MapAnnotationView>> &made)
{
    for (const auto &a : annotations) {
        // Null annotations and annotations already on the map are skipped, so adding one twice
        // makes one view.
        if (!a || m_entries.count(a.get()))
            continue;
        // Reserve the slot first so that a delegate that adds the same annotation again while
        // making its view finds it there.
        m_entries.emplace(a.get(), Entry{a, nullptr});
        m_order.push_back(a);
        auto view = makeView(a);
        // Looked up again because the delegate ran inside makeView() and may have removed this
        // annotation.
        auto it = m_entries.find(a.get());
        if (it == m_entries.end())
            continue; // removed while its view was made
        it->second.view = view;
        // A new view goes to the end of the drawing order, on top of the views already there.
        m_drawOrder.push_back(view);
        made.push_back(view);
        if (a == m_userLocation)
            m_userLocationOnMap = true;
    }
}

void MapView::addAnnotation(const std::shared_ptr<MapAnnotation> &annotation)
{
    addAnnotations({annotation});
}

// The delegate is told once for the whole batch, and only when at least one view was made.
void MapView::addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>> &annotations)
{
    std::vector<std::shared_ptr<MapAnnotationView>> made;
    addEntries(annotations, made);
    if (made.empty())
        return;
    m_canvas->update();
    if (m_delegate)
        m_delegate->didAddAnnotationViews(*this, made);
}

// Views with an empty reuse identifier are never pooled; a pooled view is unselected and detached
// from the map first.
void MapView::recycle(const std::shared_ptr<MapAnnotationView> &view)
{
    if (!view)
        return;
    view->setMapViewInternal(nullptr);
    view->setSelected(false);
    const QString id = view->reuseIdentifier();
    if (id.isEmpty())
        return;
    auto &pool = m_reuse[id];
    if (pool.size() < kReusePoolLimit)
        pool.push_back(view);
}

void MapView::removeAnnotation(const std::shared_ptr<MapAnnotation> &annotation)
{
    removeAnnotations({annotation});
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>> &annotations)
{
    // Removed annotations and views are collected first, so that m_order and m_drawOrder are each
    // filtered in one pass afterwards.
    std::unordered_set<const MapAnnotation *> gone;
    std::unordered_set<const MapAnnotationView *> goneViews;
    for (const auto &a : annotations) {
        if (!a)
            continue;
        auto it = m_entries.find(a.get());
        if (it == m_entries.end())
            continue;
        // Deselected first, so the delegate still finds the annotation and its view when told of
        // the deselection.
        if (m_selected == a)
            deselectAnnotation(a, false);
        // Looked up again because the delegate, called from deselectAnnotation(), may have changed
        // the entries.
        it = m_entries.find(a.get()); // the delegate may have changed the map
        if (it == m_entries.end())
            continue;
        gone.insert(a.get());
        if (it->second.view)
            goneViews.insert(it->second.view.get());
        recycle(it->second.view);
        // Any running glide for the annotation is dropped with its entry.
        m_glides.erase(a.get());
        m_entries.erase(it);
        if (a == m_userLocation)
            m_userLocationOnMap = false;
    }
    if (gone.empty())
        return;
    std::erase_if(m_order, [&](const auto &a) { return gone.count(a.get()) != 0; });
    std::erase_if(m_drawOrder, [&](const auto &v) { return goneViews.count(v.get()) != 0; });
    m_canvas->update();
}

std::vector<std::shared_ptr<MapAnnotation>> MapView::annotations() const
{
    return m_order;
}

bool MapView::containsAnnotation(const MapAnnotation *annotation) const
{
    return m_entries.count(annotation) != 0;
}

// An empty rect returns nothing; containsWrapped() is used so points on other world copies are
// also tested.
std::vector<std::shared_ptr<MapAnnotation>> MapView::annotationsInMapRect(const MapRect &rect) const
{
    std::vector<std::shared_ptr<MapAnnotation>> result;
    if (rect.isEmpty())
        return result;
    for (const auto &a : m_order) {
        if (rect.containsWrapped(mapPointForCoordinate(a->coordinate())))
            result.push_back(a);
    }
    return result;
}

std::shared_ptr<MapAnnotationView> MapView::viewForAnnotation(const MapAnnotation *annotation) const
{
    auto it = m_entries.find(annotation);
    return it == m_entries.end() ? nullptr : it->second.view;
}

// Last recycled view first; the view is prepared for reuse before it is returned, and the result
// is null when the pool is empty or unknown.
std::shared_ptr<MapAnnotationView> MapView::dequeueReusableAnnotationView(const QString &identifier)
{
    auto it = m_reuse.find(identifier);
    if (it == m_reuse.end() || it->second.empty())
        return nullptr;
    auto view = it->second.back();
    it->second.pop_back();
    view->prepareForReuse();
    return view;
}

std::vector<std::shared_ptr<MapAnnotationView>> MapView::annotationViewsInDrawingOrder() const
{
    return m_drawOrder;
}

// The rotate moves the view to the end and keeps the order of the others: with [a, b, c], bringing
// a to front gives [b, c, a]. An absent view, or one already at the front, causes no repaint.
void MapView::bringAnnotationViewToFront(const std::shared_ptr<MapAnnotationView> &view)
{
    auto it = std::find(m_drawOrder.begin(), m_drawOrder.end(), view);
    if (it == m_drawOrder.end() || it + 1 == m_drawOrder.end())
        return;
    std::rotate(it, it + 1, m_drawOrder.end());
    m_canvas->update();
}

// Without a glide, the point drawn is the annotation's coordinate. With one, the point eases from
// the glide's start toward the current coordinate.
MapPoint MapView::drawnMapPoint(const Entry &entry, qint64 nowMs) const
{
    const MapPoint target = mapPointForCoordinate(entry.annotation->coordinate());
    auto it = m_glides.find(entry.annotation.get());
    if (it == m_glides.end())
        return target;
    const Glide &g = it->second;
    // The duration is floored at 1 ms so that a zero duration divides safely and jumps straight to
    // t = 1.
    const double t = std::clamp(double(nowMs - g.startMs) / double(std::max<qint64>(1, g.durationMs)), 0.0, 1.0);
    // Quadratic ease-in-out: t = 0.25 gives 0.125, t = 0.5 gives 0.5, and t = 0.75 gives 1 - 0.5²
    // / 2 = 0.875.
    const double e = t < 0.5 ? 2.0 * t * t : 1.0 - std::pow(-2.0 * t + 2.0, 2.0) / 2.0;
    double dx = target.x - g.from.x;
    // Takes the short way across the antimeridian. From 0.9 to 0.1 of the world width, dx = -0.8
    // world rounds to -1 world, so it becomes +0.2 and the glide goes east across the seam.
    dx -= std::round(dx / kMapWorldSize) * kMapWorldSize;
    return {g.from.x + dx * e, g.from.y + (target.y - g.from.y) * e};
}

// Snapshots where every annotation is drawn now, mid-glide included, before running the changes.
// Each annotation whose new position differs then glides from that snapshot. Annotations added
// inside the changes have no snapshot and appear in place at once.
void MapView::animateAnnotationMoves(double seconds, const std::function<void()> &changes)
{
    const qint64 now = m_glideClock.elapsed();
    std::unordered_map<const MapAnnotation *, MapPoint> before;
    before.reserve(m_entries.size());
    for (const auto &[key, entry] : m_entries)
        before.emplace(key, drawnMapPoint(entry, now));
    if (changes)
        changes();
    // With a zero or negative duration, the changes take effect without new glides.
    if (seconds <= 0.0)
        return;
    for (const auto &[key, entry] : m_entries) {
        auto it = before.find(key);
        if (it == before.end())
            continue;
        if (mapPointForCoordinate(entry.annotation->coordinate()) == it->second)
            continue;
        m_glides[key] = Glide{it->second, now, qint64(seconds * 1000.0)};
    }
    if (!m_glides.empty() && !m_glideTimer.isActive())
        m_glideTimer.start();
    m_canvas->update();
}

void MapView::annotationMoved(const MapAnnotation *annotation)
{
    // Coalesces moves: the first one in an event-loop turn schedules a repaint, and later ones are
    // ignored until the queued call clears the flag.
    if (m_moveRepaintPending || !annotation || !m_entries.count(annotation))
        return;
    // Frames are laid out before every frame, so one repaint puts every moved view in place.
    m_moveRepaintPending = true;
    m_canvas->update();
    QMetaObject::invokeMethod(this, [this] { m_moveRepaintPending = false; }, Qt::QueuedConnection);
}

// Frames are recomputed from the canvas's current viewport and glide positions. Each view is
// centered on its point, then shifted by its centerOffset.
void MapView::layoutAnnotationViews()
{
    syncGeometry();
    const MapViewport vp = m_canvas->viewport();
    const qint64 now = m_glideClock.elapsed();
    for (const auto &view : m_drawOrder) {
        auto it = m_entries.find(view->annotation().get());
        if (it == m_entries.end())
            continue;
        const QPointF at = vp.pointForMapPointNearest(drawnMapPoint(it->second, now));
        const QSizeF s = view->size();
        view->setFrameInternal(QRectF(at + view->centerOffset() - QPointF(s.width() / 2.0, s.height() / 2.0), s));
    }
}

// ---- selection and callout ------------------------------------------------------------------

void MapView::selectAnnotation(const std::shared_ptr<MapAnnotation> &annotation, bool)
{
    // At most one selection: the previous annotation is deselected, without animation, before the
    // new view is marked.
    if (!annotation || !containsAnnotation(annotation.get()) || m_selected == annotation)
        return;
    if (m_selected)
        deselectAnnotation(m_selected, false);
    auto view = viewForAnnotation(annotation.get());
    if (!view)
        return;
    m_selected = annotation;
    view->setSelected(true);
    m_canvas->update();
    if (m_delegate)
        m_delegate->didSelectAnnotationView(*this, view);
}

void MapView::deselectAnnotation(const std::shared_ptr<MapAnnotation> &annotation, bool)
{
    // Only the currently selected annotation can be deselected; the delegate is told only when its
    // view still exists.
    if (!annotation || m_selected != annotation)
        return;
    auto view = viewForAnnotation(annotation.get());
    m_selected.reset();
    if (view)
        view->setSelected(false);
    m_canvas->update();
    if (m_delegate && view)
        m_delegate->didDeselectAnnotationView(*this, view);
}

std::vector<std::shared_ptr<MapAnnotation>> MapView::selectedAnnotations() const
{
    if (m_selected)
        return {m_selected};
    return {};
}

// A callout needs a selected annotation whose view allows callouts and is visible, and a non-empty
// title.
bool MapView::isCalloutShown() const
{
    if (!m_selected)
        return false;
    auto view = viewForAnnotation(m_selected.get());
    return view && view->canShowCallout() && !view->isHidden() && !m_selected->title().isEmpty();
}

QString MapView::calloutTitle() const
{
    return isCalloutShown() ? m_selected->title() : QString();
}

QString MapView::calloutSubtitle() const
{
    return isCalloutShown() ? m_selected->subtitle() : QString();
}

// The anchor is the top center of the view's frame plus its calloutOffset. Width is the wider text
// plus 24 padding, plus 36 with an accessory, clamped to at least 100 and at most the view width
// less 16. Height is 36, or 50 with a subtitle. A 150-wide title with an accessory gives 210 by
// 36.
QRectF MapView::layoutCallout(const MapViewport &vp, QRectF *accessory) const
{
    if (!isCalloutShown())
        return {};
    auto view = viewForAnnotation(m_selected.get());
    // isCalloutShown() has already found a view for the selection, so this entry exists.
    auto it = m_entries.find(m_selected.get());
    const QPointF at = vp.pointForMapPointNearest(drawnMapPoint(it->second, m_glideClock.elapsed()));
    const QSizeF s = view->size();
    const QRectF frame(at + view->centerOffset() - QPointF(s.width() / 2.0, s.height() / 2.0), s);
    const QPointF anchor(frame.center().x() + view->calloutOffset().x(), frame.top() + view->calloutOffset().y());
    const QString title = m_selected->title();
    const QString subtitle = m_selected->subtitle();
    const QFontMetricsF tf(calloutTitleFont()), sf(calloutSubtitleFont());
    const bool hasAccessory = view->rightCalloutAccessory() != MapAnnotationView::CalloutAccessory::None;
    double w = std::max(tf.horizontalAdvance(title), subtitle.isEmpty() ? 0.0 : sf.horizontalAdvance(subtitle));
    w += 24.0 + (hasAccessory ? 36.0 : 0.0);
    w = std::clamp(w, 100.0, std::max(100.0, vp.size.width() - 16.0));
    const double h = subtitle.isEmpty() ? 36.0 : 50.0;
    double x = anchor.x() - w / 2.0;
    // Kept inside the view while its annotation is in view; otherwise it goes with it.
    if (anchor.x() >= 0.0 && anchor.x() <= vp.size.width())
        x = std::clamp(x, 8.0, std::max(8.0, vp.size.width() - 8.0 - w));
    const QRectF bubble(x, anchor.y() - kCalloutArrow - h, w, h);
    // The accessory is a 28x28 square 8 in from the bubble's right edge, centered vertically;
    // without one it is an invalid rect.
    if (accessory)
        *accessory = hasAccessory ? QRectF(bubble.right() - 8.0 - 28.0, bubble.center().y() - 14.0, 28.0, 28.0)
                                  : QRectF();
    return bubble;
}

QRectF MapView::calloutRect() const
{
    syncGeometry();
    return layoutCallout(m_canvas->viewport(), nullptr);
}

QRectF MapView::calloutAccessoryRect() const
{
    syncGeometry();
    QRectF accessory;
    layoutCallout(m_canvas->viewport(), &accessory);
    return accessory;
}

void MapView::tapCalloutAccessory()
{
    if (!isCalloutShown())
        return;
    auto view = viewForAnnotation(m_selected.get());
    // Without a right accessory, a tap on the callout reports nothing to the delegate.
    if (view->rightCalloutAccessory() == MapAnnotationView::CalloutAccessory::None)
        return;
    if (m_delegate)
        m_delegate->calloutAccessoryControlTapped(*this, view);
}

// Lays out first so that frames match the current viewport. It searches from the end of the
// drawing order so the topmost view wins, skipping hidden and disabled views.
std::shared_ptr<MapAnnotationView> MapView::annotationViewAt(QPointF point) const
{
    const_cast<MapView *>(this)->layoutAnnotationViews();
    for (auto it = m_drawOrder.rbegin(); it != m_drawOrder.rend(); ++it) {
        const auto &view = *it;
        if (!view->isHidden() && view->isEnabled() && view->frame().contains(point))
            return view;
    }
    return nullptr;
}

void MapView::tapAt(QPointF point)
{
    syncGeometry();
    // The callout is tested before the annotation views because it is drawn above them. The
    // accessory's hit area is grown 6 on each side, and a tap elsewhere in the bubble is consumed
    // without changing the selection.
    if (isCalloutShown()) {
        QRectF accessory;
        const QRectF bubble = layoutCallout(m_canvas->viewport(), &accessory);
        if (accessory.isValid() && accessory.adjusted(-6, -6, 6, 6).contains(point)) {
            tapCalloutAccessory();
            return;
        }
        if (bubble.contains(point))
            return;
    }
    if (auto view = annotationViewAt(point)) {
        selectAnnotation(view->annotation(), true);
        return;
    }
    // A tap on empty map clears the selection.
    if (m_selected)
        deselectAnnotation(m_selected, true);
}

// ---- user location ---------------------------------------------------------------------------

void MapView::syncUserLocationAnnotation()
{
    // The user's annotation is on the map only while it is being shown and has a location; this
    // adds or removes it to match.
    const bool want = m_showsUserLocation && m_userLocation->hasLocation();
    if (want && !m_userLocationOnMap)
        addAnnotations({m_userLocation});
    else if (!want && m_userLocationOnMap)
        removeAnnotations({m_userLocation});
}

void MapView::setShowsUserLocation(bool shows)
{
    m_showsUserLocation = shows;
    if (shows) {
        // The location manager is made once and kept; turning display off only stops its updates.
        // Each fix passes its coordinate to updateUserLocation().
        if (!m_locationManager) {
            m_locationManager = new LocationManager(this);
            connect(m_locationManager, &LocationManager::locationUpdated, this,
                    [this](const Location &fix, const Location &) { updateUserLocation(fix.coordinate); });
        }
        m_locationManager->startUpdatingLocation();
    } else if (m_locationManager) {
        m_locationManager->stopUpdatingLocation();
    }
    syncUserLocationAnnotation();
    m_canvas->update();
}

bool MapView::isUserLocationVisible() const
{
    return m_userLocationOnMap && visibleMapRect().containsWrapped(mapPointForCoordinate(m_userLocation->coordinate()));
}

// The delegate hears of the fix only while the location is shown; in any tracking mode the map is
// recentered with animation.
void MapView::updateUserLocation(Coordinate coordinate)
{
    m_userLocation->setCoordinate(coordinate);
    syncUserLocationAnnotation();
    m_canvas->update();
    if (m_showsUserLocation && m_delegate)
        m_delegate->didUpdateUserLocation(*this);
    if (m_trackingMode != UserTrackingMode::None)
        setCenterCoordinate(coordinate, true);
}

void MapView::setUserTrackingMode(UserTrackingMode mode, bool animated)
{
    if (mode == m_trackingMode)
        return;
    m_trackingMode = mode;
    // Tracking turns location display on. Without a fix yet, centering waits for the first
    // updateUserLocation().
    if (mode != UserTrackingMode::None) {
        if (!m_showsUserLocation)
            setShowsUserLocation(true);
        if (m_userLocation->hasLocation())
            setCenterCoordinate(m_userLocation->coordinate(), animated);
    }
    if (m_delegate)
        m_delegate->didChangeUserTrackingMode(*this, mode, animated);
}

// ---- overlays ----------------------------------------------------------------------------

void MapView::addOverlay(const std::shared_ptr<MapOverlay> &overlay)
{
    addOverlays({overlay});
}

void MapView::addOverlays(const std::vector<std::shared_ptr<MapOverlay>> &overlays)
{
    for (const auto &overlay : overlays) {
        // An overlay that is already on the map is skipped, including one whose entry has no view.
        if (!overlay || viewForOverlay(overlay.get()) || std::any_of(m_overlays.begin(), m_overlays.end(),
                                                                     [&](const auto &e) { return e.overlay == overlay; }))
            continue;
        // With no delegate, or a null view from it, the overlay is still listed but never drawn.
        std::shared_ptr<MapOverlayView> view = m_delegate ? m_delegate->viewForOverlay(*this, overlay) : nullptr;
        if (view) {
            // The callback posts the repaint to the event loop instead of painting inside the
            // caller; the QPointer makes it do nothing once the canvas is gone.
            QPointer<MapCanvas> canvas = m_canvas;
            view->setDisplayCallback([canvas] {
                QMetaObject::invokeMethod(QCoreApplication::instance(), [canvas] {
                    if (canvas)
                        canvas->update();
                }, Qt::QueuedConnection);
            });
        }
        m_overlays.push_back({overlay, view});
    }
    m_canvas->update();
}

void MapView::removeOverlay(const std::shared_ptr<MapOverlay> &overlay)
{
    removeOverlays({overlay});
}

void MapView::removeOverlays(const std::vector<std::shared_ptr<MapOverlay>> &overlays)
{
    for (const auto &overlay : overlays) {
        auto it = std::find_if(m_overlays.begin(), m_overlays.end(), [&](const auto &e) { return e.overlay == overlay; });
        if (it == m_overlays.end())
            continue;
        // The callback is cleared before the entry goes, so the view no longer triggers repaints
        // of this map.
        if (it->view)
            it->view->setDisplayCallback(nullptr);
        m_overlays.erase(it);
    }
    m_canvas->update();
}

std::vector<std::shared_ptr<MapOverlay>> MapView::overlays() const
{
    std::vector<std::shared_ptr<MapOverlay>> result;
    result.reserve(m_overlays.size());
    for (const auto &e : m_overlays)
        result.push_back(e.overlay);
    return result;
}

std::shared_ptr<MapOverlayView> MapView::viewForOverlay(const MapOverlay *overlay) const
{
    for (const auto &e : m_overlays)
        if (e.overlay.get() == overlay)
            return e.view;
    return nullptr;
}

// ---- drawing -----------------------------------------------------------------------------

QImage MapView::renderImage(qreal devicePixelRatio)
{
    syncGeometry();
    return m_canvas->renderImage(devicePixelRatio);
}

// Draws each overlay once per world copy in view. A visible rect from -0.2 to 1.1 world widths
// gives copies -1 to 1, and k runs from -2 to 2. Each overlay is drawn in map units relative to
// its bounds' origin, scaled by the zoom scale.
void MapView::paintOverlays(QPainter &p, const MapViewport &vp)
{
    if (m_overlays.empty())
        return;
    const MapRect visible = vp.visibleMapRectUnwrapped();
    const int firstCopy = int(std::floor(visible.minX() / kMapWorldSize));
    const int lastCopy = int(std::floor(visible.maxX() / kMapWorldSize));
    const double zs = vp.zoomScale();
    for (const auto &e : m_overlays) {
        if (!e.view || e.view->isHidden())
            continue;
        const MapRect bounds = e.overlay->boundingMapRect();
        // An overlay may reach past the antimeridian (an area drawn the short way across it):
        // the copy one world further west or east is tried as well, and the rect it is asked
        // for is cut to the world widened by its own bounds.
        const MapRect clip = MapRect::world().united(bounds);
        for (int k = firstCopy - 1; k <= lastCopy + 1; ++k) {
            const MapRect rect = visible.offset(-k * kMapWorldSize, 0.0).intersection(clip);
            // The bounds test uses the rect grown by 1 map unit, so an overlay touching the edge
            // is still drawn.
            if (rect.isEmpty() || !bounds.intersects(rect.inset(-1.0, -1.0)))
                continue;
            if (!e.view->canDrawMapRect(rect, zs))
                continue;
            // Null bounds draw from the map origin.
            const MapPoint origin = bounds.isNull() ? MapPoint{} : bounds.origin;
            p.save();
            p.translate(vp.pointForMapPoint({origin.x + k * kMapWorldSize, origin.y}));
            p.scale(zs, zs);
            // Alpha is clamped to 0..1 before it is used as the painter's opacity.
            p.setOpacity(std::clamp(e.view->alpha(), 0.0, 1.0));
            p.setRenderHint(QPainter::Antialiasing, true);
            e.view->drawMapRect(rect, zs, p);
            e.view->noteDrawn();
            p.restore();
        }
        // Pending display is cleared after every copy has been tried, drawn or not.
        e.view->clearPendingDisplay();
    }
}

void MapView::paintCallout(QPainter &p, const MapViewport &vp)
{
    QRectF accessory;
    const QRectF bubble = layoutCallout(vp, &accessory);
    if (bubble.isNull())
        return;
    auto view = viewForAnnotation(m_selected.get());
    // The arrow's tip follows the annotation but stays 14 in from the bubble's edges, clear of the
    // rounded corners.
    const QPointF tip(std::clamp(view->frame().center().x() + view->calloutOffset().x(), bubble.left() + 14.0,
                                 bubble.right() - 14.0),
                      bubble.bottom() + kCalloutArrow);
    QPainterPath path;
    path.addRoundedRect(bubble, 8.0, 8.0);
    QPainterPath arrow;
    arrow.moveTo(tip.x() - 9.0, bubble.bottom() - 1.0);
    arrow.lineTo(tip);
    arrow.lineTo(tip.x() + 9.0, bubble.bottom() - 1.0);
    arrow.closeSubpath();
    path = path.united(arrow);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // The same shape, translucent black and moved 1.5 down, serves as the shadow.
    p.drawPath(path.translated(0.0, 1.5));
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.drawPath(path);
    // Text runs from 12 in to 6 before the accessory, or to 12 from the right edge, and longer
    // titles and subtitles are elided.
    const double textRight = accessory.isValid() ? accessory.left() - 6.0 : bubble.right() - 12.0;
    const QString subtitle = m_selected->subtitle();
    const QFont tfont = calloutTitleFont(), sfont = calloutSubtitleFont();
    const QFontMetricsF tf(tfont), sf(sfont);
    const double textW = textRight - (bubble.left() + 12.0);
    p.setPen(QColor(20, 20, 20));
    p.setFont(tfont);
    // A lone title is centered vertically; with a subtitle, the title starts 7 below the top.
    const double titleY = subtitle.isEmpty() ? bubble.center().y() - tf.height() / 2.0 : bubble.top() + 7.0;
    p.drawText(QRectF(bubble.left() + 12.0, titleY, textW, tf.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tf.elidedText(m_selected->title(), Qt::ElideRight, textW));
    if (!subtitle.isEmpty()) {
        p.setFont(sfont);
        p.setPen(QColor(90, 90, 90));
        p.drawText(QRectF(bubble.left() + 12.0, titleY + tf.height() + 2.0, textW, sf.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, sf.elidedText(subtitle, Qt::ElideRight, textW));
    }
    if (accessory.isValid()) {
        // The detail-disclosure button: a blue circle with a chevron.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 122, 255));
        const QRectF circle = accessory.adjusted(3, 3, -3, -3);
        p.drawEllipse(circle);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = circle.center();
        p.drawPolyline(QPolygonF({c + QPointF(-2.5, -5.0), c + QPointF(2.5, 0.0), c + QPointF(-2.5, 5.0)}));
    }
    p.restore();
}

// Overlays go under the markers and the callout above them. Views outside the viewport grown by 4
// are skipped. In a live frame, once kRedrawsPerFrame views have been redrawn and kRedrawBudget
// has elapsed, further views that need a new image draw their last one instead.
void MapView::paintMapContent(QPainter &p, const MapViewport &vp, Frame frame)
{
    paintOverlays(p, vp);
    layoutAnnotationViews();
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QRectF bounds = QRectF(QPointF(0, 0), vp.size).adjusted(-4, -4, 4, 4);
    // Drawing a marker costs tens of microseconds, more for a new label or heading: when a feed
    // update or a fill changes hundreds at once, a live frame draws its share and leaves the
    // rest for the next frames.
    QElapsedTimer redrawClock;
    redrawClock.start();
    int redrawn = 0;
    bool deferred = false;
    for (const auto &view : m_drawOrder) {
        if (view->isHidden() || view->size().isEmpty() || !view->frame().intersects(bounds))
            continue;
        const bool redraw = view->needsBackingRedraw(dpr);
        const bool wait = redraw && frame == Frame::Live && redrawn >= kRedrawsPerFrame
                          && redrawClock.nsecsElapsed() >= std::chrono::nanoseconds(kRedrawBudget).count();
        deferred = deferred || wait;
        redrawn += redraw && !wait;
        // A view that waits draws its previous image; with none yet, it is left out of this frame.
        const QImage &img = wait ? view->lastBackingImage() : view->backingImage(dpr);
        if (img.isNull())
            continue;
        const QPointF at = view->frame().topLeft();
        // Snapped to device pixels: at ratio 2, x = 10.3 gives round(20.6) / 2 = 10.5.
        p.drawImage(QPointF(std::round(at.x() * dpr) / dpr, std::round(at.y() * dpr) / dpr), img);
    }
    paintCallout(p, vp);
    // Queued so that the next frame is requested after this paint returns, and only while the
    // canvas still exists.
    if (deferred) {
        // Another frame for the markers that waited (not an update() from inside the paint).
        QMetaObject::invokeMethod(
            m_canvas, [canvas = QPointer<MapCanvas>(m_canvas)] {
                if (canvas)
                    canvas->update();
            },
            Qt::QueuedConnection);
    }
}

} // namespace platform
