// The live feed's hot paths on a whole-world reply of about 15,000 aircraft built by the
// simulator library:
//  - parse and merge: kvFeedParser (simdjson) against a QJsonDocument baseline that reads the
//    same bytes into the same rows and merges them the same way; every queue runs by hand on
//    this thread, so the figures are one core's work. Counters split the total into the parse
//    (off the main thread in the application), the main thread's share and the merge.
//  - getPlaneArray with the filter on;
//  - resident size of the store;
//  - estimateCoord for 100 aircraft.
//
// The parse-and-merge figures are this thread's CPU time (see Clock).
//
// Run: build-*/bench/bench_feed --benchmark_counters_tabular=true
#include "core/feed/kvFeedParser.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/filter/kvFilterManager.h"
#include "core/settings/kvSettingsManager.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Value.h"

#include "tools/feedsim/src/Airports.h"
#include "tools/feedsim/src/Render.h"
#include "tools/feedsim/src/World.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <cstdio>
#include <fstream>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {

// The work of this thread, on its own CPU clock: every queue runs by hand on this thread, so
// this is one core's work, and time the thread spends preempted by other processes on a busy
// machine does not count.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};

const QString kMainLabel = QStringLiteral("com.apple.main-thread");

// Runs queued steps on the benchmark's thread in the order posted, with no more bookkeeping than
// a thread pool's queue: the figures are the work of one core. Main-queue steps are kept apart
// so that the main thread's share can be timed.
class InlineExecutor : public platform::Executor
{
public:
    void post(const QString &label, std::function<void()> step) override
    {
        std::lock_guard guard(m_mutex);
        (label == kMainLabel ? m_main : m_other).push_back(std::move(step));
    }
    bool isManual() const override { return true; }

    std::size_t runOthers() { return run(m_other); }
    std::size_t runMain() { return run(m_main); }
    void runAll()
    {
        while (runOthers() + runMain() > 0) {
        }
    }

private:
    std::size_t run(std::deque<std::function<void()>> &steps)
    {
        std::size_t count = 0;
        for (;;) {
            std::function<void()> step;
            {
                std::lock_guard guard(m_mutex);
                if (steps.empty())
                    return count;
                step = std::move(steps.front());
                steps.pop_front();
            }
            step();
            ++count;
        }
    }

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_main;
    std::deque<std::function<void()>> m_other;
};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Replies {
    QByteArray first; // the world at t
    QByteArray next;  // the same world 120 s later
    qsizetype aircraft = 0;
};

const Replies &replies()
{
    static const Replies built = [] {
        Replies r;
        const auto airports = feedsim::loadAirports(FEEDSIM_DEFAULT_RESOURCES_DIR "/airports.json");
        if (airports.airports.empty()) {
            std::fprintf(stderr, "no airports: %s\n", airports.error.c_str());
            std::abort();
        }
        feedsim::WorldOptions options;
        options.seed = 42;
        options.aircraft = 15000;
        feedsim::World world(options, airports.airports);
        feedsim::FeedQuery query;
        query.iata = true;
        query.faa = true;
        const auto s1 = world.advanceTo(1700000000);
        const std::string a = feedsim::renderFeed(*s1, query);
        const auto s2 = world.advanceTo(1700000120);
        const std::string b = feedsim::renderFeed(*s2, query);
        r.first = QByteArray(a.data(), qsizetype(a.size()));
        r.next = QByteArray(b.data(), qsizetype(b.size()));
        r.aircraft = kvFeedParser::parse(r.first).planes->count();
        return r;
    }();
    return built;
}

