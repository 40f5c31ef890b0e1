/*
 * Works out which web-map tiles of one chart cover a map area at a given display scale, and builds
 * each tile's URL. First the scale is turned into a zoom level. That level is capped at the
 * chart's maximum, and a level below the chart's minimum gives no tiles. Next the area is clipped
 * to the chart's bounds and to the world, and a column and row index range is taken over it. One
 * ChartTileImage is made per tile that meets the clipped area. The overlay reads the chart through
 * a weak pointer on every call, so a chart that has been destroyed lists nothing.
 */
#include "core/charts/ChartTileOverlay.h"

#include "core/charts/kvChartObject.h"

#include <QStringLiteral>

#include <algorithm>
#include <cmath>

using platform::MapRect;

namespace {

// log2(kMapWorldSize / 256): the zoom level at which one map point is one view point.
constexpr int kWorldZoom = 20;

} // namespace

// A null chart leaves the default bounds, coordinate and alpha 1.0. The weak pointer is still
// stored.
ChartTileOverlay::ChartTileOverlay(const std::shared_ptr<kvChartObject> &chart) : m_chart(chart)
{
    if (chart) {
        m_boundingMapRect = chart->bounds();
        m_coordinate = chart->coordinate();
        m_defaultAlpha = chart->opacity();
    }
}

int ChartTileOverlay::zoomLevelForZoomScale(double zoomScale)
{
    // The negated test also catches NaN. Infinity is rejected separately, because log2 of it would
    // not give a finite level.
    if (!(zoomScale > 0.0) || !std::isfinite(zoomScale))
        return 0;
    // The +0.5 and floor round to the nearest level. A scale of 1/256 gives log2 -8 and level 12,
    // and a scale of 1/300 (log2 ≈ -8.23) also rounds to level 12.
    const double z = kWorldZoom + std::floor(std::log2(zoomScale) + 0.5);
    return z < 0.0 ? 0 : int(std::min(z, 64.0));
}

std::vector<ChartTileImage> ChartTileOverlay::tilesInMapRect(const MapRect &mapRect, double zoomScale) const
{
    std::vector<ChartTileImage> tiles;
    const std::shared_ptr<kvChartObject> chart = m_chart.lock();
    if (!chart || chart->url().isEmpty() || !(zoomScale > 0.0))
        return tiles;
    // A level above maxZoom is lowered to maxZoom, so the URLs stay at that level while the frames
    // grow to match the stretched tiles.
    int z = zoomLevelForZoomScale(zoomScale);
    const int minZoom = chart->minZoom();
    const int maxZoom = chart->maxZoom();
    // Above the last level the last level's tiles are stretched.
    const int listed = std::min(z, maxZoom);
    if (listed < minZoom)
        return tiles;
    z = listed;
    // The side of one tile in map points, and the number of tiles across the world, at level z.
    const double side = platform::kMapWorldSize / std::ldexp(1.0, z);
    const double count = std::ldexp(1.0, z);

    const MapRect area = mapRect.intersection(m_boundingMapRect).intersection(MapRect::world());
    if (area.isEmpty())
        return tiles;
    // The floor of a coordinate lying exactly on the world's far edge would equal count, one past
    // the last tile. Clamping keeps every index inside 0 to count-1.
    const auto clampIndex = [count](double v) { return std::clamp(std::floor(v), 0.0, count - 1.0); };
    const double x0 = clampIndex(area.minX() / side), x1 = clampIndex(area.maxX() / side);
    const double y0 = clampIndex(area.minY() / side), y1 = clampIndex(area.maxY() / side);
    const QString prefix = chart->url();
    // The index range is a rectangle of tiles, so its product is the most tiles the loops can add.
    tiles.reserve(std::size_t((x1 - x0 + 1) * (y1 - y0 + 1)));
    for (double x = x0; x <= x1; ++x) {
        for (double y = y0; y <= y1; ++y) {
            const MapRect frame{{x * side, y * side}, {side, side}};
            // A tile in the index range that does not meet the clipped area, as platform's
            // intersects() decides, is left out.
            if (!frame.intersects(area))
                continue;
            tiles.emplace_back(frame,
                               prefix + QString::number(z) + QLatin1Char('/') + QString::number(qint64(x))
                                   + QLatin1Char('/') + QString::number(qint64(y)) + QStringLiteral(".png"),
                               zoomScale);
        }
    }
    return tiles;
}
