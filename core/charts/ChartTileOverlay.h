#pragma once

#include "core/charts/ChartTileImage.h"
#include "platform/geo/MapOverlay.h"

#include <memory>
#include <vector>

class kvChartObject;

// The tile overlay of one aviation chart: square 256-pixel tiles in the web-map z/x/y scheme
// (column x from the west, row y from the north) under the chart's URL prefix, "<url>z/x/y.png".
// It lists the tiles that cover a map rect at a zoom scale: at the chart's last zoom level and
// above it the last level's tiles are stretched (no new ones are fetched), below its first zoom
// level nothing is listed, and only tiles that meet both the chart's bounds and the rect, inside
// the world at their zoom, are listed.
//
// Each chart object makes and owns its overlay; the overlay refers back to the chart without
// owning it (a chart that is gone lists no tiles). The map may list tiles from any thread: the
// overlay does not change once made, apart from its plain accessors.
class ChartTileOverlay : public platform::MapOverlay
{
public:
    static constexpr int kTileSize = 256;

    // initWithChartObject: bounds, centre and alpha from the chart.
    explicit ChartTileOverlay(const std::shared_ptr<kvChartObject> &chart);

    platform::MapRect boundingMapRect() const override { return m_boundingMapRect; }
    platform::Coordinate coordinate() const override { return m_coordinate; }
    double defaultAlpha() const { return m_defaultAlpha; }
    void setDefaultAlpha(double alpha) { m_defaultAlpha = alpha; }
    bool isAddedToMap() const { return m_addedToMap; }
    void setAddedToMap(bool added) { m_addedToMap = added; }
    std::shared_ptr<kvChartObject> chart() const { return m_chart.lock(); }
    void setChart(const std::shared_ptr<kvChartObject> &chart) { m_chart = chart; }

    // The tiles covering `mapRect` at `zoomScale` (view points per map point), columns first.
    // The tile grid is that of the zoom level of the scale, so a scale between two levels still
    // lists whole tiles of one level (their frames are in map points, drawn at any scale).
    std::vector<ChartTileImage> tilesInMapRect(const platform::MapRect &mapRect, double zoomScale) const;

    // log2(world width / 256) (20) plus the scale's log2 rounded to the nearest whole number;
    // 0 when that is negative or the scale is not a positive number.
    static int zoomLevelForZoomScale(double zoomScale);

private:
    platform::MapRect m_boundingMapRect;
    platform::Coordinate m_coordinate;
    double m_defaultAlpha = 1.0;
    bool m_addedToMap = false;
    std::weak_ptr<kvChartObject> m_chart;
};
