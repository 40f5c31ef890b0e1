#pragma once

#include "platform/map/MapOverlayView.h"

#include <QImage>

#include <memory>

class ChartTileImage;
class ChartTileOverlay;
class kvImageCache;

// Draws an aviation chart's tile overlay on the platform map at the chart's opacity. The map may
// draw a rect once at least one of its tiles is in the tile image cache's memory; every missing
// tile is asked for once (looked up on disk, then downloaded, off the main thread), and when it
// arrives only its own rect is marked for redrawing. Drawing takes images from memory only, so
// it never waits for the disk or the network; a tile that is not there yet is skipped.
//
// Tiles are drawn into their frames in map points (the painter the map hands over is already in
// map-point units, y growing south), stretched when the map is zoomed in past the chart's last
// zoom level, each on whole screen pixels. While the scale holds, the view keeps its tiles
// scaled to their size on the screen (made off the main thread), so a frame while panning only
// copies pixels.
class ChartTileOverlayView : public platform::MapOverlayView
{
public:
    // initWithOverlay: the cache defaults to the shared one.
    explicit ChartTileOverlayView(std::shared_ptr<ChartTileOverlay> overlay, kvImageCache *cache = nullptr);
    ~ChartTileOverlayView() override;

    bool canDrawMapRect(const platform::MapRect &mapRect, double zoomScale) override;
    void drawMapRect(const platform::MapRect &mapRect, double zoomScale, QPainter &painter) override;

    static int zoomLevelForZoomScale(double zoomScale);

    std::shared_ptr<ChartTileOverlay> tileOverlay() const { return m_tiles; }
    // Tiles asked for whose images have not arrived (tests).
    int pendingTileCount() const;

    struct Requests;

private:
    void scaleLater(const ChartTileImage &tile, const QImage &image, int width, int height, qreal ratio);

    std::shared_ptr<ChartTileOverlay> m_tiles;
    kvImageCache *m_cache;
    std::shared_ptr<Requests> m_requests;
};
