#include "core/alerts/KVAlertRules.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

int KVAlertRules::freeTextTypeCode(int segment)
{
    if (segment < 0 || segment >= freeTextSegmentCount())
        segment = 0;
    const int code = segment + 3;
    return code == 6 ? 0 : code;
}

KVAlertRules::Value KVAlertRules::checkValue(const QString &typed, int typeCode)
{
    Value result;
    result.value = typed.trimmed().toUpper();
    if (result.value.isEmpty()) {
        result.error = platform::localized(
            QStringLiteral("Cannot create an alert with no content, please fill in the text field with some data."));
    } else if (result.value.size() > kMaxValueLength) {
        result.error = platform::format(
            platform::localized(QStringLiteral("An alert value can be at most %d characters long.")), kMaxValueLength);
    } else if (typeCode == 3) {
        static const QRegularExpression squawk(QStringLiteral("^[0-7]{1,4}$"));
        if (!squawk.match(result.value).hasMatch())
            result.error = platform::localized(QStringLiteral("A squawk is one to four digits from 0 to 7."));
    }
    return result;
}

std::optional<APNSAlertArea> KVAlertRules::areaOfRegion(const platform::CoordinateRegion &region)
{
    const double latSpan = region.span.latitudeDelta;
    const double lonSpan = std::min(region.span.longitudeDelta, 360.0);
    if (!std::isfinite(region.center.longitude))
        return std::nullopt;
    // The centre's longitude within -180..180; the edges are sent as they fall on either side of
    // it, so an area across the antimeridian keeps an edge beyond 180 (the service takes
    // longitudes up to 360) rather than being cut at the meridian.
    double centerLon = std::remainder(region.center.longitude, 360.0);
    if (centerLon == -180.0)
        centerLon = 180.0;
    APNSAlertArea area = APNSAlertArea::fromRegion(region.center.latitude, centerLon, latSpan, lonSpan);
    for (double value : {area.maxLat, area.minLat, area.maxLon, area.minLon}) {
        if (!std::isfinite(value))
            return std::nullopt;
    }
    // Latitudes stop at the poles, which also keeps an area from ever reading as the anywhere
    // choice (a latitude bound of 180 or -180).
    area.maxLat = std::clamp(area.maxLat, -90.0, 90.0);
    area.minLat = std::clamp(area.minLat, -90.0, 90.0);
    if (!(area.maxLat > area.minLat) || !(area.maxLon > area.minLon))
        return std::nullopt;
    return area;
}

platform::CoordinateRegion KVAlertRules::regionForAlert(const AlertObject &alert)
{
    if (alert.isAnywhere())
        return defaultRegion();
    const double north = alert.maxlat.toDouble();
    const double south = alert.minlat.toDouble();
    const double east = alert.maxlon.toDouble();
    const double west = alert.minlon.toDouble();
    return {{north - (north - south) * 0.5, east - (east - west) * 0.5},
            {(north - south) * 0.999, (east - west) * 0.999}};
}
