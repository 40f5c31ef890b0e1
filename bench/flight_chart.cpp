// The altitude and speed chart of the detail screen's Flight tab, offscreen at scale 2.
//
// - BM_FlightChartBuild1000Points: a metadata "graph" of 1,000 points is converted to the
//   user's units and the full-screen chart screen is made with it: its view, the chart view with
//   its axes, the two series read from the data source, and one drawing of the whole screen.
//   Target: under 100 ms.
// - BM_FlightChartPanStep: on that chart, one drag step (the axes move by a few pixels) and the
//   chart drawn again. Target: under 16 ms.
//
//   build/bench/bench_flight_chart
#include "core/detail/KVPlaneFlightChartData.h"
#include "detail/tabs/flight/KVPlaneFlightChartViewController.h"
#include "platform/ui/ChartView.h"

#include "bench/OffscreenBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <memory>

namespace {

constexpr int kPoints = 1000;
const QSize kScreen(480, 320);

// A climb, cruise and descent sampled once a minute, keys of equal width.
QVariantMap metadataWithGraph(int points)
{
    QVariantMap graph;
    for (int i = 0; i < points; ++i) {
        const double t = double(i) / (points - 1);
        const double altitude = 38000 * std::min(1.0, std::min(t * 6, (1 - t) * 5));
        QVariantMap point{{"prikey", 1765000000 + i * 60},
                          {"altitude", std::round(altitude)},
                          {"speed", std::round(180 + 300 * std::min(1.0, altitude / 20000))}};
        graph.insert(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), point);
    }
    return {{"graph", graph}};
}

void draw(QWidget *widget, QImage &image)
{
    QPainter painter(&image);
    widget->render(&painter);
}

void BM_FlightChartBuild1000Points(benchmark::State &state)
{
    const QVariantMap metadata = metadataWithGraph(kPoints);
    QImage image(kScreen * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        const auto points = KVPlaneFlightChartData::chartPoints(metadata, 1);
        auto screen = std::make_unique<KVPlaneFlightChartViewController>(points, KVPlaneFlightChartData::seriesKeys());
        QWidget *view = screen->view();
        view->resize(kScreen);
        QCoreApplication::processEvents();
        draw(view, image);
        if (!screen->chart() || screen->chart()->pointsOfSeries(0).size() != kPoints)
            state.SkipWithError("the chart does not hold every point");
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FlightChartBuild1000Points)->Unit(benchmark::kMillisecond);

void BM_FlightChartPanStep(benchmark::State &state)
{
    const auto points = KVPlaneFlightChartData::chartPoints(metadataWithGraph(kPoints), 0);
    KVPlaneFlightChartViewController screen(points, KVPlaneFlightChartData::seriesKeys());
    QWidget *view = screen.view();
    view->resize(kScreen);
    view->show();
    QCoreApplication::processEvents();
    platform::ChartView *chart = screen.chart();
    QImage image(chart->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    int step = 0;
    for (auto _ : state) {
        // Back and forth, so the view stays over the points.
        chart->panBy(QPointF((step++ / 20) % 2 == 0 ? -6 : 6, 0));
        draw(chart, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FlightChartPanStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
