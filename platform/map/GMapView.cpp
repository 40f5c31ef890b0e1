/*
 * Implements the map widget on top of a MapCanvas child that always covers its whole rect. The
 * view is the canvas's content: the canvas calls paintMapContent to draw lines, the location dot,
 * markers and the info window over the base map, and it reports taps and viewport changes back.
 * The camera methods convert between coordinates and map points and pass through the canvas, and
 * each first calls syncGeometry so that a size set while the view is hidden is honoured. Adding a
 * marker or line installs a change callback that repaints; for a line the callback also drops its
 * cached points. Removal, clear and destruction undo both.
 */
#include "platform/map/GMapView.h"

#include "platform/geo/GMarker.h"
#include "platform/map/GMapViewDelegate.h"
#include "platform/map/GPolyline.h"
#include "platform/map/MapCanvas.h"
#include "platform/services/LocationManager.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>

namespace platform {

namespace {

// Built once on first use: 44×72 pixels at device pixel ratio 2, so 22×36 points, with the pin
// drawn in point units and its tip at (11, 35).
QImage defaultMarkerIcon()
{
    static const QImage image = [] {
        QImage img(QSize(44, 72), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(2.0);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath pin;
        pin.moveTo(11, 35);
        pin.cubicTo(11, 26, 1, 20, 1, 11);
        pin.arcTo(QRectF(1, 1, 20, 20), 180, -180);
        pin.cubicTo(21, 20, 11, 26, 11, 35);
        p.setPen(QPen(QColor(150, 20, 20), 1.0));
        p.setBrush(QColor(234, 67, 53));
        p.drawPath(pin);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 10, 10));
        p.drawEllipse(QRectF(7.5, 7.5, 7, 7));
        return img;
    }();
    return image;
}

// Used both to measure the bubble in layoutInfoWindow and to draw its text, so the size and the
// text agree.
QFont infoTitleFont()
{
    QFont f;
    f.setPointSizeF(13.0);
    f.setBold(true);
    return f;
}

QFont infoSnippetFont()
{
    QFont f;
    f.setPointSizeF(11.0);
    return f;
}

// Normal, and any value outside the enum, falls through to the standard style.
BaseMapStyle styleFor(GMapType type)
{
    switch (type) {
    case GMapType::Satellite: return BaseMapStyle::Satellite;
    case GMapType::Hybrid: return BaseMapStyle::Hybrid;
    case GMapType::Terrain: return BaseMapStyle::Terrain;
    case GMapType::Normal: break;
    }
    return BaseMapStyle::Standard;
}

} // namespace

GMapView::GMapView(QWidget *parent, const GCameraPosition &camera) : QWidget(parent)
{
    m_canvas = new MapCanvas(this);
    m_canvas->setContent(this);
    m_canvas->setZoomRange(kMinZoom, kMaxZoom);
    m_canvas->setGeometry(rect());
    // The delegate is read when the signal fires, so a delegate set after construction still
    // receives camera changes.
    connect(m_canvas, &MapCanvas::viewportChanged, this, [this] {
        if (m_delegate)
            m_delegate->didChangeCameraPosition(*this, this->camera());
    });
    connect(m_canvas, &MapCanvas::tapped, this, &GMapView::tapAt);
    // Applied last, once the canvas has its size and zoom range; no delegate can be set yet, so
    // nothing is reported to one.
    setCamera(camera);
}

GMapView::~GMapView()
{
    // The canvas is a child and is deleted only after this body runs, so it is unhooked first to
    // keep it from calling back into a half-destroyed view. Markers and lines are unhooked so that
    // their callbacks and map links no longer refer to this view.
    m_canvas->setContent(nullptr);
    m_delegate = nullptr;
    for (auto &m : m_markers)
        detach(*m);
    for (auto &l : m_polylines) {
        l->setChangeCallback(nullptr);
        l->setMapInternal(nullptr);
    }
}

void GMapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the canvas the same size as the view.
    m_canvas->setGeometry(rect());
}

void GMapView::syncGeometry() const
{
    // A hidden widget gets its resize event only when shown; follow a size set before that.
    if (m_canvas->geometry() == rect())
        return;
    // const only in form; the canvas is reached through a pointer. syncSize follows the new
    // geometry without waiting for a resize event.
    m_canvas->setGeometry(rect());
    m_canvas->syncSize();
}

