/*
 * Builds a Qt line chart from a data source and moves its axes in response to user input.
 * reloadData() asks the source for every series and point. It gathers one x extent and one y
 * extent per y axis, and stores a padded default range on each AxisEntry. Every later range change
 * goes through setRange(), which picks round tick intervals for the axis's length on screen.
 * Drags, wheel turns, pinches and touchpad zoom gestures feed pan() and zoom(), which move only
 * the axes that allow it. A released drag or a finished pinch leaves a velocity that
 * momentumStep() applies and decays on the timer.
 */
#include "platform/ui/ChartView.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// Momentum steps run about sixty times a second. Each step multiplies the speed by the decay, so a
// 1000 px/s throw drops below kMinPanSpeed after 34 steps (1000 × 0.9^34 ≈ 28), about half a
// second.
constexpr int kMomentumStepMs = 16;
constexpr double kMomentumDecay = 0.9;      // per step
constexpr double kMinPanSpeed = 30;          // pixels per second
constexpr double kMinZoomSpeed = 0.05;       // log factor per second
// One wheel notch (120 angle units) zooms by 2^(1/4) ≈ 1.19, so four notches double the zoom.
constexpr double kWheelStepsPerDoubling = 4; // wheel notches that double the zoom

// Turns the extent of the plotted values into an axis's default range. On a number axis, values
// 10..30 get a 5% margin and become 9..31. Values 0..20 become -1..21, and because no value was
// negative the result is clamped to 0..21. A category axis gets no margin, so slots 0..4 stay
// 0..4. The axis's own padding is then added outside either result.
ChartView::Range paddedRange(double min, double max, const ChartAxis &axis, bool category)
{
    // An empty extent arrives as +inf..-inf and fails this test, as NaN would. A y axis with no
    // values therefore ends at 0..1.05 before padding.
    if (!(min <= max)) { // no values
        min = 0;
        max = category ? 0 : 1;
    }
    // Values that are none of them negative are shown on an axis that starts at 0 at the lowest.
    const bool nonNegative = min >= 0;
    // A single value such as 5 becomes 4..6, so the margin below has a span to scale.
    if (!category && min == max) {
        min -= 1;
        max += 1;
    }
    if (!category) {
        // Keep the points off the plot's edges.
        const double margin = (max - min) * 0.05;
        min -= margin;
        max += margin;
        if (nonNegative)
            min = std::max(min, 0.0);
    }
    ChartView::Range range{min - axis.rangePaddingLow(), max + axis.rangePaddingHigh()};
    // Negative padding can cross the bounds. The span is forced to at least 1 so later divisions
    // by the span stay finite.
    if (range.max <= range.min)
        range.max = range.min + 1;
    return range;
}

// Room for one tick label along a vertical axis, in pixels.
constexpr double kTickSpacing = 32;

} // namespace

// Example: span 12 with 6 ticks gives raw 2.4, power 1; steps 1 and 2 are too small, so the result
// is 2.5. Span 37 with 5 ticks gives raw 9.25 and the result 10.
double ChartView::niceTickInterval(double span, int maxTicks)
{
    // Zero, negative, NaN and infinite spans fall back to an interval of 1.
    if (!(span > 0) || !std::isfinite(span))
        return 1;
    // At least two ticks, so the divisor maxTicks - 1 is never zero.
    maxTicks = std::max(2, maxTicks);
    // The smallest of 1, 2, 2.5 and 5 times a power of ten that gives at most maxTicks ticks.
    const double raw = span / (maxTicks - 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (step * power >= raw * (1 - 1e-9))
            return step * power;
    return 10 * power;
}

// One tick per 32 pixels plus one, kept within 2..9. For example, 200 px gives 7 ticks, 20 px
// gives 2 and 400 px gives 9.
int ChartView::tickCountFor(double length)
{
    return std::clamp(int(length / kTickSpacing) + 1, 2, 9);
}

// The base takes the new QChart. Drag mode and the rubber band are turned off so the mouse
// handlers below receive drags. The viewport grabs pinch gestures so viewportEvent() sees them.
ChartView::ChartView(const QRect &frame, QWidget *parent) : QChartView(new QChart, parent)
{
    setGeometry(frame);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::transparent);
    chart()->setBackgroundRoundness(0);
    chart()->setMargins(QMargins(4, 4, 4, 4));
    setDragMode(QGraphicsView::NoDrag);
    setRubberBand(QChartView::NoRubberBand);
    viewport()->grabGesture(Qt::PinchGesture);
    m_momentumTimer.setInterval(kMomentumStepMs);
    connect(&m_momentumTimer, &QTimer::timeout, this, &ChartView::momentumStep);
}

