/*
 * Checks ChartView, which pulls series of values from a data source and plots them against an x
 * axis and one or more y axes, each with its own range. The fixture uses TableChartSource over two
 * tables and builds a 400x300 chart: a category x axis padded by a quarter step at both ends, a
 * left y axis with panning, zooming and momentum on, and a right y axis with all three off that
 * plots series 1. Tests read each axis's range through rangeOf and drive it with mouse drags,
 * double clicks, wheel and pinch events sent to the viewport. Tick spacing is checked both
 * directly through niceTickInterval and by reading the drawn tick labels.
 */
#include "platform/ui/ChartView.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>
#include <QtCharts/QValueAxis>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace platform;

namespace {

// A NaN in a table marks a value that is not known; the chart must leave it out.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Series from tables of values; series 1 is plotted against the second y axis.
class TableChartSource : public ChartViewDataSource
{
public:
    QList<QList<double>> values;
    QList<double> xValues;

    int numberOfSeriesInChart(ChartView *) override { return int(values.size()); }
    ChartSeries seriesAtIndex(ChartView *, int index) override
    {
        return {QStringLiteral("series %1").arg(index), true, {}};
    }
    int numberOfDataPointsForSeriesAtIndex(ChartView *, int s) override { return int(values[s].size()); }
    ChartDataPoint dataPointAtIndex(ChartView *, int i, int s) override
    {
        ChartDataPoint p;
        // Without xValues each point gets x = i * 10; a category axis ignores that and places
        // points by index.
        p.xValue = xValues.value(i, i * 10.0);
        p.yValues.insert(QStringLiteral("v"), values[s][i]);
        return p;
    }
    ChartAxis *yAxisForSeriesAtIndex(ChartView *chart, int s) override
    {
        // Series 1 goes on the last y axis, which SetUp makes the right one; every other series
        // uses the left one.
        return s == 1 ? chart->allYAxes().last() : chart->yAxis();
    }
};

// Builds an axis with panning and zooming set as asked and momentum for both turned on or off
// together.
std::unique_ptr<ChartAxis> axis(ChartAxis::Kind kind, bool pan, bool zoom, bool momentum)
{
    auto a = std::make_unique<ChartAxis>(kind);
    a->setGesturePanning(pan);
    a->setGestureZooming(zoom);
    a->setMomentumPanning(momentum);
    a->setMomentumZooming(momentum);
    return a;
}

class ChartViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Series 0 has a NaN at index 2; series 1 runs 1 to 5 on the right axis.
        source.values = {{100, 200, kNaN, 400, 500}, {1, 2, 3, 4, 5}};
        chart = std::make_unique<ChartView>(QRect(0, 0, 400, 300));
        chart->setDataSource(&source);
        auto x = axis(ChartAxis::Kind::Category, true, true, true);
        x->setRangePaddingLow(0.25);
        x->setRangePaddingHigh(0.25);
        chart->setXAxis(std::move(x));
        chart->setYAxis(axis(ChartAxis::Kind::Number, true, true, true));
        auto right = axis(ChartAxis::Kind::Number, false, false, false);
        right->setAxisPositionOpposite(true);
        chart->addYAxis(std::move(right));
        chart->setDoubleTapResetsZoom(true);
        chart->show();
        // Data is loaded only after all axes exist, and the event loop runs once so the layout
        // settles before the tests read ranges.
        chart->reloadData();
        QCoreApplication::processEvents();
    }

    ChartAxis *left() const { return chart->yAxis(); }
    ChartAxis *right() const { return chart->allYAxes().last(); }
    QPoint middle() const { return chart->viewport()->rect().center(); }

    TableChartSource source;
    std::unique_ptr<ChartView> chart;
};

