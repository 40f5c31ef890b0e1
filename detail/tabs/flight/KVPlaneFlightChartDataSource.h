#pragma once

#include "platform/ui/ChartView.h"
#include "platform/ui/ChartViewDataSource.h"

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QVariantList>

#include <optional>

class QWidget;

// The altitude and speed chart's data source, shared by the Flight tab and the full-screen
// chart: series 0 plots the speed against the right-hand axis, series 1 the altitude against
// the main one, each point at its place in the list of chart points.
class KVPlaneFlightChartDataSource : public platform::ChartViewDataSource
{
public:
    static inline const QColor kAltitudeColour{75, 178, 204};
    static inline const QColor kSpeedColour{188, 130, 190};

    virtual ~KVPlaneFlightChartDataSource();

    platform::ChartView *chart() const { return m_chart; }
    void setChart(platform::ChartView *chart);
    // The series keys (nothing until the chart is set up) and the converted chart points.
    const std::optional<QStringList> &chartDataKeys() const { return m_chartDataKeys; }
    void setChartDataKeys(const std::optional<QStringList> &keys) { m_chartDataKeys = keys; }
    const std::optional<QVariantList> &chartData() const { return m_chartData; }
    void setChartData(const std::optional<QVariantList> &data) { m_chartData = data; }

    int numberOfSeriesInChart(platform::ChartView *chart) override;
    platform::ChartSeries seriesAtIndex(platform::ChartView *chart, int index) override;
    int numberOfDataPointsForSeriesAtIndex(platform::ChartView *chart, int seriesIndex) override;
    platform::ChartDataPoint dataPointAtIndex(platform::ChartView *chart, int dataIndex, int seriesIndex) override;
    platform::ChartAxis *yAxisForSeriesAtIndex(platform::ChartView *chart, int seriesIndex) override;

protected:
    // A chart view with this data source, in the light theme, the legend hidden and a double
    // click resetting the zoom: a category x axis padded by a quarter of a step, without ticks,
    // labels or grid lines, and two number axes (the second on the right), all of them panned
    // and zoomed by gestures. `titleMeasureType` titles the y axes in those units; nothing
    // leaves them untitled.
    platform::ChartView *makeChartView(const QRect &frame, std::optional<int> titleMeasureType);
    // Removes the chart view from its superview and forgets it and both lists.
    void clearChart();

private:
    QPointer<platform::ChartView> m_chart;
    std::optional<QStringList> m_chartDataKeys;
    std::optional<QVariantList> m_chartData;
};
