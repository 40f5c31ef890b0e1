/*
 * Turns the metadata's "graph" object into chart points for the altitude and speed series.
 * chartPoints sorts the member keys, copies each object member, and overwrites its altitude and
 * speed with numberOf's value times the unit factor. valueOf later reads those converted numbers
 * back. A value that is not a number becomes NaN rather than 0, and NaN times a factor stays NaN.
 */
#include "core/detail/KVPlaneFlightChartData.h"

#include <QMetaType>

#include <algorithm>
#include <cmath>
#include <limits>

QStringList KVPlaneFlightChartData::seriesKeys()
{
    return {QStringLiteral("Altitude"), QStringLiteral("Speed")};
}

double KVPlaneFlightChartData::numberOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const double number = value.toDouble();
        return std::isfinite(number) ? number : std::numeric_limits<double>::quiet_NaN();
    }
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

double KVPlaneFlightChartData::valueOf(const QVariant &point, const QString &key)
{
    if (point.typeId() != QMetaType::QVariantMap)
        return std::numeric_limits<double>::quiet_NaN();
    return numberOf(point.toMap().value(key));
}

std::optional<QVariantList> KVPlaneFlightChartData::chartPoints(const QVariantMap &metadata, int measureType)
{
    const QVariant graph = metadata.value(QStringLiteral("graph"));
    if (graph.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap members = graph.toMap();
    QStringList keys = members.keys();
    // This is a case-sensitive, code-unit comparison rather than a numeric one, so the keys "10"
    // and "9" come out as "10", "9".
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    // Any measureType other than 0 is metric, so 1000 ft and 100 kts become 304.8 m and 185.2
    // km/h. With 0, they become 1000 ft and about 115.08 mph.
    const bool metric = measureType != 0;
    const double altitudeFactor = metric ? kFeetToMetres : 1.0;
    const double speedFactor = metric ? kKnotsToKmh : kKnotsToMph;
    QVariantList points;
    points.reserve(keys.size());
    for (const QString &key : keys) {
        const QVariant member = members.value(key);
        if (member.typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap point = member.toMap();
        point.insert(kAltitudeKey, numberOf(point.value(kAltitudeKey)) * altitudeFactor);
        point.insert(kSpeedKey, numberOf(point.value(kSpeedKey)) * speedFactor);
        points.append(point);
    }
    return points;
}

QString KVPlaneFlightChartData::altitudeTitle(int measureType)
{
    return measureType != 0 ? QStringLiteral("Altitude (m)") : QStringLiteral("Altitude (ft)");
}

QString KVPlaneFlightChartData::speedTitle(int measureType)
{
    return measureType != 0 ? QStringLiteral("Speed (km/h)") : QStringLiteral("Speed (MPH)");
}
