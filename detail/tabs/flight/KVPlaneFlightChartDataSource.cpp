/*
 * Feeds a two-series flight chart (speed and altitude) from stored lists of keys and points, and
 * builds the chart view it serves. makeChartView creates a chart with a hidden category x axis and
 * two pannable, zoomable numeric y axes: altitude as the primary, speed on the opposite side.
 * makeChartView does not store the chart it returns; setChart stores it, and clearChart detaches
 * and deletes only that stored chart and drops both lists. After clearChart, the callbacks report
 * zero series and zero points.
 */
#include "detail/tabs/flight/KVPlaneFlightChartDataSource.h"

#include "core/detail/KVPlaneFlightChartData.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/ChartView.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/ViewSupport.h"

#include <memory>

namespace {

// Extra range added below the first category and above the last, so the end points sit inside the
// axis.
constexpr double kCategoryPadding = 0.25;

// Every axis made here answers pan and zoom gestures, both with momentum.
std::unique_ptr<platform::ChartAxis> gestureAxis(platform::ChartAxis::Kind kind)
{
    auto axis = std::make_unique<platform::ChartAxis>(kind);
    axis->setGesturePanning(true);
    axis->setGestureZooming(true);
    axis->setMomentumPanning(true);
    axis->setMomentumZooming(true);
    return axis;
}

} // namespace

KVPlaneFlightChartDataSource::~KVPlaneFlightChartDataSource() = default;

void KVPlaneFlightChartDataSource::setChart(platform::ChartView *chart)
{
    m_chart = chart;
}

platform::ChartView *KVPlaneFlightChartDataSource::makeChartView(const QRect &frame,
                                                                 std::optional<int> titleMeasureType)
{
    auto *chart = new platform::ChartView(frame);
    // The chart pulls its series and points from this object through the callbacks below.
    chart->setDataSource(this);
    // Grows and shrinks with the view that holds it.
    platform::setAutoresizingMask(chart, platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    chart->setTheme(platform::ChartView::Theme::Light);
    chart->setLegendHidden(true);
    chart->setDoubleTapResetsZoom(true);

    auto x = gestureAxis(platform::ChartAxis::Kind::Category);
    x->setRangePaddingLow(kCategoryPadding);
    x->setRangePaddingHigh(kCategoryPadding);
    x->setShowsMinorTicks(false);
    x->setShowsMajorTicks(false);
    x->setShowsMajorTickLabels(false);
    x->setShowsMajorGridLines(false);
    chart->setXAxis(std::move(x));

    auto altitude = gestureAxis(platform::ChartAxis::Kind::Number);
    auto speed = gestureAxis(platform::ChartAxis::Kind::Number);
    // Titles depend on the measure type; without one, both y axes stay untitled.
    if (titleMeasureType) {
        altitude->setTitle(platform::localized(KVPlaneFlightChartData::altitudeTitle(*titleMeasureType)));
        speed->setTitle(platform::localized(KVPlaneFlightChartData::speedTitle(*titleMeasureType)));
    }
    // Speed is added after altitude as the opposite axis. yAxisForSeriesAtIndex relies on this
    // order when it takes the last axis for series 0.
    speed->setAxisPositionOpposite(true);
    chart->setYAxis(std::move(altitude));
    chart->addYAxis(std::move(speed));
    return chart;
}

void KVPlaneFlightChartDataSource::clearChart()
{
    if (m_chart) {
        // The data source and parent are unhooked first, so neither the parent nor this object
        // refers to the chart when it is deleted.
        m_chart->setDataSource(nullptr);
        m_chart->setParent(nullptr);
        delete m_chart.data();
    }
    // With both lists reset, every count callback returns zero until new data is stored.
    m_chart = nullptr;
    m_chartDataKeys.reset();
    m_chartData.reset();
}

int KVPlaneFlightChartDataSource::numberOfSeriesInChart(platform::ChartView *)
{
    // One series per key, so two keys give two series.
    return m_chartDataKeys ? int(m_chartDataKeys->size()) : 0;
}

platform::ChartSeries KVPlaneFlightChartDataSource::seriesAtIndex(platform::ChartView *, int index)
{
    platform::ChartSeries series;
    series.showsPoints = true;
    const QStringList keys = m_chartDataKeys.value_or(QStringList());
    // The key list is [altitude, speed]; speed is drawn first.
    series.title = keys.value(index == 0 ? 1 : 0);
    // Series 0 is speed and series 1 is altitude; dataPointAtIndex and yAxisForSeriesAtIndex use
    // the same mapping.
    series.color = index == 0 ? kSpeedColour : kAltitudeColour;
    return series;
}

int KVPlaneFlightChartDataSource::numberOfDataPointsForSeriesAtIndex(platform::ChartView *, int)
{
    return m_chartData ? int(m_chartData->size()) : 0;
}

platform::ChartDataPoint KVPlaneFlightChartDataSource::dataPointAtIndex(platform::ChartView *, int dataIndex,
                                                                        int seriesIndex)
{
    platform::ChartDataPoint point;
    // Missing data or an out-of-range index gives an empty point.
    if (!m_chartData || dataIndex < 0 || dataIndex >= m_chartData->size())
        return point;
    const QVariant chartPoint = m_chartData->at(dataIndex);
    // Each point is a map. Its x value is read under kXKey, and its y value under the series key
    // through valueOf.
    point.xValue = chartPoint.toMap().value(KVPlaneFlightChartData::kXKey);
    const QString &key = seriesIndex == 0 ? KVPlaneFlightChartData::kSpeedKey : KVPlaneFlightChartData::kAltitudeKey;
    point.yValues.insert(key, KVPlaneFlightChartData::valueOf(chartPoint, key));
    return point;
}

platform::ChartAxis *KVPlaneFlightChartDataSource::yAxisForSeriesAtIndex(platform::ChartView *chart, int seriesIndex)
{
    if (!chart)
        return nullptr;
    if (seriesIndex == 0) {
        const QList<platform::ChartAxis *> axes = chart->allYAxes();
        // With no y axes the result is null. Otherwise speed gets the last axis added, the
        // opposite one.
        return axes.isEmpty() ? nullptr : axes.last();
    }
    return chart->yAxis();
}
