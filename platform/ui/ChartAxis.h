#pragma once

#include <QString>

namespace platform {

// One axis of a chart view: how its range is laid out and drawn and which gestures move it.
// A category axis places the points of a series one step apart in their order (their own x
// values are not used); a number axis places them by value.
class ChartAxis
{
public:
    enum class Kind { Category, Number };

    explicit ChartAxis(Kind kind) : m_kind(kind) {}

    Kind kind() const { return m_kind; }

    // Empty room before the first and after the last value, in the axis's units (one category
    // is one unit on a category axis).
    double rangePaddingLow() const { return m_rangePaddingLow; }
    void setRangePaddingLow(double padding) { m_rangePaddingLow = padding; }
    double rangePaddingHigh() const { return m_rangePaddingHigh; }
    void setRangePaddingHigh(double padding) { m_rangePaddingHigh = padding; }

    // Whether a drag moves the axis's range and a wheel turn or a pinch zooms it, and whether
    // either keeps going for a moment after the finger or wheel stops.
    bool gesturePanning() const { return m_gesturePanning; }
    void setGesturePanning(bool on) { m_gesturePanning = on; }
    bool gestureZooming() const { return m_gestureZooming; }
    void setGestureZooming(bool on) { m_gestureZooming = on; }
    bool momentumPanning() const { return m_momentumPanning; }
    void setMomentumPanning(bool on) { m_momentumPanning = on; }
    bool momentumZooming() const { return m_momentumZooming; }
    void setMomentumZooming(bool on) { m_momentumZooming = on; }

    bool showsMajorGridLines() const { return m_majorGridLines; }
    void setShowsMajorGridLines(bool on) { m_majorGridLines = on; }
    bool showsMinorTicks() const { return m_minorTicks; }
    void setShowsMinorTicks(bool on) { m_minorTicks = on; }
    bool showsMajorTicks() const { return m_majorTicks; }
    void setShowsMajorTicks(bool on) { m_majorTicks = on; }
    bool showsMajorTickLabels() const { return m_majorTickLabels; }
    void setShowsMajorTickLabels(bool on) { m_majorTickLabels = on; }

    // The title, centred along the axis; empty shows none.
    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // Whether the axis stands on the far side of the plot (right for a y axis, top for an x axis).
    bool axisPositionOpposite() const { return m_opposite; }
    void setAxisPositionOpposite(bool opposite) { m_opposite = opposite; }

private:
    Kind m_kind;
    double m_rangePaddingLow = 0;
    double m_rangePaddingHigh = 0;
    bool m_gesturePanning = false;
    bool m_gestureZooming = false;
    bool m_momentumPanning = false;
    bool m_momentumZooming = false;
    bool m_majorGridLines = true;
    bool m_minorTicks = false;
    bool m_majorTicks = true;
    bool m_majorTickLabels = true;
    QString m_title;
    bool m_opposite = false;
};

} // namespace platform
