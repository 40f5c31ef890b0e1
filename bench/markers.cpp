// Marker image rendering: the rotated, coloured icon with its shadow, from the cache and drawn
// anew.
#include "core/kvPlaneMarkerManager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

const QString kIcon = QStringLiteral("B737");
const QString kColour = QStringLiteral("R");

void BM_RotatedImageCacheHit(benchmark::State &state)
{
    auto &manager = kvPlaneMarkerManager::sharedInstance();
    manager.rotatedImageNamed(kIcon, 270, kColour);
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.rotatedImageNamed(kIcon, 270, kColour));
}
BENCHMARK(BM_RotatedImageCacheHit)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A miss draws the image and writes it to the memory and disk caches; the caches are emptied
// outside the timed part.
void BM_RotatedImageCacheMiss(benchmark::State &state)
{
    auto &manager = kvPlaneMarkerManager::sharedInstance();
    int heading = 0;
    for (auto _ : state) {
        state.PauseTiming();
        manager.invalidateCache();
        heading = (heading + 10) % 360;
        state.ResumeTiming();
        benchmark::DoNotOptimize(manager.rotatedImageNamed(kIcon, heading, kColour));
    }
}
BENCHMARK(BM_RotatedImageCacheMiss)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A private cache folder, so that the benchmark never touches the user's marker cache.
    QTemporaryDir cache;
    qputenv("KORVANE_CACHE_DIR", cache.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
