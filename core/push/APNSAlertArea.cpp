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
    return maxLat == kAnywhereBound || minLat == -kAnywhereBound || maxLon == kAnywhereBound
           || minLon == -kAnywhereBound;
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
