#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include <cmath>
#include <optional>

namespace platform {

// One point of a chart series: its x value and its y values stored by key. A series plots the
// point's first y value; a point without a finite one is left out of the line.
struct ChartDataPoint
{
    QVariant xValue;
    QMap<QString, double> yValues;

    // The value the series plots, or nothing when the point has no finite y value.
    std::optional<double> plottedValue() const
    {
        if (yValues.isEmpty() || !std::isfinite(yValues.first()))
            return std::nullopt;
        return yValues.first();
    }
};

} // namespace platform
