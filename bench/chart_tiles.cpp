// Aviation chart tiles over the platform map: two active chart overlays (the Alpine chart and
// the Swiss chart lying over it, tiles as the simulator draws them) on a 390 x 844 point view at
// scale 2, the map panning a few points between frames as in a drag.
//
//   BM_ChartTilesInMemory    every tile in memory: charts_ms is the time of the two overlays'
//                            canDraw and draw calls per frame, frame_ms the whole frame with
//                            the base map.
//   BM_ChartTilesOnDiskOnly  every tile on disk and none in memory: each frame asks for all of
//                            them again (as after a refresh); the frame must not wait for the
//                            disk, which the cache reads on other threads.
//   BM_ChartTilesOversizedOnDisk  every tile on disk an image of 4096 x 4000: refused from its
//                            header, nothing kept in memory.
//   BM_ChartSchedulerTick    one scheduler step with 40 queued tile requests (µs).
//
// The counters are medians, 90th percentiles and minimums of the main thread's own time;
// charts_all_threads_ms also counts the time of every other thread while the charts draw.
//
//   build/bench/bench_chart_tiles
#include "core/charts/ChartTileOverlay.h"
#include "core/charts/kvChartObject.h"
#include "core/charts/kvImageCache.h"
#include "map/ChartTileOverlayView.h"
#include "platform/foundation/CacheFolder.h"
#include "platform/graphics/ImageMemoryCache.h"
#include "platform/map/MapCanvas.h"
#include "platform/map/MapView.h"
#include "platform/map/MapViewDelegate.h"

#include "tools/feedsim/src/ChartCatalogue.h"

#include "bench/OffscreenBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <ctime>

using namespace platform;

namespace {

// Time on the calling thread's own clock: the machine may be busy with other work, and what
// counts here is what the main thread spends (tile loads run on other threads).
double threadMillis()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Time of every thread of the process (Qt may spread a large scaled drawing over its pool).
double processMillis()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double minimum(const std::vector<double> &v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

double p90(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() * 9 / 10];
}

// The chart view, timing its own work.
class TimedChartView : public ChartTileOverlayView
{
public:
    TimedChartView(std::shared_ptr<ChartTileOverlay> overlay, kvImageCache *cache, double *millis, double *allThreads)
        : ChartTileOverlayView(std::move(overlay), cache), m_millis(millis), m_allThreads(allThreads)
    {
    }
    bool canDrawMapRect(const MapRect &rect, double zoomScale) override
    {
        const double t0 = threadMillis(), p0 = processMillis();
        const bool can = ChartTileOverlayView::canDrawMapRect(rect, zoomScale);
        *m_millis += threadMillis() - t0;
        *m_allThreads += processMillis() - p0;
        return can;
    }
    void drawMapRect(const MapRect &rect, double zoomScale, QPainter &painter) override
    {
        const double t0 = threadMillis(), p0 = processMillis();
        ChartTileOverlayView::drawMapRect(rect, zoomScale, painter);
        *m_millis += threadMillis() - t0;
        *m_allThreads += processMillis() - p0;
    }

private:
    double *m_millis;
    double *m_allThreads;
};

struct Delegate : MapViewDelegate {
    kvImageCache *cache = nullptr;
    double chartMillis = 0.0;
    double chartAllThreadsMillis = 0.0;
    std::shared_ptr<MapOverlayView> viewForOverlay(MapView &, const std::shared_ptr<MapOverlay> &o) override
    {
        if (auto chart = std::dynamic_pointer_cast<ChartTileOverlay>(o))
            return std::make_shared<TimedChartView>(chart, cache, &chartMillis, &chartAllThreadsMillis);
        return nullptr;
    }
};

std::shared_ptr<kvChartObject> chartOf(const feedsim::ChartSpec &spec)
{
    const QJsonObject entry{{QStringLiteral("product_url"),
                             QStringLiteral("http://127.0.0.1:9/charts/tiles/%1/").arg(QString::fromStdString(spec.id))},
                            {QStringLiteral("product_description"), QString::fromStdString(spec.name)},
                            {QStringLiteral("product_metadata"),
                             QJsonObject{{QStringLiteral("minzoom"), spec.minZoom}, {QStringLiteral("maxzoom"), spec.maxZoom}}}};
    const MapRect bounds = MapRect::fromPoints(mapPointForCoordinate({spec.north, spec.west}),
                                               mapPointForCoordinate({spec.south, spec.east}));
    return kvChartObject::create(entry, bounds, coordinateForMapPoint(bounds.center()));
}

// The map, two charts and a cache whose tiles cover the panned area, in memory or on disk.
struct Scene {
    QTemporaryDir folder;
    kvImageCache cache{QDir(folder.path()).filePath(QStringLiteral("KVCache"))};
    Delegate delegate;
    MapView map;
    std::vector<std::shared_ptr<kvChartObject>> charts;
    std::vector<std::pair<QString, QByteArray>> tiles; // URL and PNG