ChartView::~ChartView() = default;

void ChartView::setDataSource(ChartViewDataSource *dataSource)
{
    m_dataSource.reset(dataSource);
}

void ChartView::setTheme(Theme theme)
{
    chart()->setTheme(theme == Theme::Light ? QChart::ChartThemeLight : QChart::ChartThemeDark);
    // Changing the theme overwrites earlier chart customisation, so the roundness and each axis's
    // look are applied again.
    chart()->setBackgroundRoundness(0);
    if (m_x)
        applyLook(*m_x);
    for (auto &entry : m_y)
        applyLook(*entry);
}

bool ChartView::legendHidden() const
{
    return !chart()->legend()->isVisible();
}

void ChartView::setLegendHidden(bool hidden)
{
    chart()->legend()->setVisible(!hidden);
}

// Creates the Qt axis that draws a ChartAxis, aligned by orientation and by the axis's opposite
// flag. It shows the entry's default range, which is 0..1 until a reload. A new x axis replaces
// the old one and removes the old Qt axis from the chart; a y axis is appended.
ChartView::AxisEntry &ChartView::attach(std::unique_ptr<ChartAxis> axis, Qt::Orientation orientation)
{
    auto entry = std::make_unique<AxisEntry>();
    entry->axis = std::move(axis);
    entry->qAxis = new QValueAxis;
    const bool opposite = entry->axis->axisPositionOpposite();
    const Qt::Alignment alignment = orientation == Qt::Horizontal ? (opposite ? Qt::AlignTop : Qt::AlignBottom)
                                                                  : (opposite ? Qt::AlignRight : Qt::AlignLeft);
    chart()->addAxis(entry->qAxis, alignment);
    applyLook(*entry);
    // The reference stays valid after the unique_ptr moves into m_x or m_y, because the entry
    // itself stays where it is.
    AxisEntry &ref = *entry;
    if (orientation == Qt::Horizontal) {
        if (m_x)
            chart()->removeAxis(m_x->qAxis);
        m_x = std::move(entry);
    } else {
        m_y.push_back(std::move(entry));
    }
    setRange(ref, ref.defaultRange);
    return ref;
}

void ChartView::setXAxis(std::unique_ptr<ChartAxis> axis)
{
    if (axis)
        attach(std::move(axis), Qt::Horizontal);
}

void ChartView::setYAxis(std::unique_ptr<ChartAxis> axis)
{
    if (!axis)
        return;
    // Replaces only the main axis: the first entry is dropped, attach() appends the new one, and
    // the rotate moves it to the front. For example, [A, B] becomes [B], then [B, C], then [C, B].
    if (!m_y.empty()) {
        chart()->removeAxis(m_y.front()->qAxis);
        m_y.erase(m_y.begin());
    }
    attach(std::move(axis), Qt::Vertical);
    // The main axis comes first.
    std::rotate(m_y.begin(), m_y.end() - 1, m_y.end());
}

void ChartView::addYAxis(std::unique_ptr<ChartAxis> axis)
{
    if (axis)
        attach(std::move(axis), Qt::Vertical);
}

ChartAxis *ChartView::xAxis() const
{
    return m_x ? m_x->axis.get() : nullptr;
}

ChartAxis *ChartView::yAxis() const
{
    return m_y.empty() ? nullptr : m_y.front()->axis.get();
}

