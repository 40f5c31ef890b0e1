// Speed of the maker-service simulator: whole-world replies for a busy sky, and the cost of moving
// the world forward.
#include "tools/feedsim/src/Airports.h"
#include "tools/feedsim/src/FeedSimServer.h"
#include "tools/feedsim/src/Render.h"
#include "tools/feedsim/src/World.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

// Fixed simulated start time shared by every server and world below; the benchmarks that move the
// clock step forward from it.
constexpr std::int64_t kStart = 1765000000;
const std::string kAirports = FEEDSIM_DEFAULT_RESOURCES_DIR "/airports.json";
// The whole-world request that both reply benchmarks post.
const std::string kWorldPath = "/APPAPI/planeUpdateFAA.php?routetype=ICAO&FAA=1&ts=0";

// Loads the airport list once per process and returns a copy on each call; a load that reports an
// error prints it and ends the process with status 1, while an empty list with no error passes
// through.
std::vector<feedsim::Airport> airports()
{
    static const std::vector<feedsim::Airport> list = [] {
        feedsim::AirportLoadResult r = feedsim::loadAirports(kAirports);
        if (!r.error.empty()) {
            std::fprintf(stderr, "bench_feedsim: %s\n", r.error.c_str());
            std::exit(1);
        }
        return std::move(r.airports);
    }();
    return list;
}

// Clock settings that hold the simulated time at t until they are replaced.
feedsim::ClockSettings frozenAt(std::int64_t t)
{
    feedsim::ClockSettings c;
    c.mode = feedsim::ClockSettings::Mode::Frozen;
    c.frozenAt = t;
    return c;
}

// One server per aircraft count, kept for the whole run.
feedsim::FeedSimServer &server(int aircraft)
{
    // Servers are keyed by aircraft count and live until the process ends, so benchmarks asking
    // for the same count share one server and whatever clock the last of them set.
    static std::map<int, std::unique_ptr<feedsim::FeedSimServer>> servers;
    // operator[] inserts an empty slot for a count not seen before, so a null slot marks the first
    // request for that count, which builds and starts the server.
    auto &slot = servers[aircraft];
    if (!slot) {
        feedsim::ServerOptions o;
        o.aircraft = aircraft;
        o.seed = 1;
        o.clock = frozenAt(kStart);
        o.airportsPath = kAirports;
        o.logToStderr = false;
        slot = std::make_unique<feedsim::FeedSimServer>(o);
        if (!slot->start()) {
            std::fprintf(stderr, "bench_feedsim: %s\n", slot->errorString().c_str());
            std::exit(1);
        }
    }
    return *slot;
}

// A new second of the world each time: advance, render and serve over loopback HTTP.
void BM_WholeWorldReply(benchmark::State &state)
{
    feedsim::FeedSimServer &s = server(int(state.range(0)));
    httplib::Client client("127.0.0.1", s.port());
    std::int64_t t = kStart;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Freezing the clock one second later on each iteration makes every request ask for a
        // second not asked before.
        s.setClock(frozenAt(++t));
        auto res = client.Post(kWorldPath);
        if (!res || res->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
        // Only the last reply's size is kept; reply_MB divides it by 1e6, not 1024².
        bytes = res->body.size();
        benchmark::DoNotOptimize(res->body.data());
    }
    // Taken after the loop, from the snapshot at the last second served.
    state.counters["aircraft"] = double(s.snapshot()->rows.size());
    state.counters["reply_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_WholeWorldReply)->Arg(5000)->Arg(15000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same second asked again: the rendered reply is reused.
void BM_WholeWorldReplyRepeated(benchmark::State &state)
{
    // No clock is set here, so the server answers at the second an earlier run of
    // BM_WholeWorldReply left it at, or at kStart if none ran.
    feedsim::FeedSimServer &s = server(int(state.range(0)));
    httplib::Client client("127.0.0.1", s.port());
    for (auto _ : state) {
        auto res = client.Post(kWorldPath);
        if (!res || res->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
        benchmark::DoNotOptimize(res->body.data());
    }
}
BENCHMARK(BM_WholeWorldReplyRepeated)->Arg(15000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoundsReply(benchmark::State &state)
{
    feedsim::FeedSimServer &s = server(15000);
    httplib::Client client("127.0.0.1", s.port());
    for (auto _ : state) {
        auto res = client.Post("/APPAPI/planeUpdateFAA.php?routetype=ICAO&bounds=60,35,30,-10&FAA=1");
        if (!res || res->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
        benchmark::DoNotOptimize(res->body.data());
    }
}
BENCHMARK(BM_BoundsReply)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PathReply(benchmark::State &state)
{
    feedsim::FeedSimServer &s = server(15000);
    const auto snap = s.snapshot();
    // Picks the row whose mtime is furthest past its leg's departure, so the path request covers
    // the longest track; with the strict comparison, ties keep the earlier row.
    const feedsim::Row *longest = &snap->rows.front();
    for (const feedsim::Row &r : snap->rows) {
        if (r.mtime - r.leg->departure > longest->mtime - longest->leg->departure)
            longest = &r;
    }
    const std::string path = "/APPAPI/planeFlightPath.php?adshex=" + longest->leg->airframe->hexText;
    httplib::Client client("127.0.0.1", s.port());
    for (auto _ : state) {
        auto res = client.Get(path);
        if (!res || res->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
        benchmark::DoNotOptimize(res->body.data());
    }
    // The counter is the elapsed time over kTrackIntervalS plus one: for example, 600 s elapsed at
    // a 60 s interval gives 11.
    state.counters["points"] = double((longest->mtime - longest->leg->departure) / feedsim::kTrackIntervalS + 1);
}
BENCHMARK(BM_PathReply)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RenderWholeWorld(benchmark::State &state)
{
    feedsim::WorldOptions o;
    o.aircraft = int(state.range(0));
    feedsim::World world(o, airports());
    const auto snap = world.advanceTo(kStart);
    feedsim::FeedQuery q;
    q.faa = true;
    // The snapshot is fixed, so only rendering is timed, not the advance.
    for (auto _ : state)
        benchmark::DoNotOptimize(feedsim::renderFeed(*snap, q));
    state.counters["aircraft"] = double(snap->rows.size());
}
BENCHMARK(BM_RenderWholeWorld)->Arg(15000)->Unit(benchmark::kMillisecond);

// Cost of moving the world forward, per airframe and simulated second: range(1) seconds a step.
void BM_WorldAdvance(benchmark::State &state)
{
    feedsim::WorldOptions o;
    o.aircraft = int(state.range(0));
    const std::int64_t step = state.range(1);
    feedsim::World world(o, airports());
    std::int64_t t = kStart;
    // The first advance happens before timing, so each timed call moves the world by exactly step
    // seconds.
    world.advanceTo(t);
    std::size_t airframes = world.fleet()->airframes().size();
    for (auto _ : state)
        benchmark::DoNotOptimize(world.advanceTo(t += step));
    // kIsRate divides the value by the elapsed time and kInvert turns that over, giving time per
    // airframe-second: for example, 15000 airframes at 60 s over 10 iterations count 9,000,000
    // units.
    state.counters["per_aircraft_sim_second"] =
        benchmark::Counter(double(airframes) * double(step) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorldAdvance)->Args({15000, 1})->Args({15000, 60})->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, which parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
