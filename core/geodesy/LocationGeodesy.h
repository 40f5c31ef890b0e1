#pragma once

#include "platform/geo/Geometry.h"

// Geodesy on locations (degrees): the initial great-circle bearing towards another location and
// Vincenty's direct solution on the WGS-84 ellipsoid. The conversion constants are the
// application's own short values (not full precision), so a round trip through radians is not
// exact; a zero distance therefore answers the start location unchanged.
class LocationGeodesy
{
public:
    static constexpr double kDegreesToRadians = 0.01745327;
    static constexpr double kRadiansToDegrees = 57.2957795;
    static constexpr double kFullCircle = 6.283185307179586;
    static constexpr double kSemiMinorAxis = 6356752.3142;               // b, metres
    static constexpr double kOneMinusFlattening = 0.9966471893352525;    // 1 - f
    static constexpr double kFlattening = 0.0033528106647474805;         // f
    static constexpr double kFlatteningSixteenth = 0.00020955066654671753; // f / 16
    static constexpr double kAxesSquaredDifference = 272331606681.9453;  // a^2 - b^2, m^2
    static constexpr double kSemiMinorAxisSquared = 40408299984087.055;  // b^2, m^2
    // The iteration of the direct solution stops once sigma changes by less than this
    // (radians), or after kMaxIterations rounds.
    static constexpr double kSigmaTolerance = 1e-12;
    static constexpr int kMaxIterations = 100;

    // The initial bearing from `from` to `to`, in radians, in (0, 2*pi]; due north is 2*pi.
    static double bearingInRadiansTowardsLocation(platform::Coordinate from, platform::Coordinate to);

    // The location `distance` metres from `from` along the initial bearing `bearing` (radians).
    // The longitude is not wrapped into -180..180. A zero distance, or any input that is not
    // finite, answers `from`.
    static platform::Coordinate newLocationAtDistance(platform::Coordinate from, double distance,
                                                      double bearing);
    // The same along the bearing towards `towards`.
    static platform::Coordinate newLocationAtDistance(platform::Coordinate from, double distance,
                                                      platform::Coordinate towards);

    // Latitude in -90..90, longitude in -180..180, neither NaN.
    static bool isValidCoordinate(platform::Coordinate c);
};
