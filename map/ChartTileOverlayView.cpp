#include "map/ChartTileOverlayView.h"

#include "core/charts/ChartTileOverlay.h"
#include "core/charts/kvImageCache.h"

#include "platform/foundation/Dispatch.h"
#include "platform/graphics/ImageMemoryCache.h"

#include <QPaintDevice>
#include <QPainter>
#include <QSet>

#include <cmath>
#include <mutex>

namespace {

// Tiles scaled to the screen's pixels, for every chart view (the tiles of two charts over a
// full screen at scale 2 take about 30 MB).
constexpr qint64 kScaledBytes = 48LL * 1024 * 1024;
// Larger scaled copies (tiles stretched far past the chart's last level) are not made: the few
// tiles of such a view are drawn scaled.
constexpr qint64 kLargestScaledTile = 4LL * 1024 * 1024;

QString scaledKey(const QString &path, int width, int height, qreal ratio)
{
    return path + QLatin1Char('@') + QString::number(width) + QLatin1Char('x') + QString::number(height)
           + QLatin1Char('/') + QString::number(ratio);
}

platform::ImageMemoryCache &scaledTiles()
{
    static platform::ImageMemoryCache *cache = new platform::ImageMemoryCache(kScaledBytes);
    return *cache;
}

} // namespace

// What the view has asked the cache for and the tiles it is having scaled, shared with the
// callbacks and the scaling jobs: they may come after the view is gone, and then find no view.
struct ChartTileOverlayView::Requests {
    std::mutex mutex;
    ChartTileOverlayView *view = nullptr;
    QSet<QString> asked;
    quint64 generation = 0;
    QSet<QString> scaling;
    double lastDeviceScale = 0.0;
};

ChartTileOverlayView::ChartTileOverlayView(std::shared_ptr<ChartTileOverlay> overlay, kvImageCache *cache)
    : MapOverlayView(overlay), m_tiles(std::move(overlay)), m_cache(cache ? cache : &kvImageCache::sharedInstance()),
      m_requests(std::make_shared<Requests>())
{
    m_requests->view = this;
    m_requests->generation = m_cache->requestGeneration();
    if (m_tiles)
        setAlpha(m_tiles->defaultAlpha());
}

ChartTileOverlayView::~ChartTileOverlayView()
{
    std::lock_guard lock(m_requests->mutex);
    m_requests->view = nullptr;
}

int ChartTileOverlayView::zoomLevelForZoomScale(double zoomScale)
{
    return ChartTileOverlay::zoomLevelForZoomScale(zoomScale);
}

int ChartTileOverlayView::pendingTileCount() const
{
    std::lock_guard lock(m_requests->mutex);
    return int(m_requests->asked.size());
}

bool ChartTileOverlayView::canDrawMapRect(const platform::MapRect &mapRect, double zoomScale)
{
    if (!m_tiles)
        return false;
    const std::vector<ChartTileImage> tiles = m_tiles->tilesInMapRect(mapRect, zoomScale);
    if (tiles.empty())
        return false;
    bool anyCached = false;
    std::lock_guard lock(m_requests->mutex);
    // Requests the cache dropped since the last look are asked for again.
    if (const quint64 generation = m_cache->requestGeneration(); generation != m_requests->generation) {
        m_requests->generation = generation;
        m_requests->asked.clear();
    }
    for (const ChartTileImage &tile : tiles) {
        if (!m_cache->imageFromCacheWithURL(tile.path()).isNull()) {
            anyCached = true;
            continue;
        }
        if (m_requests->asked.contains(tile.path()))
            continue;
        std::weak_ptr<Requests> weak = m_requests;
        const QImage image = m_cache->imageAtURL(
            tile.path(), std::make_shared<ChartTileImage>(tile),
            [weak, frame = tile.frame(), zoomScale = tile.zoomScale(), path = tile.path()](const QImage &arrived) {
                const auto requests = weak.lock();
                if (!requests)
                    return;
                std::lock_guard lock(requests->mutex);
                requests->asked.remove(path);
                // A request given up (null) is asked for again at the next drawing of its rect.
                if (!arrived.isNull() && requests->view)
                    requests->view->setNeedsDisplayInMapRect(frame, zoomScale);
            });
        if (image.isNull())
            m_requests->asked.insert(tile.path());
        else
            anyCached = true;
    }
    return anyCached;
}

void ChartTileOverlayView::drawMapRect(const platform::MapRect &mapRect, double zoomScale, QPainter &painter)
{
    MapOverlayView::drawMapRect(mapRect, zoomScale, painter);
    if (!m_tiles)
        return;
    const std::vector<ChartTileImage> tiles = m_tiles->tilesInMapRect(mapRect, zoomScale);
    if (tiles.empty())
        return;
    // Each tile is put on whole screen pixels, at the size its frame takes there: from a copy
    // scaled to that size when the view has one (a plain copy of pixels, the cheap way), else
    // scaled while drawing. Copies are made off the main thread once the scale has held for a
    // frame (not for every step of a zoom).
    const QTransform device = painter.deviceTransform();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double deviceScale = device.m11();
    bool steady = false;
    {
        std::lock_guard lock(m_requests->mutex);
        steady = deviceScale == m_requests->lastDeviceScale;
        m_requests->lastDeviceScale = deviceScale;
    }
    painter.save();
    // Neighbouring tiles meet exactly; smoothed edges would show their seams.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QTransform world = painter.worldTransform();
    for (const ChartTileImage &tile : tiles) {
        const QImage image = m_cache->imageFromCacheWithURL(tile.path());
        if (image.isNull())
            continue;
        const QRectF target = rectForMapRect(tile.frame());
        const QRectF onDevice = device.mapRect(target);
        const int x0 = int(std::lround(onDevice.left())), y0 = int(std::lround(onDevice.top()));
        const int w = int(std::lround(onDevice.right())) - x0, h = int(std::lround(onDevice.bottom())) - y0;
        if (w <= 0 || h <= 0)
            continue;
        QImage pixels;
        if (w == image.width() && h == image.height() && ratio == image.devicePixelRatio())
            pixels = image;
        else
            pixels = scaledTiles().object(scaledKey(tile.path(), w, h, ratio));
        if (pixels.isNull()) {
            painter.setWorldTransform(world);
            painter.drawImage(target, image);
            if (steady && qint64(w) * h * 4 <= kLargestScaledTile)
                scaleLater(tile, image, w, h, ratio);
            continue;
        }
        // The copy carries the screen's ratio: drawn at a point, its pixels land one to one.
        painter.resetTransform();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QPointF(x0 / ratio, y0 / ratio), pixels);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    }
    painter.restore();
}

void ChartTileOverlayView::scaleLater(const ChartTileImage &tile, const QImage &image, int width, int height,
                                      qreal ratio)
{
    const QString key = scaledKey(tile.path(), width, height, ratio);
    {
        std::lock_guard lock(m_requests->mutex);
        if (m_requests->scaling.contains(key))
            return;
        m_requests->scaling.insert(key);
    }
    std::weak_ptr<Requests> weak = m_requests;
    platform::DispatchQueue::global()->async([weak, key, image, width, height, ratio, frame = tile.frame(),
                                              zoomScale = tile.zoomScale()] {
        QImage scaled = width == image.width() && height == image.height()
                            ? image.copy()
                            : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        const auto requests = weak.lock();
        if (!requests)
            return;
        scaledTiles().insert(key, scaled);
        std::lock_guard lock(requests->mutex);
        requests->scaling.remove(key);
        if (requests->view)
            requests->view->setNeedsDisplayInMapRect(frame, zoomScale);
    });
}
