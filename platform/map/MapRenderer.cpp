/*
 * Renders the base map for a viewport in layers. A water fill comes first, then land, coastlines
 * and borders for each east-west copy of the world the view reaches. Next come a graticule at low
 * zoom, raster tiles when a usable template is set, and place names in the styles that show them.
 * Vector data comes from BaseMapData at a detail chosen by zoom, stored in unit-world coordinates
 * that are scaled by the viewport's world size in points. Each render resets m_stats and refills
 * it with counts and cumulative timings. The painter's state is saved at the start and restored at
 * the end.
 */
#include "platform/map/MapRenderer.h"

#include "platform/map/MapTileCache.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace platform {

namespace {

// Closed-edge overlap test: a line run along a meridian has a bounding box of zero width and
// still counts.
bool overlaps(const QRectF &a, double x0, double y0, double x1, double y1)
{
    // a is an item's bounds and the other four values are the view's edges, both in unit-world
    // coordinates.
    return a.left() <= x1 && a.right() >= x0 && a.top() <= y1 && a.bottom() >= y0;
}

// Points closer than this (in view points) to the last kept point are dropped while drawing.
constexpr double kMinStep2 = 0.6 * 0.6;

} // namespace

// Starts in the Standard palette, matching m_style's default.
MapRenderer::MapRenderer() : m_palette(MapPalette::forStyle(BaseMapStyle::Standard)) {}

void MapRenderer::fillBackground(QPainter &p, const QRectF &rect)
{
    // A plain fill of the whole device in device pixels is a memory fill; a fill through the
    // device pixel ratio's scaling is far slower.
    if (auto *image = dynamic_cast<QImage *>(p.device());
        image && image->isDetached() && rect.topLeft() == QPointF(0, 0) && p.worldTransform().isIdentity()
        && qFuzzyCompare(rect.width() * image->devicePixelRatio(), double(image->width()))) {
        // Taken only when the rect starts at the origin, has no transform and spans the image's
        // full width in device pixels, so filling the image equals filling the rect.
        image->fill(m_palette.water);
        return;
    }
    p.fillRect(rect, m_palette.water);
}

bool MapRenderer::drawsLabels() const
{
    // A style that names no places draws none, with or without tiles.
    if (!m_palette.drawLabels)
        return false;
    const bool tiles = MapTileCache::isUsableTemplate(m_tileTemplate);
    // Example: Standard with a usable template draws no names, Hybrid with the same template does,
    // and any labelled style without a usable template does.
    return !tiles || m_style == BaseMapStyle::Hybrid;
}

void MapRenderer::render(QPainter &p, const MapViewport &vp, bool live)
{
    // Stats describe one render only, so the previous frame's counts are cleared.
    m_stats = Stats();
    QElapsedTimer clock;
    clock.start();
    const double w = vp.size.width(), h = vp.size.height();
    p.save();
    fillBackground(p, QRectF(0, 0, w, h));

    m_stats.detail = detailForZoom(vp.zoom);
    const auto data = BaseMapData::shared(m_stats.detail);

    // The world repeats east-west; draw every copy that reaches into the view.
    const MapRect visible = vp.visibleMapRectUnwrapped();
    // Example: a view spanning map x from -0.2 to 1.1 world sizes gives copies -1 through 1, three
    // in all.
    const int firstCopy = int(std::floor(visible.minX() / kMapWorldSize));
    const int lastCopy = int(std::floor(visible.maxX() / kMapWorldSize));
    if (data->isValid()) {
        p.setRenderHint(QPainter::Antialiasing, true);
        // All copies' land is drawn before any lines, so one copy's land never covers a
        // neighbour's coastline.
        for (int k = firstCopy; k <= lastCopy; ++k) {
            ++m_stats.worldCopies;
            drawLand(p, *data, vp, k * kMapWorldSize);
        }
        // The clock is never restarted: land is timed from the start, and lines as the difference.
        m_stats.landMicros = clock.nsecsElapsed() / 1000.0;
        for (int k = firstCopy; k <= lastCopy; ++k) {
            drawLines(p, *data, BaseMapData::Layer::Coastline, vp, k * kMapWorldSize);
            if (m_palette.drawBorders)
                drawLines(p, *data, BaseMapData::Layer::Border, vp, k * kMapWorldSize);
        }
        m_stats.linesMicros = clock.nsecsElapsed() / 1000.0 - m_stats.landMicros;
    }
    // The overlay time covers graticule, tiles and labels together.
    const double beforeOverlay = clock.nsecsElapsed() / 1000.0;
    if (drawsGraticule(vp.zoom))
        drawGraticule(p, vp);
    if (!m_tileTemplate.isEmpty())
        drawTiles(p, vp);
    if (drawsLabels()) {
        m_labels.draw(p, vp, m_palette, live);
        m_stats.labels = int(m_labels.lastDrawn().size());
        m_stats.labelsPending = m_labels.isPending();
        m_stats.labelsDeferred = m_labels.isDeferred();
    }
    p.restore();
    m_stats.overlayMicros = clock.nsecsElapsed() / 1000.0 - beforeOverlay;
    m_stats.totalMicros = clock.nsecsElapsed() / 1000.0;
}

