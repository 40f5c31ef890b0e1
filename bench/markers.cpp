// Marker image rendering: the rotated, coloured icon with its shadow, from the cache and drawn
// anew.
//
//   build-annot/bench/bench_markers
#include "core/markers/kvPlaneMarkerManager.h"

#include "bench/OffscreenBenchmarkMain.h"

#include <benchmark/benchmark.h>


#include <algorithm>
#include <ctime>
#include <chrono>
#include <future>
#include <vector>

namespace {

const QString kIcon = QStringLiteral("B737");

// CPU time of the calling thread, in microseconds (unaffected by other processes' load).
double threadCpuMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// Waits until the disk queue has run everything queued so far, on its own thread (as in the
// application, where nothing waits for it).
void waitForDiskQueue(kvPlaneMarkerManager &manager)
{
    std::promise<void> done;
    manager.diskQueue()->async([&done] { done.set_value(); });
    done.get_future().wait();
}
const QString kColour = QStringLiteral("R");

void BM_RotatedImageCacheHit(benchmark::State &state)
{
    auto &manager = kvPlaneMarkerManager::sharedInstance();
    manager.rotatedImageNamed(kIcon, 270, kColour);
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.rotatedImageNamed(kIcon, 270, kColour));
}
BENCHMARK(BM_RotatedImageCacheHit)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A miss draws the image, keeps it in memory and queues its disk copy; the caches are emptied
// and the disk queue is drained outside the timed part.
void BM_RotatedImageCacheMiss(benchmark::State &state)
{
    auto &manager = kvPlaneMarkerManager::sharedInstance();
    int heading = 0;
    std::vector<double> times;
    std::vector<double> cpuTimes;
    for (auto _ : state) {
        state.PauseTiming();
        manager.invalidateCache();
        waitForDiskQueue(manager);
        heading = (heading + 10) % 360;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = threadCpuMicros();
        benchmark::DoNotOptimize(manager.rotatedImageNamed(kIcon, heading, kColour));
        cpuTimes.push_back(threadCpuMicros() - cpu0);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(cpuTimes.begin(), cpuTimes.end());
    state.counters["call_cpu_median_us"] = cpuTimes.empty() ? 0.0 : cpuTimes[cpuTimes.size() / 2];
    // The time of the call alone (the timer pauses around the set-up, which costs more).
    std::sort(times.begin(), times.end());
    state.counters["call_median_us"] = times.empty() ? 0.0 : times[times.size() / 2];
    state.counters["call_p90_us"] = times.empty() ? 0.0 : times[times.size() * 9 / 10];
}
BENCHMARK(BM_RotatedImageCacheMiss)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The whole cost of a miss including its disk copy (encode, write, flush), for comparison: the
// calling thread no longer pays the part after the drawing.
void BM_RotatedImageMissAndDiskWrite(benchmark::State &state)
{
    auto &manager = kvPlaneMarkerManager::sharedInstance();
    int heading = 0;
    for (auto _ : state) {
        state.PauseTiming();
        manager.invalidateCache();
        waitForDiskQueue(manager);
        heading = (heading + 10) % 360;
        state.ResumeTiming();
        benchmark::DoNotOptimize(manager.rotatedImageNamed(kIcon, heading, kColour));
        waitForDiskQueue(manager);
    }
}
BENCHMARK(BM_RotatedImageMissAndDiskWrite)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