// The baseline: the same rows read through QJsonDocument with the same checks.
FeedReplyPtr parseWithQJson(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return nullptr;
    const QJsonValue planesValue = doc.object().value(QLatin1String("planes"));
    if (!planesValue.isObject())
        return nullptr;
    const QJsonObject planes = planesValue.toObject();
    auto reply = std::make_shared<FeedReply>();
    reply->rows.reserve(size_t(planes.size()));
    QHash<QString, qsizetype> index;
    index.reserve(planes.size());
    for (auto it = planes.constBegin(); it != planes.constEnd(); ++it) {
        const QJsonValue value = it.value();
        if (!value.isArray()) {
            ++reply->skippedRows;
            continue;
        }
        const QJsonArray a = value.toArray();
        bool fits = a.size() >= 13;
        for (int i = 0; fits && i < 13; ++i) {
            const bool text = i <= 3 || i == 10 || i == 12;
            fits = text ? a.at(i).isString() : a.at(i).isDouble();
        }
        if (!fits) {
            ++reply->skippedRows;
            continue;
        }
        FeedRow row;
        row.adsHex = it.key();
        row.planeType = a.at(0).toString();
        row.planeRoute = a.at(1).toString();
        row.planeReg = a.at(2).toString();
        row.planeFlightNo = a.at(3).toString();
        row.lat = a.at(4).toDouble();
        row.lon = a.at(5).toDouble();
        row.altitude = a.at(6).toDouble();
        row.heading = a.at(7).toDouble();
        row.speed = a.at(8).toDouble();
        row.mtime = a.at(9).toDouble();
        row.squawk = a.at(10).toString();
        row.dataType = platform::intValue(a.at(11).toDouble());
        row.planeActualFlightNo = a.at(12).toString();
        const auto existing = index.constFind(row.adsHex);
        if (existing != index.cend()) {
            reply->rows[size_t(*existing)] = std::move(row);
            continue;
        }
        index.insert(row.adsHex, qsizetype(reply->rows.size()));
        reply->rows.push_back(std::move(row));
    }
    reply->setIndexByHex(std::move(index));
    return reply;
}

enum class Parser { Simdjson, QJson };

struct Split {
    double parse = 0, main = 0, merge = 0, total = 0;
};

// One reply through the parse and the merge, every queue run by hand on this thread. The
// simdjson parse shares the texts of the feed's last reply (mainDictionary), as the feed does.
// The last reply is then freed by a global-queue task, counted with the merge.
Split parseAndMerge(Parser parser, kvLiveDataManager &feed, InlineExecutor &executor, const QByteArray &body)
{
    Split s;
    const auto start = Clock::now();
    FeedReplyPtr planes;
    if (parser == Parser::Simdjson) {
        const FeedReplyPtr previous = feed.mainDictionary();
        planes = kvFeedParser::parse(body, previous.get()).planes;
    } else {
        planes = parseWithQJson(body);
    }
    s.parse = msSince(start);

    const auto mainStart = Clock::now();
    feed.setMainDictionary(std::move(planes));
    feed.parseLiveData(false, true);
    s.main = msSince(mainStart);

    const auto mergeStart = Clock::now();
    executor.runOthers(); // the merge tasks, the removal pass, the completion, the old reply's release
    s.merge = msSince(mergeStart);

    // New aircraft finish their creation on the main queue; that is main-thread work too.
    const auto mainTasks = Clock::now();
    executor.runMain();
    s.main += msSince(mainTasks);
    executor.runAll();

    s.total = msSince(start);
    return s;
}

void report(benchmark::State &state, const Split &sum, int64_t runs)
{
    const double n = double(runs);
    state.counters["parse_ms"] = sum.parse / n;
    state.counters["main_ms"] = sum.main / n;
    state.counters["merge_ms"] = sum.merge / n;
    state.counters["aircraft"] = double(replies().aircraft);
    state.counters["reply_MB"] = double(replies().first.size()) / (1024.0 * 1024.0);
}

// Steady state: the store already holds the world; each reply updates it (whole-world replies
// 120 s apart, so positions move and a few aircraft come and go).
void BM_ParseMergeUpdate(benchmark::State &state, Parser parser)
{
    const Replies &r = replies();
    auto executor = std::make_shared<InlineExecutor>();
    platform::ScopedExecutor scoped(executor);
    kvLiveDataManager feed;
    parseAndMerge(parser, feed, *executor, r.first);

    Split sum;
    int64_t runs = 0;
    bool odd = true;
    for (auto _ : state) {
        const Split s = parseAndMerge(parser, feed, *executor, odd ? r.next : r.first);
        odd = !odd;
        state.SetIterationTime(s.total / 1000.0);
        sum.parse += s.parse;
        sum.main += s.main;
        sum.merge += s.merge;
        ++runs;
    }
    report(state, sum, runs);
}