// ---- camera --------------------------------------------------------------------------------

GCameraPosition GMapView::camera() const
{
    syncGeometry();
    const MapViewport vp = m_canvas->viewport();
    const Coordinate c = coordinateForMapPoint(vp.center);
    // The latitude is returned unchanged; the longitude goes through wrapLongitude.
    return {{c.latitude, wrapLongitude(c.longitude)}, float(vp.zoom)};
}

void GMapView::setCamera(const GCameraPosition &camera)
{
    syncGeometry();
    // false means the camera jumps without animating.
    m_canvas->setCenterAndZoom(mapPointForCoordinate(camera.target), camera.zoom, false);
}

void GMapView::animateToCameraPosition(const GCameraPosition &camera)
{
    syncGeometry();
    m_canvas->setCenterAndZoom(mapPointForCoordinate(camera.target), camera.zoom, true, 0.4);
}

void GMapView::animateToLocation(Coordinate location)
{
    syncGeometry();
    // Takes the zoom from the target viewport rather than the current step, so a move started
    // during a zoom animation still ends at that zoom.
    m_canvas->setCenterAndZoom(mapPointForCoordinate(location), m_canvas->targetViewport().zoom, true, 0.4);
}

void GMapView::animateToZoom(float zoom)
{
    syncGeometry();
    const MapViewport target = m_canvas->targetViewport();
    // Likewise keeps the centre the camera is heading to.
    m_canvas->setCenterAndZoom(target.center, zoom, true, 0.4);
}

bool GMapView::isCameraAnimating() const
{
    return m_canvas->isAnimating();
}

GProjection GMapView::projection() const
{
    syncGeometry();
    MapViewport vp = m_canvas->viewport();
    // The projection uses the widget's own size in place of the viewport's.
    vp.size = QSizeF(width(), height());
    return GProjection(vp);
}

// ---- markers -------------------------------------------------------------------------------

void GMapView::detach(GMarker &marker)
{
    // Clears both links, so the marker no longer repaints this canvas and no longer names this
    // view as its map.
    marker.setChangeCallback(nullptr);
    marker.setMapInternal(nullptr);
}

std::shared_ptr<GMarker> GMapView::addMarker(const std::shared_ptr<GMarker> &marker)
{
    if (!marker)
        return nullptr;
    // A marker that is already here is not added twice; one on another map is first removed there,
    // which clears that map's selection of it.
    if (marker->map() == this)
        return marker;
    if (marker->map())
        marker->map()->removeMarker(marker.get());
    marker->setMapInternal(this);
    // The callback holds a guarded pointer to the canvas rather than to this view, so a marker
    // that outlives the view repaints nothing.
    QPointer<MapCanvas> canvas = m_canvas;
    marker->setChangeCallback([canvas] {
        if (canvas)
            canvas->update();
    });
    m_markers.push_back(marker);
    m_canvas->update();
    return marker;
}

void GMapView::removeMarker(const GMarker *marker)
{
    auto it = std::find_if(m_markers.begin(), m_markers.end(), [&](const auto &m) { return m.get() == marker; });
    // A marker that is not on this map is ignored.
    if (it == m_markers.end())
        return;
    const std::shared_ptr<GMarker> keep = *it; // alive until the bookkeeping is done
    // The selection is cleared before the erase, so a removed marker never keeps its info window
    // open.
    if (m_selected == keep)
        m_selected.reset();
    m_markers.erase(it);
    detach(*keep);
    m_canvas->update();
}

void GMapView::setSelectedMarker(const std::shared_ptr<GMarker> &marker)
{
    // A marker from another map is ignored and the current selection stays.
    if (marker && marker->map() != this)
        return;
    m_selected = marker;
    m_canvas->update();
}

QRectF GMapView::frameFor(const GMarker &marker, const MapViewport &vp) const
{
    // Example: the default icon is 22×36 points; with a ground anchor of (0.5, 1) at view point
    // (100, 200), the frame is (89, 164, 22, 36).
    const QImage icon = marker.icon().isNull() ? defaultMarkerIcon() : marker.icon();
    const QSizeF s = icon.deviceIndependentSize();
    const QPointF at = vp.pointForCoordinate(marker.position());
    const QPointF anchor = marker.groundAnchor();
    return {at - QPointF(anchor.x() * s.width(), anchor.y() * s.height()), s};
}