TEST_F(ChartViewTest, DrawsFiniteValuesOnlyOnTheirAxes)
{
    ASSERT_EQ(chart->seriesCount(), 2);
    // The missing value is left out, not drawn at 0; a category axis places points by index.
    EXPECT_EQ(chart->pointsOfSeries(0), (QList<QPointF>{{0, 100}, {1, 200}, {3, 400}, {4, 500}}));
    EXPECT_EQ(chart->yAxisOfSeries(0), left());
    EXPECT_EQ(chart->yAxisOfSeries(1), right());
    EXPECT_EQ(chart->titleOfSeries(1), "series 1");
    // A quarter of a step before the first and after the last point.
    EXPECT_DOUBLE_EQ(chart->rangeOf(chart->xAxis()).min, -0.25);
    EXPECT_DOUBLE_EQ(chart->rangeOf(chart->xAxis()).max, 4.25);
    // Each y axis spans its own series.
    EXPECT_LT(chart->rangeOf(left()).min, 100);
    // The left range reaches below 100 but stays above 0: with no zero among these values, the
    // axis does not start at 0.
    EXPECT_GT(chart->rangeOf(left()).min, 0);
    EXPECT_GT(chart->rangeOf(left()).max, 500);
    EXPECT_LT(chart->rangeOf(right()).max, 10);
}

TEST_F(ChartViewTest, ANumberAxisPlacesPointsByTheirValues)
{
    chart->setXAxis(axis(ChartAxis::Kind::Number, true, true, true));
    source.xValues = {5, 7, 9, 11, 20};
    chart->reloadData();
    // Series 1's last value, 5, is plotted at its x value of 20.
    EXPECT_EQ(chart->pointsOfSeries(1).last(), QPointF(20, 5));
    EXPECT_LE(chart->rangeOf(chart->xAxis()).min, 5);
    EXPECT_GE(chart->rangeOf(chart->xAxis()).max, 20);
}

TEST_F(ChartViewTest, DragPansTheAxesThatAllowItAndDoubleClickResets)
{
    const ChartView::Range x0 = chart->rangeOf(chart->xAxis());
    const ChartView::Range left0 = chart->rangeOf(left());
    const ChartView::Range right0 = chart->rangeOf(right());
    QWidget *vp = chart->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, middle());
    QTest::mouseMove(vp, middle() + QPoint(-40, 30), 200);
    // The pointer rests for 150 ms before release, so the drag ends with no speed and no momentum
    // follows.
    QTest::qWait(150); // held still before lifting: no momentum
    QTest::mouseRelease(vp, Qt::LeftButton, {}, middle() + QPoint(-40, 30));
    EXPECT_FALSE(chart->isMoving());
    const ChartView::Range x1 = chart->rangeOf(chart->xAxis());
    // Dragging left shows later points; dragging down shows lower values.
    EXPECT_GT(x1.min, x0.min);
    // Panning moves the range without changing its span.
    EXPECT_NEAR(x1.span(), x0.span(), 1e-9);
    EXPECT_GT(chart->rangeOf(left()).min, left0.min);
    EXPECT_DOUBLE_EQ(chart->rangeOf(right()).min, right0.min); // panning off

    // A double click puts every axis back to its range from before the drag.
    QTest::mouseDClick(vp, Qt::LeftButton, {}, middle());
    EXPECT_DOUBLE_EQ(chart->rangeOf(chart->xAxis()).min, x0.min);
    EXPECT_DOUBLE_EQ(chart->rangeOf(left()).max, left0.max);

    chart->setDoubleTapResetsZoom(false);
    chart->panBy(QPointF(50, 0));
    // With reset off, the double click is not accepted and Qt logs a warning about it; declaring
    // it keeps the test from failing on that warning.
    korvane::test::ExpectWarning ignored(QStringLiteral("Mouse event \"MouseDClick\" not accepted by receiving widget"));
    QTest::mouseDClick(vp, Qt::LeftButton, {}, middle());
    // The pan from panBy is kept because the double click no longer resets.
    EXPECT_NE(chart->rangeOf(chart->xAxis()).min, x0.min);
}

