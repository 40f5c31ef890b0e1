#include "core/push/APNSAlertArea.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/NumberFormat.h"

#include <cmath>

APNSAlertArea APNSAlertArea::fromRegion(double centerLat, double centerLon, double latSpan, double lonSpan)
{
    APNSAlertArea area;
    area.maxLat = centerLat + latSpan / 2.0;
    area.minLat = centerLat - latSpan / 2.0;
    area.maxLon = centerLon + lonSpan / 2.0;
    area.minLon = centerLon - lonSpan / 2.0;
    return area;
}

bool APNSAlertArea::isAnywhere() const
{
    // No map region reaches past the poles, so a latitude bound at 180 or -180 can only be the
    // anywhere choice. Longitudes of 180 and -180 are real edges (the antimeridian, or a region
    // showing the whole world) and keep their area.
    return maxLat == kAnywhereBound || minLat == -kAnywhereBound;
}

QString APNSAlertArea::boundText(double degrees)
{
    if (!std::isfinite(degrees))
        return QString(); // no value: the field is left out and the service refuses the alert
    return platform::NumberFormat::fixedDecimals(degrees, 6);
}

QString APNSAlertArea::typeText(int alertType)
{
    return platform::format(QStringLiteral("%i"), alertType);
}