    Scene(int zoom, bool inMemory)
    {
        cache.pauseRequests(); // nothing is downloaded
        delegate.cache = &cache;
        map.resize(390, 844);
        map.setDelegate(&delegate);
        map.setRegion({{46.8, 8.4}, {0.0, 360.0 / std::exp2(double(zoom)) * 390.0 / 256.0}}, false);
        map.canvas()->finishAnimation();
        for (const char *id : {"alps-ifr", "swiss-vfr"})
            charts.push_back(chartOf(*feedsim::chartById(id)));
        // Every tile the panning can show.
        const MapRect area = map.visibleMapRect().inset(-map.visibleMapRect().width() / 4.0,
                                                         -map.visibleMapRect().height() / 4.0);
        for (const auto &chart : charts) {
            const feedsim::ChartSpec &spec = *feedsim::chartById(chart->url().section(QLatin1Char('/'), -2, -2).toStdString());
            for (const ChartTileImage &t : chart->overlay()->tilesInMapRect(area, map.zoomScale())) {
                const QStringList zxy = t.path().section(QLatin1Char('/'), -3).chopped(4).split(QLatin1Char('/'));
                const auto png = feedsim::renderChartTile(spec, zxy[0].toInt(), zxy[1].toInt(), zxy[2].toInt());
                if (!png)
                    continue;
                tiles.emplace_back(t.path(), QByteArray::fromStdString(*png));
            }
        }
        for (const auto &[url, png] : tiles) {
            if (inMemory)
                cache.memoryCache().insert(url, QImage::fromData(png).convertToFormat(QImage::Format_ARGB32_Premultiplied));
            else
                cache.folder().write(url, png);
        }
        // The list's first chart is drawn on top: added last.
        map.addOverlay(charts[0]->overlay());
        map.addOverlay(charts[1]->overlay());
    }
    ~Scene() { map.setDelegate(nullptr); }
};

struct Samples {
    std::vector<double> frames, charts, chartsAllThreads;

    void frame(Scene &scene, QImage &image)
    {
        scene.delegate.chartMillis = 0.0;
        scene.delegate.chartAllThreadsMillis = 0.0;
        const double t0 = threadMillis();
        scene.map.canvas()->renderInto(image, 2.0);
        frames.push_back(threadMillis() - t0);
        charts.push_back(scene.delegate.chartMillis);
        chartsAllThreads.push_back(scene.delegate.chartAllThreadsMillis);
        benchmark::DoNotOptimize(image.constBits());
    }

