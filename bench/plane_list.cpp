// The plane list and the older search screen at 15,000 aircraft in the feed's store.
//
// GlobalGrid: the grid's worldwide list as the toggle loads it (read from the store, one
// snapshot per aircraft, sorted by registration, the grid reset). HeaderSort: one header tap
// on that list (a text and a number column). OlderSearchKeystroke: one keystroke of the older
// search over the whole list, its keys folded when the list was built (ListBuild shows that
// one-off cost), results table reloaded.
//
//   build-*/bench/bench_plane_list --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "bench/OffscreenBenchmarkMain.h"
#include "core/feed/FeedReply.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/search/KVPlaneList.h"
#include "core/search/KVPlaneListSearch.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "screens/grid/QUILGridViewController.h"
#include "screens/oldsearch/searchTableView.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

constexpr int kAircraft = 15000;

// A feed whose store holds 15,000 aircraft spread over the world.
kvLiveDataManager &worldFeed()
{
    static kvLiveDataManager *feed = [] {
        static const char *airlines[] = {"BA", "LH", "AF", "KL", "UA", "DL", "EK", "SQ", "QF", "LX"};
        static const char *callsigns[] = {"BAW", "DLH", "AFR", "KLM", "UAL", "DAL", "UAE", "SIA", "QFA", "SWR"};
        auto reply = std::make_shared<FeedReply>();
        reply->serial = FeedReply::nextSerial();
        for (int i = 0; i < kAircraft; ++i) {
            FeedRow row;
            row.adsHex = QStringLiteral("%1").arg(0x400000 + i * 37, 6, 16, QLatin1Char('0')).toUpper();
            row.planeActualFlightNo = QString::fromLatin1(airlines[i % 10]) + QString::number(i % 3000 + 1);
            row.planeFlightNo = QString::fromLatin1(callsigns[i % 10]) + QString::number(i % 3000 + 1);
            // Registrations in a scrambled order, so the sort has work to do.
            row.planeReg = QStringLiteral("G-%1").arg((i * 7919) % 46656, 4, 36, QLatin1Char('A')).toUpper();
            row.planeType = QStringLiteral("A320");
            row.planeRoute = QStringLiteral("LHR-JFK");
            row.lat = -60 + (i * 0.0071) - 120 * std::floor(i * 0.0071 / 120);
            row.lon = -180 + std::fmod(i * 0.37, 360.0);
            row.altitude = (i * 131) % 41000;
            row.speed = (i * 17) % 520;
            row.heading = i % 360;
            reply->rows.push_back(row);
        }
        auto *made = new kvLiveDataManager;
        made->setMainDictionary(reply);
        made->parseLiveData(false, true);
        QElapsedTimer waited;
        waited.start();
        while (made->planeCount() < kAircraft && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        return made;
    }();
    return *feed;
}

KVScreenContext benchContext()
{
    KVScreenContext ctx = KVScreenContext::shared();
    ctx.feed = &worldFeed();
    return ctx;
}

void GlobalGrid(benchmark::State &state)
{
    QUILGridViewController grid;
    grid.setContext(benchContext());
    grid.setBoundsArray(platform::GeoBounds{52, 50, 1, -1});
    grid.view()->resize(480, 800);
    for (auto _ : state) {
        grid.loadGlobalData();
        benchmark::DoNotOptimize(grid.gridContent().data());
    }
    state.counters["aircraft"] = double(grid.gridContent().size());
}
BENCHMARK(GlobalGrid)->Unit(benchmark::kMillisecond);

void HeaderSort(benchmark::State &state)
{
    QUILGridViewController grid;
    grid.setContext(benchContext());
    grid.view()->resize(480, 800);
    grid.loadGlobalData();
    const QUILGridColumn::Field field =
        state.range(0) == 0 ? QUILGridColumn::Field::PlaneFlightNo : QUILGridColumn::Field::Altitude;
    for (auto _ : state) {
        grid.sortData(field); // alternately ascending and descending, as taps do
        benchmark::DoNotOptimize(grid.gridContent().data());
    }
    state.counters["aircraft"] = double(grid.gridContent().size());
    state.SetLabel(state.range(0) == 0 ? "callsign" : "altitude");
}
BENCHMARK(HeaderSort)->Unit(benchmark::kMillisecond)->DenseRange(0, 1);

void OlderSearchKeystroke(benchmark::State &state)
{
    auto *search = new searchTableView;
    search->setContext(benchContext());
    platform::NavigationController navigation(search);
    navigation.view()->resize(480, 800);
    navigation.view()->show();
    search->viewDidAppear(false);
    const QString phrases[] = {QStringLiteral("G-"), QStringLiteral("ba1"), QStringLiteral("BAW12"), QStringLiteral("zz")};
    const QString &phrase = phrases[state.range(0)];
    std::size_t found = 0;
    for (auto _ : state) {
        search->filterContentForSearchText(phrase);
        found += search->filteredListContent().size();
    }
    state.counters["aircraft"] = double(search->listContent().size());
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
    state.SetLabel(phrase.toStdString());
}
// "G-" matches every aircraft (the worst case), "zz" none.
BENCHMARK(OlderSearchKeystroke)->Unit(benchmark::kMillisecond)->DenseRange(0, 3);

void ListBuild(benchmark::State &state)
{
    const std::vector<std::shared_ptr<QUILPlane>> planes = KVPlaneList::all(worldFeed().getPlaneArray());
    for (auto _ : state) {
        KVPlaneListSearch keys(planes);
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(ListBuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return runOffscreenBenchmarks(argc, argv); }
