// Spatial index over 15,000 aircraft: view-sized rect queries, 12 x 12-point box queries, the
// refresh of every position after a feed merge and the moves of a dead-reckoning step; first on
// a stand-in object, then on the map adapter's backing index of real aircraft (QUILPlane).
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_BENCH=ON
//   cmake --build build-bench --target bench_spatial_index && build-bench/bench/bench_spatial_index
#include "core/model/QUILPlane.h"
#include "map/KVMapController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DispatchExecutor.h"
#include "platform/geo/SpatialIndex.h"
#include "platform/map/MapViewport.h"

#include "tests/support/LockedMapObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

using namespace platform;

namespace {

// Stands in for an aircraft: its map point behind a small lock, as the feed writes it.
using Aircraft = korvane::test::LockedMapObject;

constexpr int kAircraft = 15000;

// Traffic clustered like the real sky: dense over Europe and North America, thinner elsewhere.
std::vector<std::shared_ptr<Aircraft>> makeTraffic(unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> eu_lat(49.0, 6.0), eu_lon(8.0, 10.0);
    std::normal_distribution<double> us_lat(38.0, 7.0), us_lon(-92.0, 15.0);
    std::uniform_real_distribution<double> any_lat(-60.0, 70.0), any_lon(-180.0, 180.0), pick(0.0, 1.0);
    std::vector<std::shared_ptr<Aircraft>> out;
    out.reserve(kAircraft);
    for (int i = 0; i < kAircraft; ++i) {
        const double r = pick(rng);
        Coordinate c = r < 0.4 ? Coordinate{eu_lat(rng), eu_lon(rng)}
                     : r < 0.8 ? Coordinate{us_lat(rng), us_lon(rng)}
                               : Coordinate{any_lat(rng), any_lon(rng)};
        out.push_back(std::make_shared<Aircraft>(mapPointForCoordinate(c)));
    }
    return out;
}

MapViewport europeView(double zoom)
{
    MapViewport vp;
    vp.center = mapPointForCoordinate({50.0, 8.0});
    vp.zoom = zoom;
    vp.size = QSizeF(390, 844);
    return vp;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_ViewRectQuery(benchmark::State &state)
{
    auto traffic = makeTraffic(1);
    SpatialIndex<Aircraft> index;
    index.addObjects(traffic);
    index.refreshPositions();
    const MapViewport vp = europeView(double(state.range(0)));
    std::vector<double> times;
    std::size_t found = 0;
    int step = 0;
    for (auto _ : state) {
        // Pan a little between queries, as a dragged map does.
        MapRect r = vp.visibleMapRect().offset((step++ % 50) * 20000.0, 0.0);
        const auto t0 = std::chrono::steady_clock::now();
        auto hits = index.objectsInMapRect(r);
        const auto t1 = std::chrono::steady_clock::now();
        found = hits.size();
        benchmark::DoNotOptimize(hits);
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = median(times);
    state.counters["found"] = double(found);
}
BENCHMARK(BM_ViewRectQuery)->Arg(5)->Arg(6)->Arg(8);

void BM_ViewRectCount(benchmark::State &state)
{
    auto traffic = makeTraffic(1);
    SpatialIndex<Aircraft> index;
    index.addObjects(traffic);
    index.refreshPositions();
    const MapRect r = europeView(double(state.range(0))).visibleMapRect();
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(index.countInMapRect(r));
        const auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = median(times);
    state.counters["found"] = double(index.countInMapRect(r));
}
BENCHMARK(BM_ViewRectCount)->Arg(5)->Arg(6);

void BM_BoxQuery12pt(benchmark::State &state)
{
    auto traffic = makeTraffic(2);
    SpatialIndex<Aircraft> index;
    index.addObjects(traffic);
    index.refreshPositions();
    const MapViewport vp = europeView(double(state.range(0)));
    const MapRect box = vp.mapRectForRect(QRectF(0, 0, 12, 12));
    std::vector<double> times;
    std::size_t i = 0;
    for (auto _ : state) {
        const MapPoint p = traffic[(i += 7919) % traffic.size()]->mapPoint();
        const MapRect r{{p.x - box.width() / 2, p.y - box.height() / 2}, box.size};
        const auto t0 = std::chrono::steady_clock::now();
        auto hits = index.objectsInMapRect(r);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(hits);
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = median(times);
}
BENCHMARK(BM_BoxQuery12pt)->Arg(6)->Arg(10);

// After a merge every aircraft has a new position: re-read all 15,000 and rebuild the grid.
void BM_UpdateAllPositions(benchmark::State &state)
{
    auto traffic = makeTraffic(3);
    SpatialIndex<Aircraft> index;
    index.addObjects(traffic);
    index.refreshPositions();
    std::vector<double> times;
    double shift = 1000.0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto &a : traffic) {
            MapPoint p = a->mapPoint();
            a->setMapPoint({p.x + shift, p.y});
        }
        shift = -shift;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        index.positionsChanged();
        index.refreshPositions();
        const auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = median(times);
}
BENCHMARK(BM_UpdateAllPositions);

// A dead-reckoning step between merges: the first N aircraft (Arg) move on by about 300 m each
// and each is told to the index, then the view's count is asked as the screens ask it. Steps
// follow one another, so aircraft cross grid cells as they would in flight and the index
// rebuilds now and then.
void BM_MoveStepToldOneByOne(benchmark::State &state)
{
    auto traffic = makeTraffic(4);
    SpatialIndex<Aircraft> index;
    index.addObjects(traffic);
    index.refreshPositions();
    const std::size_t moved = std::min(traffic.size(), std::size_t(state.range(0)));
    const MapRect view = europeView(6).visibleMapRect();
    constexpr double kStep = 2000.0; // map points, about 300 m
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < moved; ++i) {
            const MapPoint p = traffic[i]->mapPoint();
            traffic[i]->setMapPoint({p.x + kStep, p.y});
            index.objectMoved(traffic[i].get());
        }
        benchmark::DoNotOptimize(index.countInMapRect(view));
        const auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = median(times);
}
BENCHMARK(BM_MoveStepToldOneByOne)->Arg(100)->Arg(1000);

// ---- the adapter's backing index of real aircraft ----------------------------------------------

// 15,000 aircraft positioned by a feed row each (the creation tasks of the main queue are held
// back: only the feed position matters here).
struct Fleet {
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    ScopedExecutor scopedMain{main, {DispatchQueue::Kind::Main}};
    std::vector<std::shared_ptr<QUILPlane>> planes;
    std::vector<FeedRow> rows;

    explicit Fleet(unsigned seed)
    {
        const auto traffic = makeTraffic(seed);
        planes.reserve(traffic.size());
        rows.reserve(traffic.size());
        int i = 0;
        for (const auto &a : traffic) {
            const Coordinate c = coordinateForMapPoint(a->mapPoint());
            FeedRow row;
            row.adsHex = QString::number(0x400000 + i++, 16).toUpper();
            row.lat = c.latitude;
            row.lon = c.longitude;
            row.heading = 90;
            row.speed = 450;
            auto plane = QUILPlane::create(row);
            plane->updateFromRow(row);
            planes.push_back(std::move(plane));
            rows.push_back(row);
        }
        main->clear();
    }
    // A feed merge: every aircraft moves a little (about 0.02 degrees east, then back).
    void merge(double shift)
    {
        for (std::size_t k = 0; k < planes.size(); ++k) {
            rows[k].lon += shift;
            planes[k]->updateFromRow(rows[k]);
        }
    }
};

void BM_AdapterViewRectQuery(benchmark::State &state)
{
    Fleet fleet(1);
    KVMapController adapter;
    adapter.backingMapView().addObjects(fleet.planes);
    adapter.backingMapView().refreshPositions();
    const MapViewport vp = europeView(double(state.range(0)));
    std::vector<double> times;
    std::size_t found = 0;
    int step = 0;
    for (auto _ : state) {
        MapRect r = vp.visibleMapRect().offset((step++ % 50) * 20000.0, 0.0);
        const auto t0 = std::chrono::steady_clock::now();
        auto hits = adapter.backingMapView().objectsInMapRect(r);
        const auto t1 = std::chrono::steady_clock::now();
        found = hits.size();
        benchmark::DoNotOptimize(hits);
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = median(times);
    state.counters["found"] = double(found);
}
BENCHMARK(BM_AdapterViewRectQuery)->Arg(5)->Arg(6);

void BM_AdapterBoxQuery12pt(benchmark::State &state)
{
    Fleet fleet(2);
    KVMapController adapter;
    adapter.backingMapView().addObjects(fleet.planes);
    adapter.backingMapView().refreshPositions();
    const MapRect box = europeView(double(state.range(0))).mapRectForRect(QRectF(0, 0, 12, 12));
    std::vector<double> times;
    std::size_t i = 0;
    for (auto _ : state) {
        const MapPoint p = fleet.planes[(i += 7919) % fleet.planes.size()]->mapPoint();
        const MapRect r{{p.x - box.width() / 2, p.y - box.height() / 2}, box.size};
        const auto t0 = std::chrono::steady_clock::now();
        auto hits = adapter.backingMapView().objectsInMapRect(r);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(hits);
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = median(times);
}
BENCHMARK(BM_AdapterBoxQuery12pt)->Arg(6)->Arg(10);

// After a merge: the index reads all 15,000 positions again (under each aircraft's lock) and
// rebuilds its grid.
void BM_AdapterUpdateAllPositions(benchmark::State &state)
{
    Fleet fleet(3);
    KVMapController adapter;
    adapter.backingMapView().addObjects(fleet.planes);
    adapter.backingMapView().refreshPositions();
    std::vector<double> times;
    double shift = 0.02;
    for (auto _ : state) {
        state.PauseTiming();
        fleet.merge(shift);
        shift = -shift;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        adapter.backingMapView().positionsChanged();
        adapter.backingMapView().refreshPositions();
        const auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = median(times);
}
BENCHMARK(BM_AdapterUpdateAllPositions);

} // namespace

BENCHMARK_MAIN();
