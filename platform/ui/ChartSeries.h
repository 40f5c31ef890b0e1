#pragma once

#include <QColor>
#include <QString>

namespace platform {

// One line of a chart view, as its data source describes it.
struct ChartSeries
{
    QString title;
    // Whether each point is marked on the line.
    bool showsPoints = false;
    // The line's colour; invalid takes the next colour of the chart's theme.
    QColor color;
};

} // namespace platform
