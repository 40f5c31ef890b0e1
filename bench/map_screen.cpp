// The live marker cycle of the platform-map screen with 15,000 aircraft in the store:
// - BM_LiveDataDiff: the background step of a feed update's diff (the feed's filtered list read
//   and compared with a copy of the backing index; 300 aircraft left, 300 new);
// - BM_LiveDataDiffApply: its main-thread step (index updated, stale icons removed, relocation
//   queued, count label);
// - BM_FillTick: one fill tick over a view holding 400 aircraft with nothing shown yet (grid,
//   overlap boxes, 90 icons added with their views);
// - BM_MovePlanes100: one dead-reckoning move of the 100 aircraft shown in view (animated);
// - BM_PlaneCountLabel: the count label update.
//
// The same cycle on the second engine (KVGMapViewController), 15,000 aircraft in the store:
// - BM_GSyncApply: the main-thread step of a feed update's diff (300 left, 300 new);
// - BM_GFillTick: one fill tick over a view holding 400 aircraft with nothing shown yet (the
//   tick's 40 markers added with their icons, drawn before and held by the icon cache);
// - BM_GFillTickAirportsHidden: a tick with the cap reached and the airports hidden;
// - BM_GRelocation5000: the relocation scan over 5,000 aircraft near the view and its one
//   main-queue batch;
// - BM_GMovePlanes100: one dead-reckoning move of the 100 aircraft in view;
// - BM_GPurge: the rebuild after a filter change, 300 markers on the map.
//
//   build-apple/bench/bench_map_screen
#include "map/KVAppleMapViewController.h"
#include "map/KVGMapViewController.h"
#include "map/KVLiveDataDiff.h"
#include "map/KVMapController.h"
#include "map/kvMapView.h"

#include "core/clock/kvTimeManager.h"
#include "core/feed/FeedReply.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/markers/kvPlaneMarkerManager.h"
#include "core/settings/kvSettingsManager.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DispatchExecutor.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/geo/GCameraPosition.h"
#include "platform/map/GMapView.h"
#include "platform/map/MapCanvas.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>
#include <random>

namespace {

constexpr int kStoreSize = 15000;

FeedRow row(int i, double lat, double lon)
{
    FeedRow r;
    r.adsHex = QStringLiteral("%1").arg(i, 6, 16, QLatin1Char('0'));
    r.planeType = QStringLiteral("A320");
    r.planeRoute = QStringLiteral("EDDF-EGLL");
    r.planeReg = QStringLiteral("D-A%1").arg(i % 1000);
    r.planeFlightNo = QStringLiteral("DLH%1").arg(i);
    r.lat = lat;
    r.lon = lon;
    r.altitude = 30000.0;
    r.heading = double((i * 37) % 360);
    r.speed = 440.0;
    r.mtime = kvTimeManager::localTime() - 30.0;
    r.squawk = QStringLiteral("1000");
    r.planeActualFlightNo = QStringLiteral("LH%1").arg(i);
    return r;
}

// The world of the benchmarks: `inView` aircraft around (50, 10) inside a 2 x 3 degree view,
// the rest spread over the world away from it.
std::vector<FeedRow> world(int inView, int total, int firstId = 0)
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> near(-0.9, 0.9), lat(-60.0, 70.0), lon(-180.0, 180.0);
    std::vector<FeedRow> rows;
    rows.reserve(size_t(total));
    for (int i = 0; i < inView; ++i)
        rows.push_back(row(firstId + i, 50.0 + near(rng) * 0.9, 10.0 + near(rng) * 1.4));
    while (int(rows.size()) < total) {
        const double la = lat(rng), lo = lon(rng);
        if (std::abs(la - 50.0) < 8.0 && std::abs(lo - 10.0) < 12.0)
            continue;
        rows.push_back(row(firstId + int(rows.size()), la, lo));
    }
    return rows;
}

// The feed, the queues and the clock of one benchmark.
struct BenchWorld {
    std::shared_ptr<platform::ManualExecutor> executor = std::make_shared<platform::ManualExecutor>();
    platform::ScopedExecutor scopedExecutor{executor};
    std::shared_ptr<platform::ManualTimerScheduler> clock = std::make_shared<platform::ManualTimerScheduler>();
    platform::ScopedTimerScheduler scopedClock{clock};
    kvLiveDataManager feed;