// Cold start: an empty store takes the whole world (every aircraft is created).
void BM_ParseMergeFirst(benchmark::State &state, Parser parser)
{
    const Replies &r = replies();
    auto executor = std::make_shared<InlineExecutor>();
    platform::ScopedExecutor scoped(executor);
    Split sum;
    int64_t runs = 0;
    for (auto _ : state) {
        auto feed = std::make_unique<kvLiveDataManager>();
            const Split s = parseAndMerge(parser, *feed, *executor, r.first);
        state.SetIterationTime(s.total / 1000.0);
        sum.parse += s.parse;
        sum.main += s.main;
        sum.merge += s.merge;
        ++runs;
        feed.reset();
        executor->runAll();
    }
    report(state, sum, runs);
}

void BM_GetPlaneArrayFiltered(benchmark::State &state)
{
    const Replies &r = replies();
    auto executor = std::make_shared<InlineExecutor>();
    platform::ScopedExecutor scoped(executor);
    kvLiveDataManager feed;
    parseAndMerge(Parser::Simdjson, feed, *executor, r.first);

    auto &filter = kvFilterManager::sharedInstance();
    filter.setKvFilterSet(true);
    filter.setKvTypeFilter(QStringLiteral("A3,B7,E1"));
    filter.setKvAirlineFilter(QStringLiteral("A,B"));
    filter.setKvMinHeight(QStringLiteral("10000"));
    filter.setKvMaxSpeed(QStringLiteral("600"));
    qsizetype passed = 0;
    for (auto _ : state) {
        const auto planes = feed.getPlaneArray();
        passed = planes.size();
        benchmark::DoNotOptimize(planes.data());
    }
    filter.setKvFilterSet(false);
    state.counters["aircraft"] = double(feed.planeCount());
    state.counters["passed"] = double(passed);
}

void BM_GetPlaneArrayUnfiltered(benchmark::State &state)
{
    const Replies &r = replies();
    auto executor = std::make_shared<InlineExecutor>();
    platform::ScopedExecutor scoped(executor);
    kvLiveDataManager feed;
    parseAndMerge(Parser::Simdjson, feed, *executor, r.first);
    for (auto _ : state) {
        const auto planes = feed.getPlaneArray();
        benchmark::DoNotOptimize(planes.data());
    }
    state.counters["aircraft"] = double(feed.planeCount());
}

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Resident size of a store of the whole world: the aircraft objects, the store's table and the
// last reply's rows, which the feed keeps as mainDictionary (texts are shared between them).
void BM_StoreResidentSize(benchmark::State &state)
{
    const Replies &r = replies();
    auto executor = std::make_shared<InlineExecutor>();
    platform::ScopedExecutor scoped(executor);
    // Warm the parser's buffers so that they do not count.
    kvFeedParser::parse(r.first);
    double perAircraft = 0;
    long delta = 0;
    qsizetype count = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const long before = residentBytes();
        auto feed = std::make_unique<kvLiveDataManager>();
            parseAndMerge(Parser::Simdjson, *feed, *executor, r.first);
        malloc_trim(0);
        delta = residentBytes() - before;
        count = feed->planeCount();
        perAircraft = double(delta) / double(count);
        state.PauseTiming();
        feed.reset();
        executor->runAll();
        state.ResumeTiming();
    }
    state.counters["aircraft"] = double(count);
    state.counters["store_MB"] = double(delta) / (1024.0 * 1024.0);
    state.counters["bytes_per_aircraft"] = perAircraft;
}

void BM_EstimateCoord100(benchmark::State &state)
{
    const Replies &r = replies();
    auto executor = std::make_shared<InlineExecutor>();
    platform::ScopedExecutor scoped(executor);
    kvLiveDataManager feed;
    parseAndMerge(Parser::Simdjson, feed, *executor, r.first);
    kvSettingsManager::sharedInstance().setMoveShips(1);
    auto planes = feed.getPlaneArray();
    planes.resize(std::min<qsizetype>(100, planes.size()));
    for (auto _ : state) {
        for (const auto &plane : planes)
            benchmark::DoNotOptimize(plane->estimateCoord());
    }
    state.counters["aircraft"] = double(planes.size());
}

} // namespace

BENCHMARK_CAPTURE(BM_ParseMergeUpdate, simdjson, Parser::Simdjson)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ParseMergeUpdate, qjsondocument_baseline, Parser::QJson)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ParseMergeFirst, simdjson, Parser::Simdjson)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ParseMergeFirst, qjsondocument_baseline, Parser::QJson)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetPlaneArrayFiltered)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetPlaneArrayUnfiltered)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StoreResidentSize)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EstimateCoord100)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QTemporaryDir dataDir;
    qputenv("KORVANE_DATA_DIR", dataDir.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