QRectF GMapView::markerFrame(const GMarker &marker) const
{
    syncGeometry();
    return frameFor(marker, m_canvas->viewport());
}

std::shared_ptr<GMarker> GMapView::markerAt(QPointF point) const
{
    syncGeometry();
    const MapViewport vp = m_canvas->viewport();
    auto hit = [&](const GMarker &m) {
        const QRectF f = frameFor(m, vp);
        // Small icons get a finger-sized target.
        const double grow = std::max(0.0, (24.0 - std::min(f.width(), f.height())) / 2.0);
        return f.adjusted(-grow, -grow, grow, grow).contains(point);
    };
    // Tested in the reverse of drawing order: the selected marker first, since it is drawn on top,
    // then the markers from the last added backwards.
    if (m_selected && hit(*m_selected))
        return m_selected;
    for (auto it = m_markers.rbegin(); it != m_markers.rend(); ++it)
        if (hit(**it))
            return *it;
    return nullptr;
}

bool GMapView::isInfoWindowShown() const
{
    return m_selected && (!m_selected->title().isEmpty() || !m_selected->snippet().isEmpty());
}

QRectF GMapView::layoutInfoWindow(const MapViewport &vp) const
{
    // Returns a null rect when no marker is selected or the selected one has neither a title nor a
    // snippet, and paintMapContent uses that to skip the bubble.
    if (!isInfoWindowShown())
        return {};
    const QRectF frame = frameFor(*m_selected, vp);
    const QPointF ia = m_selected->infoWindowAnchor();
    const QPointF anchor(frame.left() + ia.x() * frame.width(), frame.top() + ia.y() * frame.height());
    const QFontMetricsF tf(infoTitleFont()), sf(infoSnippetFont());
    const QString title = m_selected->title(), snippet = m_selected->snippet();
    double w = std::max(title.isEmpty() ? 0.0 : tf.horizontalAdvance(title),
                        snippet.isEmpty() ? 0.0 : sf.horizontalAdvance(snippet)) + 20.0;
    // The width is the widest text plus 10 of padding on each side, at least 80 and at most the
    // view width minus 16, but never below 80.
    w = std::clamp(w, 80.0, std::max(80.0, vp.size.width() - 16.0));
    const double h = 12.0 + (title.isEmpty() ? 0.0 : tf.height()) + (snippet.isEmpty() ? 0.0 : sf.height())
        + (title.isEmpty() || snippet.isEmpty() ? 0.0 : 2.0);
    // The bubble is centred over the anchor and ends 8 above it, leaving room for the arrow.
    // Example: a title 150 wide and 16 high with a snippet 14 high in a 400-wide view gives w 170
    // and h 12+16+14+2 = 44; at anchor (200, 164) the rect is (115, 112, 170, 44).
    return {anchor.x() - w / 2.0, anchor.y() - 8.0 - h, w, h};
}

QRectF GMapView::infoWindowRect() const
{
    syncGeometry();
    return layoutInfoWindow(m_canvas->viewport());
}

// ---- lines ---------------------------------------------------------------------------------

std::shared_ptr<GPolyline> GMapView::addPolyline(const std::shared_ptr<GPolyline> &polyline)
{
    if (!polyline)
        return nullptr;
    if (polyline->map() == this)
        return polyline;
    if (polyline->map())
        polyline->map()->removePolyline(polyline.get());
    polyline->setMapInternal(this);
    QPointer<GMapView> self = this;
    const GPolyline *key = polyline.get();
    polyline->setChangeCallback([self, key] {
        if (!self)
            return;
        // The key is used only to erase the entry and is never dereferenced, so the next paint
        // rebuilds the points from the changed line.
        self->m_lineCache.erase(key);
        self->m_canvas->update();
    });
    m_polylines.push_back(polyline);
    m_canvas->update();
    return polyline;
}

void GMapView::removePolyline(const GPolyline *polyline)
{
    auto it = std::find_if(m_polylines.begin(), m_polylines.end(), [&](const auto &l) { return l.get() == polyline; });
    if (it == m_polylines.end())
        return;
    (*it)->setChangeCallback(nullptr);
    (*it)->setMapInternal(nullptr);
    // The cache entry is dropped under the same pointer that the callback used as its key.
    m_lineCache.erase(polyline);
    m_polylines.erase(it);
    m_canvas->update();
}