    BenchWorld()
    {
        auto &settings = kvSettingsManager::sharedInstance();
        settings.setMoveShips(1);
        settings.setHideAirports(1);
        feed.setOperationFactory([](const platform::HttpRequest &, platform::HttpCompletion) {
            return platform::OperationPtr();
        });
        feed.setMainBoundsArray(platform::GeoBounds{51.0, 49.0, 11.5, 8.5});
    }
    ~BenchWorld()
    {
        if (!shown)
            return;
        shown->cleanup();
        delete shown;
        executor->runAll();
    }
    // Hands the screen the benchmark's feed and shows it; the screen goes with the benchmark.
    void show(KVMapBaseViewController *screen)
    {
        shown = screen;
        KVScreenContext context = KVScreenContext::shared();
        context.feed = &feed;
        screen->setContext(context);
        screen->view()->resize(390, 844);
        screen->view()->show();
    }
    void merge(const std::vector<FeedRow> &rows)
    {
        auto reply = std::make_shared<FeedReply>();
        reply->rows = rows;
        feed.setMainDictionary(reply);
        feed.parseLiveData(false, true);
        executor->runAll();
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock->advance(0.1);
            executor->runAll();
        }
    }
    std::vector<std::shared_ptr<QUILPlane>> list() const
    {
        const auto l = feed.getPlaneArray();
        return {l.begin(), l.end()};
    }

    KVMapBaseViewController *shown = nullptr;
};

struct Bench : BenchWorld {
    KVAppleMapViewController *screen = nullptr;

    explicit Bench(int inView)
    {
        screen = new KVAppleMapViewController(QString(), 8, platform::Coordinate{50.0, 10.0});
        show(screen);
        screen->mapView()->setRegion({{50.0, 10.0}, {2.0, 3.0}}, false);
        screen->mapView()->canvas()->finishAnimation();
        screen->viewDidAppear(false);
        merge(world(inView, kStoreSize));
    }
};

// The second engine's screen with its camera over the benchmarks' view (zoom 7.4 shows about
// 2 x 3 degrees on the 390 x 844 view), settled.
struct GBench : BenchWorld {
    KVGMapViewController *screen = nullptr;

    explicit GBench(int inView)
    {
        kvPlaneMarkerManager::sharedInstance(); // the marker icons, as the start-up sets them up
        screen = new KVGMapViewController(QString(), 8, platform::Coordinate{50.0, 10.0});
        show(screen);
        screen->gMapView()->setCamera(platform::GCameraPosition::camera(50.0, 10.0, 7.4f));
        screen->gMapView()->canvas()->finishAnimation();
        screen->viewDidAppear(false);
        clock->advance(1.0); // the camera settles
        executor->runAll();
        merge(world(inView, kStoreSize));
    }
    // Fill ticks until the cap of markers in view is reached.
    void fillToTheCap()
    {
        for (int i = 0; i < 10; ++i)
            screen->addAdditionalAnnotations();
        executor->clear();
    }
    KVMapController::Annotations shownPlanes() const
    {
        KVMapController::Annotations all;
        for (const auto &a : screen->mapController()->annotations())
            if (auto p = std::dynamic_pointer_cast<QUILPlane>(a))
                all.push_back(p);
        return all;
    }
};

void BM_LiveDataDiff(benchmark::State &state)
{
    Bench bench(100);
    // The index as it was before a reply that dropped 300 aircraft and brought 300 new ones.
    std::vector<std::shared_ptr<QUILPlane>> backing = bench.list();
    std::vector<std::shared_ptr<QUILPlane>> older(backing.begin() + 300, backing.end());
    for (int i = 0; i < 300; ++i)
        older.push_back(QUILPlane::create(row(900000 + i, 0.0, 0.0)));
    bench.executor->runAll();
    for (auto _ : state) {
        const auto l = bench.feed.getPlaneArray();
        const std::vector<std::shared_ptr<QUILPlane>> planes(l.begin(), l.end());
        auto diff = KVLiveDataDiff::compute(planes, older);
        benchmark::DoNotOptimize(diff);
    }
}
BENCHMARK(BM_LiveDataDiff)->Unit(benchmark::kMillisecond);

// The main-thread step of a feed update's diff on either engine's screen: two lists that differ
// in 300 aircraft, each apply turns the index into the other.
template <class ScreenBench>
void benchDiffApply(benchmark::State &state)
{
    ScreenBench bench(100);
    bench.ticks(5);
    const auto full = bench.list();
    const std::vector<std::shared_ptr<QUILPlane>> less(full.begin() + 300, full.end());
    bool toLess = true;
    for (auto _ : state) {
        state.PauseTiming();
        const auto &target = toLess ? less : full;
        const auto diff = KVLiveDataDiff::compute(target, bench.screen->mapController()->backingMapView().snapshot());
        const auto ticket = bench.screen->diffGeneration().begin();
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench.screen->applyLiveDataDiff(ticket, diff));
        state.PauseTiming();
        bench.executor->clear(); // the queued relocation is not part of the apply
        toLess = !toLess;
        state.ResumeTiming();
    }
}

void BM_LiveDataDiffApply(benchmark::State &state)
{
    benchDiffApply<Bench>(state);
}
BENCHMARK(BM_LiveDataDiffApply)->Unit(benchmark::kMillisecond);

