// The reference lookups that the detail screens and the airport board call most, on the
// shipped kvlookup.db. Each iteration is one lookup, so the reported time is the time per
// lookup: over a page of codes that the lookup cache already holds, and (the Uncached case) with
// the cache emptied first, which costs one open, prepare, step, finalize and close.
//
//   build-*/bench/bench_lookups --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "core/lookup/KVFlightDataManager.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// A page of an airport board: the codes it resolves, cycled so the file's pages stay cached.
const QStringList kAirports = {"LHR", "JFK", "FRA", "CDG", "EGLL", "KJFK", "AMS", "DXB", "SIN", "LAX"};
const QStringList kAirlines = {"BA", "LH", "AF", "KL", "BAW", "DLH", "UA", "DAL", "EK", "SQ"};
const QStringList kTypes = {"B738", "A320", "A388", "B77W", "E190", "CRJ9", "DH8D", "C172", "B789", "A21N"};

void airportFullName(benchmark::State &state)
{
    KVFlightDataManager &manager = KVFlightDataManager::sharedInstance();
    qsizetype i = 0;
    for (auto _ : state) {
        auto name = manager.getAirportFullName(kAirports.at(i++ % kAirports.size()));
        benchmark::DoNotOptimize(name);
        if (!name)
            state.SkipWithError("airport not found");
    }
}
BENCHMARK(airportFullName);

void airlineName(benchmark::State &state)
{
    KVFlightDataManager &manager = KVFlightDataManager::sharedInstance();
    qsizetype i = 0;
    for (auto _ : state) {
        auto name = manager.getAirlineName(kAirlines.at(i++ % kAirlines.size()));
        benchmark::DoNotOptimize(name);
        if (!name)
            state.SkipWithError("airline not found");
    }
}
BENCHMARK(airlineName);

void aircraftFullNameArray(benchmark::State &state)
{
    KVFlightDataManager &manager = KVFlightDataManager::sharedInstance();
    qsizetype i = 0;
    for (auto _ : state) {
        auto names = manager.getAircraftFullNameArray(kTypes.at(i++ % kTypes.size()));
        benchmark::DoNotOptimize(names);
        if (!names)
            state.SkipWithError("aircraft type not found");
    }
}
BENCHMARK(aircraftFullNameArray);

// The same lookup with nothing remembered: one open, prepare, step, finalize and close each.
void airportFullNameUncached(benchmark::State &state)
{
    KVFlightDataManager &manager = KVFlightDataManager::sharedInstance();
    qsizetype i = 0;
    for (auto _ : state) {
        manager.clearLookupCache();
        auto name = manager.getAirportFullName(kAirports.at(i++ % kAirports.size()));
        benchmark::DoNotOptimize(name);
    }
}
BENCHMARK(airportFullNameUncached);

// A route of three airports, as the route cells resolve it: three lookups.
void routeTextArray(benchmark::State &state)
{
    KVFlightDataManager &manager = KVFlightDataManager::sharedInstance();
    for (auto _ : state) {
        auto names = manager.getRouteTextArray(QStringLiteral("LHR-FRA-JFK"), true);
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(routeTextArray);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