const std::vector<MapPoint> &GMapView::polylinePoints(const GPolyline &polyline)
{
    auto it = m_lineCache.find(&polyline);
    // Points are computed once after each add or change and then reused on every paint.
    if (it == m_lineCache.end())
        it = m_lineCache.emplace(&polyline, polyline.drawnMapPoints()).first;
    return it->second;
}

void GMapView::clear()
{
    // Unhooks each marker and line as the destructor does, and also drops the selection and the
    // cached points.
    m_selected.reset();
    for (auto &m : m_markers)
        detach(*m);
    m_markers.clear();
    for (auto &l : m_polylines) {
        l->setChangeCallback(nullptr);
        l->setMapInternal(nullptr);
    }
    m_polylines.clear();
    m_lineCache.clear();
    m_canvas->update();
}

// ---- settings ------------------------------------------------------------------------------

void GMapView::setMapType(GMapType type)
{
    m_mapType = type;
    m_canvas->renderer().setStyle(styleFor(type));
    m_canvas->update();
}

void GMapView::setMyLocationEnabled(bool enabled)
{
    m_myLocationEnabled = enabled;
    if (enabled) {
        if (!m_locationManager) {
            // Made once as a child of the view and connected only then, so switching the display
            // on again adds no second connection.
            m_locationManager = new LocationManager(this);
            connect(m_locationManager, &LocationManager::locationUpdated, this,
                    [this](const Location &fix, const Location &) { updateMyLocation(fix.coordinate); });
        }
        m_locationManager->startUpdatingLocation();
    } else if (m_locationManager) {
        // Switching off only stops updates; the last fix is kept, and the dot is hidden because
        // painting checks the flag.
        m_locationManager->stopUpdatingLocation();
    }
    m_canvas->update();
}

void GMapView::updateMyLocation(Coordinate coordinate)
{
    // The fix is stored even while the display is off, but the view repaints only while it is on.
    m_myLocation = coordinate;
    if (m_myLocationEnabled)
        m_canvas->update();
}

bool GMapView::scrollGestures() const { return m_canvas->isScrollEnabled(); }
// The gesture switches live on the canvas, which handles the input.
void GMapView::setScrollGestures(bool enabled) { m_canvas->setScrollEnabled(enabled); }
bool GMapView::zoomGestures() const { return m_canvas->isZoomEnabled(); }
void GMapView::setZoomGestures(bool enabled) { m_canvas->setZoomEnabled(enabled); }

QString GMapView::productName()
{
    return QStringLiteral("Korvane Map");
}

QString GMapView::openSourceLicenseInfo()
{
    return QStringLiteral(
        "Base map data: Natural Earth (naturalearthdata.com), 1:110m and 1:50m land, coastline and "
        "country boundary data. Natural Earth is in the public domain.\n"
        "Converted to TopoJSON by the world-atlas package (ISC licence).\n"
        "Raster map tiles, when configured, come from the tile service named in the settings and are "
        "subject to that service's terms.");
}

// ---- input and drawing -----------------------------------------------------------------------

void GMapView::tapAt(QPointF point)
{
    syncGeometry();
    // Checked in order: the info window, then the markers, then the bare map.
    if (isInfoWindowShown() && infoWindowRect().contains(point)) {
        // A copy keeps the marker alive even if the delegate changes the selection or removes the
        // marker.
        const auto marker = m_selected;
        if (m_delegate)
            m_delegate->didTapInfoWindowOfMarker(*this, marker);
        return;
    }
    if (auto marker = markerAt(point)) {
        const bool handled = m_delegate && m_delegate->didTapMarker(*this, marker);
        // A delegate that returns true takes over the tap. Otherwise the marker is selected and
        // centred, but only if it is still on this map, since the delegate may have removed it.
        if (!handled && marker->map() == this) {
            setSelectedMarker(marker);
            animateToLocation(marker->position());
        }
        return;
    }
    // A tap on the bare map closes any info window before the coordinate is reported.
    if (m_selected) {
        m_selected.reset();
        m_canvas->update();
    }
    const Coordinate c = projection().coordinateForPoint(point);
    if (m_delegate)
        m_delegate->didTapAtCoordinate(*this, c);
}