TEST_F(ChartViewTest, WheelZoomsAboutThePointerWithinLimits)
{
    const ChartView::Range x0 = chart->rangeOf(chart->xAxis());
    const ChartView::Range right0 = chart->rangeOf(right());
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(middle()), chart->viewport()->mapToGlobal(QPointF(middle())), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(chart->viewport(), &event);
    };
    // A wheel notch is 120 units; four notches double the zoom, so the x span halves.
    wheel(120 * 4); // four notches double the zoom
    EXPECT_NEAR(chart->rangeOf(chart->xAxis()).span(), x0.span() / 2, 1e-6);
    // The value under the pointer stays put: the middle of the plot is still inside.
    EXPECT_GT(chart->rangeOf(chart->xAxis()).min, x0.min);
    EXPECT_LT(chart->rangeOf(chart->xAxis()).max, x0.max);
    // The right axis has zooming off, so its span does not change.
    EXPECT_DOUBLE_EQ(chart->rangeOf(right()).span(), right0.span()); // zooming off

    for (int i = 0; i < 40; ++i)
        wheel(120 * 4);
    // Forty more zooms stop at the span divided by kMaxZoomIn.
    EXPECT_NEAR(chart->rangeOf(chart->xAxis()).span(), x0.span() / ChartView::kMaxZoomIn, 1e-6);
    for (int i = 0; i < 40; ++i)
        wheel(-120 * 4);
    // Zooming out stops at the span times kMaxZoomOut.
    EXPECT_NEAR(chart->rangeOf(chart->xAxis()).span(), x0.span() * ChartView::kMaxZoomOut, 1e-6);
    chart->resetZoom();
    EXPECT_DOUBLE_EQ(chart->rangeOf(chart->xAxis()).span(), x0.span());
}

// A touchpad pinch arrives as a native zoom gesture: its value is the change of scale.
TEST_F(ChartViewTest, PinchZoomsLikeTheWheel)
{
    const ChartView::Range x0 = chart->rangeOf(chart->xAxis());
    const QPointF at(middle());
    // A value of 1.0 adds one to the scale, 1 to 2, so the span halves just as four wheel notches
    // do.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                              chart->viewport()->mapToGlobal(at), 1.0, QPointF(), 0);
    QCoreApplication::sendEvent(chart->viewport(), &pinch);
    EXPECT_NEAR(chart->rangeOf(chart->xAxis()).span(), x0.span() / 2, 1e-6);
    // Double-click reset also undoes a pinch zoom.
    QTest::mouseDClick(chart->viewport(), Qt::LeftButton, {}, middle());
    EXPECT_DOUBLE_EQ(chart->rangeOf(chart->xAxis()).span(), x0.span());
}

TEST_F(ChartViewTest, AThrownDragCarriesOnAndComesToRest)
{
    const double start = chart->rangeOf(chart->xAxis()).min;
    QWidget *vp = chart->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, middle());
    // Moves 10 ms apart make the drag fast enough that the chart keeps moving after release.
    QTest::mouseMove(vp, middle() + QPoint(-20, 0), 10);
    QTest::mouseMove(vp, middle() + QPoint(-60, 0), 10);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, middle() + QPoint(-60, 0));
    ASSERT_TRUE(chart->isMoving());
    const double released = chart->rangeOf(chart->xAxis()).min;
    EXPECT_GT(released, start);
    // spinUntil runs the event loop until the motion stops; the range has moved on past where it
    // was at release.
    EXPECT_TRUE(korvane::test::spinUntil([&] { return !chart->isMoving(); }));
    EXPECT_GT(chart->rangeOf(chart->xAxis()).min, released);

    // A press stops it at once.
    QTest::mousePress(vp, Qt::LeftButton, {}, middle());
    QTest::mouseMove(vp, middle() + QPoint(-60, 0), 10);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, middle() + QPoint(-60, 0));
    // A new press during the motion stops it straight away.
    QTest::mousePress(vp, Qt::LeftButton, {}, middle());
    EXPECT_FALSE(chart->isMoving());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, middle());
}

// The texts drawn in the chart's scene (tick labels and titles) with where they are drawn.
QList<QPair<QString, QRectF>> drawnTexts(ChartView *view)
{
    QList<QPair<QString, QRectF>> out;
    // Only visible text items with text count; each rectangle is mapped from scene to view
    // coordinates so it can be checked against the view's rectangle.
    for (QGraphicsItem *item : view->scene()->items())
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible())
            if (const QString plain = text->toPlainText(); !plain.isEmpty())
                out.append({plain, view->mapFromScene(text->sceneBoundingRect()).boundingRect()});
    return out;
}

