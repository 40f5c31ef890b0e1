#pragma once

#include "platform/ui/ChartDataPoint.h"
#include "platform/ui/ChartSeries.h"

namespace platform {

class ChartAxis;
class ChartView;

// Where a chart view's series and points come from. Held by the chart without ownership; asked
// again by every ChartView::reloadData().
class ChartViewDataSource
{
public:
    virtual ~ChartViewDataSource() = default;

    virtual int numberOfSeriesInChart(ChartView *chart) = 0;
    virtual ChartSeries seriesAtIndex(ChartView *chart, int index) = 0;
    virtual int numberOfDataPointsForSeriesAtIndex(ChartView *chart, int seriesIndex) = 0;
    virtual ChartDataPoint dataPointAtIndex(ChartView *chart, int dataIndex, int seriesIndex) = 0;
    // The y axis the series is plotted against (one the chart holds); null means the main one.
    virtual ChartAxis *yAxisForSeriesAtIndex(ChartView *chart, int seriesIndex) = 0;
};

} // namespace platform
