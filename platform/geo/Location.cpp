/*
 * Computes surface distance by converting both coordinates to QGeoCoordinate.
 */
#include "platform/geo/Location.h"

#include <QGeoCoordinate>

#include <cmath>
#include <limits>

namespace platform {

double Location::distanceFromLocation(const Location &other) const
{
    const QGeoCoordinate from(m_coordinate.latitude, m_coordinate.longitude);
    const QGeoCoordinate to(other.m_coordinate.latitude, other.m_coordinate.longitude);
    // Out-of-range or NaN degrees make QGeoCoordinate invalid; NaN is then returned.
    if (!from.isValid() || !to.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    return from.distanceTo(to);
}

} // namespace platform