void BM_FillTick(benchmark::State &state)
{
    Bench bench(400);
    kvMapView *map = bench.screen->mapView();
    auto *mc = bench.screen->mapController();
    for (auto _ : state) {
        state.PauseTiming();
        mc->removeAnnotations(mc->annotations().empty() ? KVMapController::Annotations{}
                                                        : [&] {
                                                              KVMapController::Annotations all;
                                                              for (const auto &a : map->annotations())
                                                                  if (auto o = std::dynamic_pointer_cast<QUILAnnotation>(a))
                                                                      all.push_back(o);
                                                              return all;
                                                          }());
        state.ResumeTiming();
        bench.screen->addAdditionalAnnotations();
    }
    state.counters["added"] = double(map->annotations().size());
}
BENCHMARK(BM_FillTick)->Unit(benchmark::kMillisecond);

void BM_MovePlanes100(benchmark::State &state)
{
    Bench bench(100);
    bench.ticks(5);
    bench.screen->updatePlaneCountLabel();
    state.counters["inView"] = bench.screen->visiblePlaneCount();
    for (auto _ : state)
        bench.screen->movePlanes();
}
BENCHMARK(BM_MovePlanes100)->Unit(benchmark::kMillisecond);

void BM_PlaneCountLabel(benchmark::State &state)
{
    Bench bench(100);
    bench.screen->updateScreen(false);
    for (auto _ : state)
        bench.screen->updatePlaneCountLabel();
}
BENCHMARK(BM_PlaneCountLabel)->Unit(benchmark::kMicrosecond);

// --- the second engine ------------------------------------------------------------------------------

void BM_GSyncApply(benchmark::State &state)
{
    benchDiffApply<GBench>(state);
}
BENCHMARK(BM_GSyncApply)->Unit(benchmark::kMillisecond);

void BM_GFillTick(benchmark::State &state)
{
    GBench bench(400);
    auto *mc = bench.screen->mapController();
    for (auto _ : state) {
        state.PauseTiming();
        mc->removeAnnotations(bench.shownPlanes());
        bench.executor->clear();
        state.ResumeTiming();
        bench.screen->addAdditionalAnnotations();
    }
    state.counters["added"] = double(bench.shownPlanes().size());
}
BENCHMARK(BM_GFillTick)->Unit(benchmark::kMillisecond);

void BM_GFillTickAirportsHidden(benchmark::State &state)
{
    GBench bench(400);
    bench.fillToTheCap();
    for (auto _ : state)
        bench.screen->addAdditionalAnnotations();
    state.counters["shown"] = double(bench.shownPlanes().size());
}
BENCHMARK(BM_GFillTickAirportsHidden)->Unit(benchmark::kMicrosecond);

// The main thread's share: the rect query and the batch's apply (the positions are worked out
// on the global queue in between, measured by BM_GRelocation5000Estimates).
void BM_GRelocation5000(benchmark::State &state)
{
    GBench bench(5000);
    const QString main = QStringLiteral("com.apple.main-thread");
    const QString global = QStringLiteral("com.apple.root.default-qos");
    for (auto _ : state) {
        bench.screen->updatePlaneLocationsUsingThreadedCoord(false);
        state.PauseTiming();
        bench.executor->runAll(global);
        state.ResumeTiming();
        bench.executor->runAll(main);
    }
    bench.screen->updatePlaneCountLabel();
    state.counters["inView"] = bench.screen->visiblePlaneCount();
}
BENCHMARK(BM_GRelocation5000)->Unit(benchmark::kMillisecond);

void BM_GRelocation5000Estimates(benchmark::State &state)
{
    GBench bench(5000);
    std::vector<std::weak_ptr<QUILPlane>> planes;
    for (const auto &p : bench.list())
        planes.push_back(p);
    planes.resize(5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(KVGMapViewController::relocationsFor(planes, true, kvTimeManager::localTime(), 0.0));
}
BENCHMARK(BM_GRelocation5000Estimates)->Unit(benchmark::kMillisecond);

void BM_GMovePlanes100(benchmark::State &state)
{
    GBench bench(100);
    bench.ticks(5);
    bench.screen->updatePlaneCountLabel();
    state.counters["inView"] = bench.screen->visiblePlaneCount();
    state.counters["shown"] = double(bench.shownPlanes().size());
    for (auto _ : state) {
        bench.screen->movePlanes();
        bench.executor->runAll(); // the markers follow
    }
}
BENCHMARK(BM_GMovePlanes100)->Unit(benchmark::kMillisecond);

void BM_GPurge(benchmark::State &state)
{
    GBench bench(400);
    for (auto _ : state) {
        state.PauseTiming();
        bench.fillToTheCap();
        state.ResumeTiming();
        bench.screen->purgeOldPlanes();
    }
}
BENCHMARK(BM_GPurge)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data, cache;
    qputenv("KORVANE_DATA_DIR", data.path().toUtf8());
    qputenv("KORVANE_CACHE_DIR", cache.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