    void report(benchmark::State &state, const Scene &scene) const
    {
        state.counters["frame_ms"] = median(frames);
        state.counters["frame_p90_ms"] = p90(frames);
        state.counters["charts_ms"] = median(charts);
        state.counters["charts_p90_ms"] = p90(charts);
        state.counters["charts_min_ms"] = minimum(charts);
        state.counters["frame_min_ms"] = minimum(frames);
        state.counters["charts_all_threads_ms"] = median(chartsAllThreads);
        state.counters["tiles"] = double(scene.tiles.size());
    }
};

void pan(Scene &scene, int step)
{
    scene.map.canvas()->panBy(QPointF((step % 40) < 20 ? -3.0 : 3.0, (step % 20) < 10 ? 2.0 : -2.0));
}

void BM_ChartTilesInMemory(benchmark::State &state)
{
    Scene scene(int(state.range(0)), true);
    QImage frame;
    scene.map.canvas()->renderInto(frame, 2.0);
    Samples samples;
    int step = 0;
    for (auto _ : state) {
        pan(scene, step++);
        samples.frame(scene, frame);
    }
    samples.report(state, scene);
}
BENCHMARK(BM_ChartTilesInMemory)->Arg(6)->Arg(8)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_ChartTilesOnDiskOnly(benchmark::State &state)
{
    Scene scene(int(state.range(0)), false);
    QImage frame;
    Samples samples;
    int step = 0;
    for (auto _ : state) {
        // As after a refresh: nothing in memory, nothing asked for yet.
        state.PauseTiming();
        scene.cache.cancelAllRequests();
        scene.cache.memoryCache().clear();
        state.ResumeTiming();
        pan(scene, step++);
        samples.frame(scene, frame);
    }
    samples.report(state, scene);
}
BENCHMARK(BM_ChartTilesOnDiskOnly)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);

// Every tile on disk is an image far larger than a tile (4096 x 4000, as a hostile chart host
// could serve): each frame asks for all of them again. The cache reads only each file's header and
// refuses it, so nothing is kept in memory and the readers stay cheap; cache_bytes is what the
// memory cache holds afterwards, read_all_threads_ms the time of every thread for one frame and
// the disk lookups it starts.
void BM_ChartTilesOversizedOnDisk(benchmark::State &state)
{
    Scene scene(8, false);
    QImage huge(4096, 4000, QImage::Format_RGB32);
    huge.fill(Qt::darkCyan);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        huge.save(&buffer, "PNG");
    }
    for (const auto &[url, tile] : scene.tiles)
        scene.cache.folder().write(url, png);
    QImage frame;
    std::vector<double> reads;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.cache.cancelAllRequests();
        scene.cache.memoryCache().clear();
        state.ResumeTiming();
        const double p0 = processMillis();
        pan(scene, step++);
        scene.map.canvas()->renderInto(frame, 2.0);
        // The lookups end with the refused tiles queued for download (the scheduler is paused):
        // wait until the queue has stopped growing.
        qsizetype queued = -1;
        for (int still = 0, i = 0; still < 5 && i < 1000; ++i) {
            QThread::msleep(2);
            const qsizetype now = scene.cache.networkRequestStack().size();
            still = now > 0 && now == queued ? still + 1 : 0;
            queued = now;
        }
        reads.push_back(processMillis() - p0);
    }
    state.counters["read_all_threads_ms"] = median(reads);
    state.counters["read_all_threads_p90_ms"] = p90(reads);
    state.counters["cache_bytes"] = double(scene.cache.memoryCache().totalBytes());
    state.counters["tiles"] = double(scene.tiles.size());
}
BENCHMARK(BM_ChartTilesOversizedOnDisk)->Unit(benchmark::kMillisecond);

void BM_ChartSchedulerTick(benchmark::State &state)
{
    QTemporaryDir folder;
    kvImageCache cache(QDir(folder.path()).filePath(QStringLiteral("KVCache")));
    std::vector<double> ticks;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cache.cancelAllRequests();
        for (int i = 0; i < kvImageCache::kMaxQueuedRequests; ++i)
            cache.fetchImageRemotelyWithURL(QStringLiteral("http://127.0.0.1:9/charts/tiles/alps-ifr/9/%1/%2.png")
                                                .arg(round)
                                                .arg(i),
                                            nullptr, [](const QImage &) {});
        ++round;
        state.ResumeTiming();
        const double t0 = threadMillis();
        cache.processNetworkRequestStack();
        ticks.push_back((threadMillis() - t0) * 1000.0);
    }
    cache.cancelAllRequests();
    state.counters["tick_us"] = median(ticks);
    state.counters["tick_p90_us"] = p90(ticks);
    state.counters["tick_min_us"] = minimum(ticks);
}
BENCHMARK(BM_ChartSchedulerTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