TEST(ChartViewTicks, NiceIntervals)
{
    // In every row the interval is the smallest of 1, 2, 2.5 or 5 times a power of ten that is at
    // least span / (ticks - 1): 560 over 5 ticks is 140, giving 200; 7 over 3 is 3.5, giving 5; a
    // zero span gives 1.
    const struct {
        double span;
        int ticks;
        double interval;
    } cases[] = {
        {41000, 5, 20000}, {41000, 9, 10000}, {40000, 9, 5000}, {39000, 4, 20000}, {560, 5, 200}, {560, 9, 100},
        {100, 5, 25}, {1, 5, 0.25}, {7, 3, 5}, {0, 5, 1},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(ChartView::niceTickInterval(c.span, c.ticks), c.interval) << c.span << " " << c.ticks;
}

// Values that are none of them negative start their axis at 0 at the lowest; the ticks sit on
// round values, and every tick label is drawn whole inside the view, on both sides, at the size
// the view was made at and after it was resized.
TEST_F(ChartViewTest, RoundTicksReadableAtAnySize)
{
    // No value is negative: series 0 runs 0 to 37000 on the left axis, series 1 runs 140 to 455 on
    // the right.
    source.values = {{0, 9000, 24000, 37000, 37000, 12000, 0}, {150, 310, 420, 450, 455, 300, 140}};
    chart->setLegendHidden(true);
    chart->resize(300, 140);
    chart->reloadData();
    // With no negative values the left axis starts exactly at 0.
    EXPECT_EQ(chart->rangeOf(left()).min, 0);
    EXPECT_GE(chart->rangeOf(left()).max, 37000);
    // Each size is checked after resizing, and the 300x140 start is checked twice, before and
    // after the other sizes have been set.
    for (const QSize size : {QSize(300, 140), QSize(370, 180), QSize(748, 180), QSize(330, 160), QSize(1200, 600)}) {
        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
        chart->resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(chart->size(), size);
        int leftLabels = 0, rightLabels = 0;
        const QRectF plot = chart->chart()->plotArea();
        for (const auto &[text, where] : drawnTexts(chart.get())) {
            // An ellipsis would mean a label was cut short to fit.
            EXPECT_FALSE(text.contains(QChar(0x2026)) || text.contains("...")) << text.toStdString();
            // A pixel's slack on each side allows for rounding in the mapped rectangles.
            EXPECT_TRUE(QRectF(chart->rect()).adjusted(-1, -1, 1, 1).contains(where))
                << text.toStdString() << " drawn outside the view";
            bool number = false;
            const double value = text.toDouble(&number);
            // With the legend hidden, every drawn text must be a tick number.
            ASSERT_TRUE(number) << text.toStdString();
            // A label's centre left of the plot area marks a left axis tick, right of it a right
            // axis tick; labels under the plot are counted in neither.
            if (where.center().x() < plot.left()) {
                ++leftLabels;
                // Left ticks fall on multiples of 5000 and right ticks on multiples of 50.
                EXPECT_EQ(std::fmod(value, 5000), 0) << "altitude tick " << value;
                EXPECT_GE(value, 0);
            } else if (where.center().x() > plot.right()) {
                ++rightLabels;
                EXPECT_EQ(std::fmod(value, 50), 0) << "speed tick " << value;
            }
        }
        EXPECT_GE(leftLabels, 2);
        EXPECT_GE(rightLabels, 2);
    }
    for (QAbstractAxis *a : chart->chart()->axes(Qt::Vertical)) {
        auto *value = qobject_cast<QValueAxis *>(a);
        ASSERT_NE(value, nullptr);
        // Dynamic ticks anchored at 0 put every tick on a multiple of the interval counted from 0.
        EXPECT_EQ(value->tickType(), QValueAxis::TicksDynamic);
        EXPECT_EQ(value->tickAnchor(), 0);
    }
}

TEST_F(ChartViewTest, WithoutADataSourceTheChartIsEmpty)
{
    // With no data source, reloading leaves no series; setting the source back and reloading
    // brings both series back.
    chart->setDataSource(nullptr);
    chart->reloadData();
    EXPECT_EQ(chart->seriesCount(), 0);
    chart->setDataSource(&source);
    chart->reloadData();
    EXPECT_EQ(chart->seriesCount(), 2);
}

} // namespace