QImage GMapView::renderImage(qreal devicePixelRatio)
{
    // Syncing first lets a view that was never shown render at the size set on it.
    syncGeometry();
    return m_canvas->renderImage(devicePixelRatio);
}

void GMapView::paintMapContent(QPainter &p, const MapViewport &vp, Frame)
{
    // The painter's state is saved and restored so the canvas gets it back as it was.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Lines.
    for (const auto &line : m_polylines) {
        const auto &pts = polylinePoints(*line);
        // A line needs at least two points to be drawn.
        if (pts.size() < 2)
            continue;
        // Shift the whole line by whole worlds so its first point is the copy nearest the centre.
        const QPointF first = vp.pointForMapPointNearest(pts.front());
        const QPointF firstRaw = vp.pointForMapPoint(pts.front());
        // The shift is a whole-world offset that applies to every point alike, so the line stays
        // in one piece instead of each point picking its own world copy.
        const QPointF shift = first - firstRaw;
        QPolygonF poly;
        poly.reserve(qsizetype(pts.size()));
        for (const MapPoint &m : pts)
            poly << vp.pointForMapPoint(m) + shift;
        p.setPen(QPen(line->strokeColor(), line->strokeWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(poly);
    }
    // My location.
    if (m_myLocationEnabled && m_myLocation) {
        const QPointF at = vp.pointForCoordinate(*m_myLocation);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(66, 133, 244, 50));
        p.drawEllipse(at, 14.0, 14.0);
        p.setBrush(Qt::white);
        p.drawEllipse(at, 7.0, 7.0);
        p.setBrush(QColor(66, 133, 244));
        p.drawEllipse(at, 5.0, 5.0);
    }
    // Markers, the selected one last.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Icons whose frame lies wholly outside the view, with a margin of 8, are not drawn.
    const QRectF bounds = QRectF(QPointF(0, 0), vp.size).adjusted(-8, -8, 8, 8);
    auto drawMarker = [&](const GMarker &m) {
        const QRectF f = frameFor(m, vp);
        if (!f.intersects(bounds))
            return;
        const QImage icon = m.icon().isNull() ? defaultMarkerIcon() : m.icon();
        p.drawImage(QPointF(std::round(f.left() * dpr) / dpr, std::round(f.top() * dpr) / dpr), icon);
    };
    for (const auto &m : m_markers)
        if (m != m_selected)
            drawMarker(*m);
    if (m_selected)
        drawMarker(*m_selected);
    // Info window.
    const QRectF bubble = layoutInfoWindow(vp);
    if (!bubble.isNull()) {
        // The tip lands on the anchor, 8 below the bubble.
        const QPointF tip(bubble.center().x(), bubble.bottom() + 8.0);
        QPainterPath path;
        path.addRoundedRect(bubble, 4.0, 4.0);
        QPainterPath arrow;
        // The arrow's base starts 1 inside the bubble, so the united outline has no seam.
        arrow.moveTo(tip.x() - 8.0, bubble.bottom() - 1.0);
        arrow.lineTo(tip);
        arrow.lineTo(tip.x() + 8.0, bubble.bottom() - 1.0);
        arrow.closeSubpath();
        path = path.united(arrow);
        p.setPen(QPen(QColor(0, 0, 0, 50), 0.5));
        p.setBrush(Qt::white);
        p.drawPath(path);
        const QFont tfont = infoTitleFont(), sfont = infoSnippetFont();
        const QFontMetricsF tf(tfont), sf(sfont);
        double y = bubble.top() + 6.0;
        // Insets of 10 on each side match the 20 added in layoutInfoWindow, and text wider than a
        // clamped bubble is elided.
        const double w = bubble.width() - 20.0;
        if (!m_selected->title().isEmpty()) {
            p.setFont(tfont);
            p.setPen(QColor(20, 20, 20));
            p.drawText(QRectF(bubble.left() + 10.0, y, w, tf.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                       tf.elidedText(m_selected->title(), Qt::ElideRight, w));
            y += tf.height() + 2.0;
        }
        if (!m_selected->snippet().isEmpty()) {
            p.setFont(sfont);
            p.setPen(QColor(90, 90, 90));
            p.drawText(QRectF(bubble.left() + 10.0, y, w, sf.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                       sf.elidedText(m_selected->snippet(), Qt::ElideRight, w));
        }
    }
    p.restore();
}

} // namespace platform
