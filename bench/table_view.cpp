// The table view with 15,000 rows, offscreen, 390 x 844 points at scale 2: subtitle cells with a
// title, a detail line and a disclosure chevron, row heights answered by the delegate.
//
// - BM_TableViewFirstPaint15000: a new table gets its data source (15,000 heights asked, the
//   cells in view made) and is drawn for the first time.
// - BM_TableViewReloadData15000: reloadData() on a shown table (the model of heights rebuilt,
//   the cells in view configured again from the reuse pool).
// - BM_TableViewScrollStep: one scroll step of 37 points (rows leaving and entering, cells
//   reused) and the repaint that the event loop then runs; BM_TableViewScrollStepFullRedraw
//   redraws the whole visible area instead, for comparison.
//
//   build/bench/bench_table_view
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include "bench/OffscreenBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <memory>

using namespace platform;

namespace {

constexpr int kRows = 15000;
const QSize kScreen(390, 844);

class BenchSource : public TableViewDataSource, public TableViewDelegate
{
public:
    BenchSource()
    {
        titles.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            titles << QStringLiteral("BAW%1 London Heathrow - New York JFK").arg(100 + i);
    }
    int numberOfRowsInSection(TableView *, int) override { return kRows; }
    TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &path) override
    {
        auto *cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Cell"));
        if (!cell) {
            cell = new TableViewCell(TableViewCellStyle::Subtitle, QStringLiteral("Cell"));
            cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        }
        cell->textLabel()->setText(titles.at(path.row));
        cell->detailTextLabel()->setText(QStringLiteral("Boeing 777-300ER, FL%1").arg(300 + path.row % 100));
        return cell;
    }
    qreal heightForRowAtIndexPath(TableView *, const IndexPath &path) override { return path.row % 7 ? 44 : 56; }

    QStringList titles;
};

QImage frame()
{
    QImage image(kScreen * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    return image;
}

void BM_TableViewFirstPaint15000(benchmark::State &state)
{
    BenchSource source;
    QWidget window;
    window.resize(kScreen);
    window.show();
    QImage image = frame();
    for (auto _ : state) {
        auto *table = new TableView(TableViewStyle::Plain, &window);
        table->setGeometry(QRect(QPoint(0, 0), kScreen));
        table->setDataSource(&source);
        table->setDelegate(&source);
        table->show();
        {
            QPainter painter(&image);
            table->render(&painter);
        }
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        delete table;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TableViewFirstPaint15000)->Unit(benchmark::kMillisecond);

void BM_TableViewReloadData15000(benchmark::State &state)
{
    BenchSource source;
    QWidget window;
    window.resize(kScreen);
    auto *table = new TableView(TableViewStyle::Plain, &window);
    table->setGeometry(QRect(QPoint(0, 0), kScreen));
    table->setDataSource(&source);
    table->setDelegate(&source);
    window.show();
    for (auto _ : state) {
        table->reloadData();
        benchmark::DoNotOptimize(table->visibleCells().size());
    }
}
BENCHMARK(BM_TableViewReloadData15000)->Unit(benchmark::kMillisecond);

// A table of the bench source in a shown window, drawn once.
struct ShownBenchTable
{
    ShownBenchTable()
    {
        window.resize(kScreen);
        table = new TableView(TableViewStyle::Plain, &window);
        table->setGeometry(QRect(QPoint(0, 0), kScreen));
        table->setDataSource(&source);
        table->setDelegate(&source);
        window.show();
        QCoreApplication::processEvents();
    }
    // The next scroll position, 37 points further, back to the top at the end.
    qreal step()
    {
        offset += 37;
        if (offset > table->contentSize().height() - kScreen.height())
            offset = 0;
        return offset;
    }

    BenchSource source;
    QWidget window;
    TableView *table = nullptr;
    qreal offset = 0;
};

// What the main thread does for one step: the layout, then the repaint that the event loop runs
// for the window (the moved pixels are kept; the uncovered strip and the new rows are drawn).
void BM_TableViewScrollStep(benchmark::State &state)
{
    ShownBenchTable shown;
    for (auto _ : state) {
        shown.table->setContentOffset(QPointF(0, shown.step()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
}
BENCHMARK(BM_TableViewScrollStep)->Unit(benchmark::kMicrosecond);

// For comparison: the same step followed by a redraw of the whole visible area.
void BM_TableViewScrollStepFullRedraw(benchmark::State &state)
{
    ShownBenchTable shown;
    QImage image = frame();
    for (auto _ : state) {
        shown.table->setContentOffset(QPointF(0, shown.step()));
        QPainter painter(&image);
        shown.table->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TableViewScrollStepFullRedraw)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