void MapRenderer::drawLand(QPainter &p, const BaseMapData &data, const MapViewport &vp, double offsetX)
{
    const double W = vp.worldPoints();
    const double s = vp.zoomScale();
    // ox and oy place this copy's unit-world origin in view points: the copy's left edge minus the
    // centre, scaled, plus half the view.
    const double ox = (offsetX - vp.center.x) * s + vp.size.width() / 2.0;
    const double oy = -vp.center.y * s + vp.size.height() / 2.0;
    // The view in unit-world coordinates of this copy.
    const double ux0 = -ox / W, uy0 = -oy / W;
    const double ux1 = (vp.size.width() - ox) / W, uy1 = (vp.size.height() - oy) / W;

    QPainterPath path;
    // Under odd-even filling, an inner ring cuts a hole in the land that surrounds it.
    path.setFillRule(Qt::OddEvenFill);
    path.reserve(4096);
    const auto &rings = data.rings();
    const float *pts = data.points().data();
    // All overlapping land of the copy goes into one path, filled by a single drawPath.
    for (const auto &item : data.items(BaseMapData::Layer::Land)) {
        if (!overlaps(item.bounds, ux0, uy0, ux1, uy1))
            continue;
        ++m_stats.landItems;
        // Points on the cell's sides are always kept: the parts of neighbouring cells meet
        // there exactly, and dropping one would leave a sliver.
        const float left = float(item.bounds.left()), right = float(item.bounds.right());
        const float top = float(item.bounds.top()), bottom = float(item.bounds.bottom());
        for (uint32_t r = 0; r < item.ringCount; ++r) {
            const auto &ring = rings[item.firstRing + r];
            const float *q = pts + 2 * std::size_t(ring.firstPoint);
            double lx = q[0] * W + ox, ly = q[1] * W + oy;
            path.moveTo(lx, ly);
            for (uint32_t i = 1; i < ring.pointCount; ++i) {
                const float fx = q[2 * i], fy = q[2 * i + 1];
                const double x = fx * W + ox, y = fy * W + oy;
                const double dx = x - lx, dy = y - ly;
                // A point is dropped only if it is within 0.6 view points of the last kept point,
                // is not the ring's last point, and lies on none of the cell's four sides.
                if (dx * dx + dy * dy < kMinStep2 && i + 1 < ring.pointCount && fx != left && fx != right
                    && fy != top && fy != bottom)
                    continue;
                path.lineTo(x, y);
                lx = x;
                ly = y;
            }
            path.closeSubpath();
        }
    }
    if (!path.isEmpty()) {
        // Filled without antialiasing: the coastline drawn over it smooths the edge, and the
        // cells' shared sides leave no hairline seams.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(m_palette.land);
        p.drawPath(path);
        // Turned back on for the lines and overlays drawn after the land.
        p.setRenderHint(QPainter::Antialiasing, true);
    }
}

void MapRenderer::drawLines(QPainter &p, const BaseMapData &data, BaseMapData::Layer layer,
                            const MapViewport &vp, double offsetX)
{
    const double W = vp.worldPoints();
    const double s = vp.zoomScale();
    const double ox = (offsetX - vp.center.x) * s + vp.size.width() / 2.0;
    const double oy = -vp.center.y * s + vp.size.height() / 2.0;
    const double ux0 = -ox / W, uy0 = -oy / W;
    const double ux1 = (vp.size.width() - ox) / W, uy1 = (vp.size.height() - oy) / W;

    const bool border = layer == BaseMapData::Layer::Border;
    QPen pen(border ? m_palette.border : m_palette.coastline);
    // A cosmetic pen stays one device pixel wide whatever the painter's transform.
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    const auto &rings = data.rings();
    const float *pts = data.points().data();
    for (const auto &item : data.items(layer)) {
        if (!overlaps(item.bounds, ux0, uy0, ux1, uy1))
            continue;
        ++m_stats.lineItems;
        for (uint32_t r = 0; r < item.ringCount; ++r) {
            const auto &ring = rings[item.firstRing + r];
            const float *q = pts + 2 * std::size_t(ring.firstPoint);
            // The scratch buffer is reused across rings to keep its capacity, so it is cleared for
            // each ring.
            m_scratch.clear();
            QPointF last(q[0] * W + ox, q[1] * W + oy);
            m_scratch.push_back(last);
            for (uint32_t i = 1; i < ring.pointCount; ++i) {
                const QPointF pt(q[2 * i] * W + ox, q[2 * i + 1] * W + oy);
                const double dx = pt.x() - last.x(), dy = pt.y() - last.y();
                // This is the same 0.6-point thinning as for land, without the cell-side rule; the
                // last point is always kept so the line reaches its end.
                if (dx * dx + dy * dy < kMinStep2 && i + 1 < ring.pointCount)
                    continue;
                m_scratch.push_back(pt);
                last = pt;
            }
            // Since the last point is always kept, only single-point rings are skipped here.
            if (m_scratch.size() >= 2)
                p.drawPolyline(m_scratch.data(), int(m_scratch.size()));
        }
    }
}