QList<ChartAxis *> ChartView::allYAxes() const
{
    QList<ChartAxis *> out;
    for (const auto &entry : m_y)
        out.append(entry->axis.get());
    return out;
}

// Shares the lookup with the const overload.
ChartView::AxisEntry *ChartView::entryOf(const ChartAxis *axis)
{
    return const_cast<AxisEntry *>(std::as_const(*this).entryOf(axis));
}

// Matches by identity. A null axis, or one this view does not hold, yields null.
const ChartView::AxisEntry *ChartView::entryOf(const ChartAxis *axis) const
{
    if (!axis)
        return nullptr;
    if (m_x && m_x->axis.get() == axis)
        return m_x.get();
    for (const auto &entry : m_y)
        if (entry->axis.get() == axis)
            return entry.get();
    return nullptr;
}

void ChartView::applyLook(AxisEntry &entry)
{
    const ChartAxis &a = *entry.axis;
    QValueAxis *q = entry.qAxis;
    q->setGridLineVisible(a.showsMajorGridLines());
    q->setMinorGridLineVisible(false);
    // Four minor ticks split each major interval into five parts.
    q->setMinorTickCount(a.showsMinorTicks() ? 4 : 0);
    // Qt draws the tick marks with the axis line.
    q->setLineVisible(a.showsMajorTicks());
    q->setLabelsVisible(a.showsMajorTickLabels());
    q->setTitleText(a.title());
    q->setTitleVisible(!a.title().isEmpty());
}

// Every range change passes through here, so tick spacing always matches the range shown.
void ChartView::setRange(AxisEntry &entry, Range range)
{
    entry.qAxis->setRange(range.min, range.max);
    updateTicks(entry);
}

void ChartView::updateTicks(AxisEntry &entry)
{
    // Ticks at round values (multiples of 1, 2, 2.5 or 5 times a power of ten, counted from 0),
    // as many as the axis's length has room for, whatever range panning or zooming shows.
    QValueAxis *q = entry.qAxis;
    const bool vertical = q->orientation() == Qt::Vertical;
    const QRectF plot = chart()->plotArea();
    double length = vertical ? plot.height() : plot.width();
    // Before the first layout the plot area can be empty. In that case 70% of the widget's size
    // serves as an estimate.
    if (length <= 0)
        length = vertical ? height() * 0.7 : width() * 0.7;
    // Example: a 300 px tall axis allows 9 ticks, and the range 0..21 gives raw 2.625, so the
    // interval is 5.
    const double interval = niceTickInterval(q->max() - q->min(), tickCountFor(length));
    q->setTickType(QValueAxis::TicksDynamic);
    q->setTickAnchor(0);
    q->setTickInterval(interval);
    // Counts the tenfold steps needed to make the interval whole, up to six. An interval of 2.5
    // gets one decimal ("%.1f") and 0.05 gets two.
    int decimals = 0;
    for (double step = interval; decimals < 6 && std::fabs(step - std::round(step)) > 1e-9; step *= 10)
        ++decimals;
    q->setLabelFormat(QStringLiteral("%.") + QString::number(decimals) + QStringLiteral("f"));
}

void ChartView::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    // The base keeps the chart's minimum size (its layout at the size it was made) as the view's
    // own, which would stop the view from following its container below that size.
    setMinimumSize(0, 0);
    // The ticks follow the new lengths.
    if (m_x)
        updateTicks(*m_x);
    for (auto &entry : m_y)
        updateTicks(*entry);
}

