#include "core/detail/KVPlaneAlertRequest.h"

#include <algorithm>
#include <cmath>

QString KVPlaneAlertRequest::typeFor(Identifier identifier)
{
    switch (identifier) {
    case Identifier::Registration:
        return QStringLiteral("0");
    case Identifier::Flight:
        return QStringLiteral("1");
    case Identifier::Hex:
        return QStringLiteral("2");
    }
    return QString();
}

std::optional<QString> KVPlaneAlertRequest::valueFor(Identifier identifier, const FeedRow &row, int displayType)
{
    QString value;
    switch (identifier) {
    case Identifier::Registration:
        value = row.planeReg;
        break;
    case Identifier::Flight:
        value = displayType == 2 || row.planeActualFlightNo.size() <= 2 ? row.planeFlightNo : row.planeActualFlightNo;
        break;
    case Identifier::Hex:
        value = row.adsHex;
        break;
    }
    if (value.trimmed().isEmpty())
        return std::nullopt;
    return value;
}

KVPlaneAlertRequest::Bounds KVPlaneAlertRequest::anywhere()
{
    return {180, -180, 180, -180};
}

KVPlaneAlertRequest::Bounds KVPlaneAlertRequest::forRegion(const platform::CoordinateRegion &region)
{
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    const double lat = finite(region.center.latitude), lon = finite(region.center.longitude);
    const double dLat = std::abs(finite(region.span.latitudeDelta)) / 2;
    const double dLon = std::abs(finite(region.span.longitudeDelta)) / 2;
    return {std::clamp(lat + dLat, -90.0, 90.0), std::clamp(lat - dLat, -90.0, 90.0),
            std::clamp(lon + dLon, -180.0, 180.0), std::clamp(lon - dLon, -180.0, 180.0)};
}

QStringList KVPlaneAlertRequest::boundTexts(const Bounds &b)
{
    return {QString::asprintf("%f", b.maxLat), QString::asprintf("%f", b.minLat), QString::asprintf("%f", b.maxLon),
            QString::asprintf("%f", b.minLon)};
}