void MapRenderer::drawGraticule(QPainter &p, const MapViewport &vp)
{
    // The spacing is 30 degrees below zoom 3 and 10 degrees from 3 until the graticule stops at 5.
    const double step = vp.zoom < 3.0 ? 30.0 : 10.0;
    QPen pen(m_palette.graticule);
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    p.setPen(pen);
    p.setRenderHint(QPainter::Antialiasing, false);
    const double w = vp.size.width(), h = vp.size.height();
    const MapRect visible = vp.visibleMapRectUnwrapped();
    // Meridians, over every world copy in view.
    const double lonStart = std::floor((visible.minX() / kMapWorldSize * 360.0 - 180.0) / step) * step;
    const double lonEnd = visible.maxX() / kMapWorldSize * 360.0 - 180.0;
    // Meridians run from the world's top edge to its bottom edge, clipped to the view.
    const double top = std::max(0.0, vp.pointForMapPoint({0.0, 0.0}).y());
    const double bottom = std::min(h, vp.pointForMapPoint({0.0, kMapWorldSize}).y());
    for (double lon = lonStart; lon <= lonEnd; lon += step) {
        // A longitude beyond ±180 maps outside 0 to kMapWorldSize, so it lands on the matching
        // world copy.
        const double x = vp.pointForMapPoint({(lon + 180.0) / 360.0 * kMapWorldSize, 0.0}).x();
        p.drawLine(QPointF(x, top), QPointF(x, bottom));
        ++m_stats.graticuleLines;
    }
    // Parallels are drawn only up to ±80 degrees, and those off screen are skipped.
    for (double lat = -80.0; lat <= 80.0; lat += step) {
        const double y = vp.pointForMapPoint(mapPointForCoordinate({lat, 0.0})).y();
        if (y < 0.0 || y > h)
            continue;
        p.drawLine(QPointF(0.0, y), QPointF(w, y));
        ++m_stats.graticuleLines;
    }
    p.setRenderHint(QPainter::Antialiasing, true);
}

void MapRenderer::drawTiles(QPainter &p, const MapViewport &vp)
{
    MapTileCache &cache = m_tileCache ? *m_tileCache : MapTileCache::sharedInstance();
    if (!MapTileCache::isUsableTemplate(m_tileTemplate))
        return;
    // The tile level is the viewport zoom, rounded and clamped to 0 through 19; there are n tiles
    // per side at that level.
    const int z = std::clamp(int(std::lround(vp.zoom)), 0, 19);
    const int n = 1 << z;
    const double tileMap = kMapWorldSize / n;
    const MapRect visible = vp.visibleMapRectUnwrapped();
    // Columns may be negative or at least n across world copies; rows are clamped, since the world
    // does not repeat north-south.
    const int tx0 = int(std::floor(visible.minX() / tileMap));
    const int tx1 = int(std::floor(visible.maxX() / tileMap));
    const int ty0 = std::max(0, int(std::floor(visible.minY() / tileMap)));
    const int ty1 = std::min(n - 1, int(std::floor(visible.maxY() / tileMap)));
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            // Wraps the column into 0 to n-1 for the address: with n of 4, column -1 fetches 3 and
            // column 5 fetches 1.
            const int wx = ((tx % n) + n) % n;
            // The target uses the unwrapped column, so the tile lands in its own world copy.
            const QRectF target = vp.rectForMapRect({{tx * tileMap, ty * tileMap}, {tileMap, tileMap}});
            // This lookup may queue a download; the ancestor lookups below pass false and only
            // read memory.
            QImage img = cache.image(MapTileCache::urlForTile(m_tileTemplate, z, wx, ty));
            if (!img.isNull()) {
                p.drawImage(target, img);
                ++m_stats.tilesDrawn;
                continue;
            }
            ++m_stats.tilesMissing;
            // Until the tile arrives, stretch the nearest cached ancestor over its place.
            for (int up = 1; up <= 4 && z - up >= 0; ++up) {
                const int pz = z - up;
                const int px = wx >> up, py = ty >> up;
                const QImage parent = cache.image(MapTileCache::urlForTile(m_tileTemplate, pz, px, py), false);
                if (parent.isNull())
                    continue;
                const int sub = 1 << up;
                const double sw = double(parent.width()) / sub, sh = double(parent.height()) / sub;
                // Picks the child's part of the parent: for one level up, tile (5, 2) has parent
                // (2, 1) and takes the cell at column 1, row 0 of a 2 by 2 grid.
                const QRectF source((wx - (px << up)) * sw, (ty - (py << up)) * sh, sw, sh);
                p.drawImage(target, parent, source);
                // The nearest cached ancestor is used, and farther ones are not tried.
                break;
            }
        }
    }
}

} // namespace platform