void ChartView::reloadData()
{
    // Momentum stops first so leftover velocity does not shift the new default ranges.
    stopMomentum();
    chart()->removeAllSeries();
    m_seriesAxes.clear();
    ChartViewDataSource *source = dataSource();
    // Negative counts from the source count as zero.
    const int seriesCount = source ? std::max(0, source->numberOfSeriesInChart(this)) : 0;
    const bool category = m_x && m_x->axis->kind() == ChartAxis::Kind::Category;
    double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin;
    struct Extent
    {
        double min = std::numeric_limits<double>::infinity();
        double max = -std::numeric_limits<double>::infinity();
    };
    std::vector<Extent> yExtents(m_y.size());
    for (int s = 0; s < seriesCount; ++s) {
        const ChartSeries description = source->seriesAtIndex(this, s);
        // If the source names no axis, or one this view does not hold, the series goes on the main
        // y axis. With no y axes at all it has neither an axis nor an extent.
        AxisEntry *yEntry = entryOf(source->yAxisForSeriesAtIndex(this, s));
        if (!yEntry && !m_y.empty())
            yEntry = m_y.front().get();
        Extent *extent = nullptr;
        for (size_t a = 0; a < m_y.size(); ++a)
            if (m_y[a].get() == yEntry)
                extent = &yExtents[a];
        const int count = std::max(0, source->numberOfDataPointsForSeriesAtIndex(this, s));
        QList<QPointF> points;
        points.reserve(count);
        for (int i = 0; i < count; ++i) {
            const ChartDataPoint point = source->dataPointAtIndex(this, i, s);
            const std::optional<double> y = point.plottedValue();
            // A point without a finite y is skipped, but on a category axis its index still
            // counts. A gap at index 2 leaves points at x 0, 1 and 3.
            if (!y)
                continue;
            double x = double(i);
            if (!category) {
                bool ok = false;
                x = point.xValue.toDouble(&ok);
                // On a number axis, x must convert to a finite double or the point is dropped.
                if (!ok || !std::isfinite(x))
                    continue;
            }
            points.append(QPointF(x, *y));
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
            if (extent) {
                extent->min = std::min(extent->min, *y);
                extent->max = std::max(extent->max, *y);
            }
        }
        // A category axis covers slots 0..count-1 even when end points were skipped, so gaps keep
        // their place.
        if (category && count > 0) {
            xMin = std::min(xMin, 0.0);
            xMax = std::max(xMax, double(count - 1));
        }
        auto *line = new QLineSeries;
        line->setName(description.title);
        line->setPointsVisible(description.showsPoints);
        // An invalid colour leaves the line with the theme's colour.
        if (description.color.isValid()) {
            QPen pen(description.color, 2);
            line->setPen(pen);
            line->setColor(description.color);
        }
        line->replace(points);
        // The series joins the chart before its axes are attached, as Qt requires.
        chart()->addSeries(line);
        if (m_x)
            line->attachAxis(m_x->qAxis);
        if (yEntry)
            line->attachAxis(yEntry->qAxis);
        // Kept index for index with chart()->series(), for yAxisOfSeries().
        m_seriesAxes.push_back(yEntry);
    }
    if (m_x) {
        m_x->defaultRange = paddedRange(xMin, xMax, *m_x->axis, category);
        setRange(*m_x, m_x->defaultRange);
    }
    // Each y axis is fitted only to the series attached to it.
    for (size_t i = 0; i < m_y.size(); ++i) {
        m_y[i]->defaultRange = paddedRange(yExtents[i].min, yExtents[i].max, *m_y[i]->axis, false);
        setRange(*m_y[i], m_y[i]->defaultRange);
    }
}

int ChartView::seriesCount() const
{
    return int(chart()->series().size());
}

// Indexes follow chart()->series(), which reloadData() fills in the data source's order.
QList<QPointF> ChartView::pointsOfSeries(int index) const
{
    const auto series = chart()->series();
    if (index < 0 || index >= series.size())
        return {};
    auto *line = qobject_cast<QLineSeries *>(series[index]);
    return line ? line->points() : QList<QPointF>{};
}

QString ChartView::titleOfSeries(int index) const
{
    const auto series = chart()->series();
    return index >= 0 && index < series.size() ? series[index]->name() : QString();
}

ChartAxis *ChartView::yAxisOfSeries(int index) const
{
    if (index < 0 || index >= int(m_seriesAxes.size()) || !m_seriesAxes[size_t(index)])
        return nullptr;
    return m_seriesAxes[size_t(index)]->axis.get();
}

