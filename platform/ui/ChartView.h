#pragma once

#include "platform/foundation/DelegatePointer.h"
#include "platform/ui/ChartAxis.h"
#include "platform/ui/ChartViewDataSource.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QTimer>
#include <QtCharts/QChartView>

#include <memory>
#include <vector>

class QGestureEvent;
class QValueAxis;

namespace platform {

// A line chart drawn from a data source: one x axis, a main y axis and further y axes (on either
// side), one line per series. The user pans the axes that allow it by dragging, zooms them with
// the wheel or a pinch (both may carry on for a moment after the gesture ends), and a double
// click brings back the ranges of the last reload.
class ChartView : public QChartView
{
    Q_OBJECT

public:
    enum class Theme { Light, Dark };

    // The range an axis shows.
    struct Range
    {
        double min = 0;
        double max = 1;
        double span() const { return max - min; }
    };

    explicit ChartView(const QRect &frame, QWidget *parent = nullptr);
    ~ChartView() override;

    ChartViewDataSource *dataSource() const { return m_dataSource.get(); }
    void setDataSource(ChartViewDataSource *dataSource);

    void setTheme(Theme theme);
    bool legendHidden() const;
    void setLegendHidden(bool hidden);
    bool doubleTapResetsZoom() const { return m_doubleTapResetsZoom; }
    void setDoubleTapResetsZoom(bool resets) { m_doubleTapResetsZoom = resets; }

    // The chart takes the axes. Adding a y axis after the main one puts it after it in allYAxes().
    void setXAxis(std::unique_ptr<ChartAxis> axis);
    void setYAxis(std::unique_ptr<ChartAxis> axis);
    void addYAxis(std::unique_ptr<ChartAxis> axis);
    ChartAxis *xAxis() const;
    ChartAxis *yAxis() const;
    QList<ChartAxis *> allYAxes() const;

    // Asks the data source for every series and point again and shows the whole of them.
    void reloadData();

    // What is drawn: the number of lines, and the points of one (x, y) in the order given.
    int seriesCount() const;
    QList<QPointF> pointsOfSeries(int index) const;
    QString titleOfSeries(int index) const;
    // The y axis a line is plotted against.
    ChartAxis *yAxisOfSeries(int index) const;

    Range rangeOf(const ChartAxis *axis) const;
    // The range the last reload set.
    Range defaultRangeOf(const ChartAxis *axis) const;

    // One drag step by the distance in pixels (right and down positive): the axes that allow
    // panning follow the finger.
    void panBy(QPointF pixels);
    // Zooms the axes that allow it by the factor (above 1 zooms in) about a point of the view.
    void zoomBy(double factor, QPointF centre);
    // The ranges of the last reload; stops any momentum.
    void resetZoom();
    // Whether a pan or zoom is still carrying on after its gesture ended.
    bool isMoving() const { return m_momentumTimer.isActive(); }
    void stopMomentum();

    // The tick interval for a range of this span with at most maxTicks ticks: 1, 2, 2.5 or 5 times
    // a power of ten.
    static double niceTickInterval(double span, int maxTicks);
    // How many ticks an axis of this length (pixels) has room for.
    static int tickCountFor(double length);

    // How far a range may be zoomed, relative to its default span.
    static constexpr double kMaxZoomIn = 100;
    static constexpr double kMaxZoomOut = 4;

protected:
    // Pinches: touch gestures and touchpad zoom gestures, both sent to the viewport.
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct AxisEntry
    {
        std::unique_ptr<ChartAxis> axis;
        QValueAxis *qAxis = nullptr;
        Range defaultRange;
    };

    AxisEntry *entryOf(const ChartAxis *axis);
    const AxisEntry *entryOf(const ChartAxis *axis) const;
    AxisEntry &attach(std::unique_ptr<ChartAxis> axis, Qt::Orientation orientation);
    void applyLook(AxisEntry &entry);
    void setRange(AxisEntry &entry, Range range);
    void updateTicks(AxisEntry &entry);
    void pan(QPointF pixels, bool momentum);
    void zoom(double factor, QPointF centre, bool momentum);
    void momentumStep();
    void gestureEvent(QGestureEvent *event);

    DelegatePointer<ChartViewDataSource> m_dataSource;
    std::unique_ptr<AxisEntry> m_x;
    std::vector<std::unique_ptr<AxisEntry>> m_y;
    std::vector<AxisEntry *> m_seriesAxes;
    bool m_doubleTapResetsZoom = false;

    // Drag and momentum.
    bool m_dragging = false;
    QPointF m_lastDragPos;
    QPointF m_velocity;        // pixels per second while panning
    double m_zoomVelocity = 0; // log of the zoom factor per second
    QPointF m_zoomCentre;
    QElapsedTimer m_sinceLastMove;
    QTimer m_momentumTimer;
};

} // namespace platform
