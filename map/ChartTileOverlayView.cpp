#include "map/ChartTileOverlayView.h"

#include "core/charts/ChartTileOverlay.h"
#include "core/charts/kvImageCache.h"

#include <QPainter>
#include <QSet>

#include <mutex>

// What the view has asked the cache for, shared with the cache's callbacks: they may come
// after the view is gone, and then find no view.
struct ChartTileOverlayView::Requests {
    std::mutex mutex;
    ChartTileOverlayView *view = nullptr;
    QSet<QString> asked;
    quint64 generation = 0;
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
    painter.save();
    // Neighbouring tiles meet exactly; smoothed edges would show their seams.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const ChartTileImage &tile : tiles) {
        const QImage image = m_cache->imageFromCacheWithURL(tile.path());
        if (!image.isNull())
            painter.drawImage(rectForMapRect(tile.frame()), image);
    }
    painter.restore();
}