ChartView::Range ChartView::rangeOf(const ChartAxis *axis) const
{
    const AxisEntry *entry = entryOf(axis);
    // An unknown axis gets the default Range of 0..1.
    return entry ? Range{entry->qAxis->min(), entry->qAxis->max()} : Range{};
}

ChartView::Range ChartView::defaultRangeOf(const ChartAxis *axis) const
{
    const AxisEntry *entry = entryOf(axis);
    return entry ? entry->defaultRange : Range{};
}

void ChartView::panBy(QPointF pixels)
{
    pan(pixels, false);
}

// Converts pixels to axis units by the share of the plot they cross. A 50 px drag across a 500 px
// plot showing 0..20 moves that axis by 2. x is negated so a rightward drag brings lower values
// into view. y is not negated, because screen y grows downward while values grow upward.
void ChartView::pan(QPointF pixels, bool momentum)
{
    const QRectF plot = chart()->plotArea();
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    auto move = [&](AxisEntry &entry, double pixelsAlong, double length) {
        const ChartAxis &a = *entry.axis;
        // Momentum steps move only axes that also allow momentum panning.
        if (!a.gesturePanning() || (momentum && !a.momentumPanning()))
            return;
        const Range r = rangeOf(&a);
        const double shift = pixelsAlong * r.span() / length;
        setRange(entry, {r.min + shift, r.max + shift});
    };
    if (m_x)
        move(*m_x, -pixels.x(), plot.width());
    for (auto &entry : m_y)
        move(*entry, pixels.y(), plot.height());
}

void ChartView::zoomBy(double factor, QPointF centre)
{
    zoom(factor, centre, false);
}

// Divides each span by the factor and keeps the value under the centre fixed. Example: range
// 0..100 with the centre a quarter of the way along and factor 2 gives span 50, pivot 25 and ratio
// 0.5, so the new range is 12.5..62.5. The span stays between default/100 and default × 4.
void ChartView::zoom(double factor, QPointF centre, bool momentum)
{
    const QRectF plot = chart()->plotArea();
    // Zero, negative, NaN and infinite factors are ignored, as is a plot with no size.
    if (!(factor > 0) || !std::isfinite(factor) || plot.width() <= 0 || plot.height() <= 0)
        return;
    // The centre moves from view coordinates into chart coordinates, where plotArea() is measured.
    const QPointF at = chart()->mapFromScene(mapToScene(centre.toPoint()));
    auto scale = [&](AxisEntry &entry, double fraction) {
        const ChartAxis &a = *entry.axis;
        if (!a.gestureZooming() || (momentum && !a.momentumZooming()))
            return;
        const Range r = rangeOf(&a);
        const double full = entry.defaultRange.span();
        const double span = std::clamp(r.span() / factor, full / kMaxZoomIn, full * kMaxZoomOut);
        const double pivot = r.min + std::clamp(fraction, 0.0, 1.0) * r.span();
        const double ratio = span / r.span();
        setRange(entry, {pivot - (pivot - r.min) * ratio, pivot + (r.max - pivot) * ratio});
    };
    if (m_x)
        scale(*m_x, (at.x() - plot.left()) / plot.width());
    for (auto &entry : m_y)
        scale(*entry, (plot.bottom() - at.y()) / plot.height());
}

void ChartView::resetZoom()
{
    stopMomentum();
    if (m_x)
        setRange(*m_x, m_x->defaultRange);
    for (auto &entry : m_y)
        setRange(*entry, entry->defaultRange);
}

void ChartView::stopMomentum()
{
    m_momentumTimer.stop();
    m_velocity = {};
    m_zoomVelocity = 0;
}

