// The search screen's keystroke and the airport board's heavy moments.
//
// Keystroke: one phrase over 15,000 aircraft and the shipped airport list (7,184 airports), with
// the keys folded once when the index is made (IndexBuild shows that one-off cost). Board: a hub's
// reply of 300 rows per side read into rows, and one frame of 15 rows in mid-turn drawn.
//
//   build-*/bench/bench_search_board --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "bench/OffscreenBenchmarkMain.h"
#include "core/board/KVAirportBoardData.h"
#include "core/model/QUILPlane.h"
#include "core/search/KVSearchIndex.h"
#include "map/KVMapBaseViewController.h"
#include "platform/foundation/Bundle.h"
#include "screens/board/KVFlapView.h"
#include "screens/board/QUILAirportViewCell.h"

#include <QJsonDocument>
#include <QPainter>
#include <QWidget>

namespace {

// Builds count aircraft from made-up feed rows. The hex code is 0x400000 + 37·i as six upper-case
// digits, so for 15,000 aircraft the largest is 4877D3 and every code begins with 4. Flight
// numbers repeat every 3,000 aircraft: i = 12 gives "AF13" and "AFR13". Registrations are i in
// base 36, padded with 'A' to four characters, so i = 0 gives "G-AAA0", and every registration
// begins with "G-".
QList<std::shared_ptr<QUILPlane>> makePlanes(int count)
{
    static const char *airlines[] = {"BA", "LH", "AF", "KL", "UA", "DL", "EK", "SQ", "QF", "LX"};
    static const char *callsigns[] = {"BAW", "DLH", "AFR", "KLM", "UAL", "DAL", "UAE", "SIA", "QFA", "SWR"};
    QList<std::shared_ptr<QUILPlane>> planes;
    for (int i = 0; i < count; ++i) {
        FeedRow row;
        row.adsHex = QStringLiteral("%1").arg(0x400000 + i * 37, 6, 16, QLatin1Char('0')).toUpper();
        row.planeActualFlightNo = QString::fromLatin1(airlines[i % 10]) + QString::number(i % 3000 + 1);
        row.planeFlightNo = QString::fromLatin1(callsigns[i % 10]) + QString::number(i % 3000 + 1);
        row.planeReg = QStringLiteral("G-%1").arg(i, 4, 36, QLatin1Char('A')).toUpper();
        row.planeRoute = QStringLiteral("LHR-JFK");
        planes.append(QUILPlane::create(row));
    }
    return planes;
}

// Read from the bundled airports.json on the first call only; later calls return the same list, so
// only the first caller pays for parsing it.
const QList<std::shared_ptr<QUILAirport>> &shippedAirports()
{
    static const auto airports =
        KVMapBaseViewController::airportsFromJson(platform::Bundle::dataForResource(QStringLiteral("airports"), QStringLiteral("json")));
    return airports;
}

void Keystroke(benchmark::State &state)
{
    // The index is built before the loop, so only search and ranking are timed.
    const KVSearchIndex index(makePlanes(15000), shippedAirports());
    const QString phrases[] = {QStringLiteral("BA1"), QStringLiteral("zür"), QStringLiteral("G-"), QStringLiteral("4")};
    const QString &phrase = phrases[state.range(0)];
    std::size_t found = 0;
    for (auto _ : state) {
        auto results = index.search(phrase);
        KVSearchIndex::rank(results);
        // The running total divided by the iteration count (kAvgIterations) gives the average
        // matches per keystroke.
        found += results.size();
        benchmark::DoNotOptimize(results);
    }
    state.counters["airports"] = double(shippedAirports().size());
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
    state.SetLabel(phrase.toStdString());
}
// Arguments: "BA1", "zür", "G-" and "4" (every aircraft's hex code begins with 4: the worst case).
BENCHMARK(Keystroke)->Unit(benchmark::kMillisecond)->DenseRange(0, 3);

void IndexBuild(benchmark::State &state)
{
    const auto planes = makePlanes(15000);
    for (auto _ : state) {
        KVSearchIndex index(planes, shippedAirports());
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(IndexBuild)->Unit(benchmark::kMillisecond);

// Returns JSON text {"arr":[...],"dep":[...]} with rows entries on each side. For i = 5 an entry
// has flight BA5, times "09:05" and "10:05", status 1, "+5 min" and adshex "4CA005".
QByteArray hubReply(int rows)
{
    QByteArray out = "{\"arr\":[";
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < rows; ++i) {
            // A comma goes before every entry except the first of each array.
            if (i)
                out += ',';
            out += QStringLiteral("{\"flightno_new\":\"BA%1\",\"depapt\":\"JFK\",\"arrapt\":\"LHR\",\"arr_time\":\"09:%2\","
                                  "\"dep_time\":\"10:%2\",\"status\":%3,\"ETA_diff\":\"+%4 min\",\"adshex\":\"4CA%5\"}")
                       .arg(i)
                       .arg(i % 60, 2, 10, QLatin1Char('0'))
                       .arg(i % 4)
                       .arg(i % 50)
                       .arg(i, 3, 16, QLatin1Char('0'))
                       .toUtf8();
        }
        // After the first side this closes "arr" and opens "dep"; after the second it closes the
        // array and the object.
        out += side == 0 ? "],\"dep\":[" : "]}";
    }
    return out;
}

void BoardReply300(benchmark::State &state)
{
    const QByteArray body = hubReply(300);
    for (auto _ : state) {
        // The reply is parsed from JSON again on every iteration, so parsing counts in the time;
        // losing any of the 300 arrivals marks the run as failed.
        const auto data = KVAirportBoardData::fromReply(QJsonDocument::fromJson(body));
        if (data.arrivals().size() != 300)
            state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BoardReply300)->Unit(benchmark::kMillisecond);

// One frame of a board whose 15 visible rows are all in the first half of their turn.
void TurningFrame15(benchmark::State &state)
{
    // The board is exactly 15 rows tall, and each cell has the board as its parent.
    QWidget board;
    board.resize(320, 15 * QUILAirportViewCell::kRowHeight);
    QList<QUILAirportViewCell *> cells;
    for (int i = 0; i < 15; ++i) {
        auto *cell = new QUILAirportViewCell(&board);
        cell->setGeometry(0, i * QUILAirportViewCell::kRowHeight, 320, QUILAirportViewCell::kRowHeight);
        cell->setFlightNo(QStringLiteral("BA%1").arg(100 + i));
        cell->setAirport(QStringLiteral("JFK"));
        cell->setTime(QStringLiteral("09:30"));
        cell->setStatus(i % 4);
        cell->prepareForFlip();
        cells << cell;
    }
    board.show();
    for (QUILAirportViewCell *cell : cells)
        cell->flip();
    QImage frame(board.size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        for (QUILAirportViewCell *cell : cells) {
            // Cells without a top-half view are left alone. The angle runs through 0 to 89 and
            // wraps, so step 95 gives 5.
            if (cell->topHalfFrontView())
                cell->topHalfFrontView()->setAngle(double(step % 90));
        }
        ++step;
        // The painter is made inside the loop, so it ends at the end of each iteration and each
        // frame's painting is finished before the next begins.
        QPainter painter(&frame);
        board.render(&painter);
    }
}
BENCHMARK(TurningFrame15)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return runOffscreenBenchmarks(argc, argv); }