// Pan velocity times 0.016 s gives this step's pixels. The zoom factor is exp(velocity × dt), so
// zoom momentum compounds smoothly. The timer stops once both velocities have dropped to zero.
void ChartView::momentumStep()
{
    const double dt = kMomentumStepMs / 1000.0;
    if (!m_velocity.isNull()) {
        pan(m_velocity * dt, true);
        m_velocity *= kMomentumDecay;
        if (std::hypot(m_velocity.x(), m_velocity.y()) < kMinPanSpeed)
            m_velocity = {};
    }
    if (m_zoomVelocity != 0) {
        zoom(std::exp(m_zoomVelocity * dt), m_zoomCentre, true);
        m_zoomVelocity *= kMomentumDecay;
        if (std::abs(m_zoomVelocity) < kMinZoomSpeed)
            m_zoomVelocity = 0;
    }
    if (m_velocity.isNull() && m_zoomVelocity == 0)
        m_momentumTimer.stop();
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    stopMomentum();
    m_dragging = true;
    m_lastDragPos = event->position();
    m_sinceLastMove.start();
    event->accept();
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    const QPointF delta = event->position() - m_lastDragPos;
    m_lastDragPos = event->position();
    // At least 1 ms, so two moves in the same millisecond do not divide by zero.
    const double seconds = std::max<qint64>(1, m_sinceLastMove.restart()) / 1000.0;
    // Only the latest move's speed is kept; it becomes the throw if the button is released soon
    // after.
    m_velocity = delta / seconds;
    panBy(delta);
    event->accept();
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    m_dragging = false;
    // A finger that stood still before lifting does not throw the chart.
    if (m_sinceLastMove.elapsed() > 100 || std::hypot(m_velocity.x(), m_velocity.y()) < kMinPanSpeed)
        m_velocity = {};
    if (!m_velocity.isNull())
        m_momentumTimer.start();
    event->accept();
}

void ChartView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_doubleTapResetsZoom && event->button() == Qt::LeftButton) {
        resetZoom();
        event->accept();
        return;
    }
    event->ignore();
}

void ChartView::wheelEvent(QWheelEvent *event)
{
    // 120 units make one notch. Turning the wheel away from the user gives a positive delta and
    // zooms in.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    stopMomentum();
    zoomBy(std::pow(2.0, steps / kWheelStepsPerDoubling), event->position());
    event->accept();
}

bool ChartView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        // Pinch gestures reach the viewport and are consumed here.
        gestureEvent(static_cast<QGestureEvent *>(event));
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto *native = static_cast<QNativeGestureEvent *>(event);
        if (native->gestureType() == Qt::ZoomNativeGesture) {
            stopMomentum();
            // The value is the change in magnification, so 0.1 zooms in by 1.1.
            zoomBy(1.0 + native->value(), native->position());
            return true;
        }
    }
    return QChartView::viewportEvent(event);
}

void ChartView::gestureEvent(QGestureEvent *event)
{
    auto *pinch = static_cast<QPinchGesture *>(event->gesture(Qt::PinchGesture));
    if (!pinch)
        return;
    // The pinch centre is in global screen coordinates and is mapped into the view's coordinates,
    // as zoomBy() expects.
    const QPointF centre = mapFromGlobal(pinch->centerPoint().toPoint());
    if (pinch->state() == Qt::GestureStarted) {
        stopMomentum();
        // Restarting the timer lets the first scale change measure its speed from the gesture's
        // start.
        m_sinceLastMove.start();
    }
    if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) {
        const double factor = pinch->scaleFactor();
        zoomBy(factor, centre);
        const double seconds = std::max<qint64>(1, m_sinceLastMove.restart()) / 1000.0;
        // Velocity is kept in log space. For example, a factor of 1.1 over 20 ms gives
        // ln(1.1)/0.02 ≈ 4.77 per second.
        m_zoomVelocity = std::log(factor) / seconds;
        m_zoomCentre = centre;
    }
    if (pinch->state() == Qt::GestureFinished) {
        // Momentum starts only if the last measured pinch speed reaches the floor.
        if (std::abs(m_zoomVelocity) >= kMinZoomSpeed)
            m_momentumTimer.start();
    }
    event->accept(pinch);
}

} // namespace platform
