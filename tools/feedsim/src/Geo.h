/*
 * Spherical-earth helpers working in degrees for input and nautical miles for distance. Points
 * become unit vectors for interpolation, and the haversine angle feeds both distanceNm and
 * GreatCircle. GreatCircle precomputes its two end vectors, angle and sine once, so each call to
 * at() is a few multiplications.
 */
#pragma once

#include <cmath>

namespace feedsim::geo {

inline constexpr double kPi = 3.14159265358979323846;
// Radius used to turn central angles into distance: one degree of latitude is about 3440.065 ×
// π/180 ≈ 60.04 nm.
inline constexpr double kEarthRadiusNm = 3440.065;
inline constexpr double kDegToRad = kPi / 180.0;
inline constexpr double kRadToDeg = 180.0 / kPi;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// Unit vector with x towards latitude 0, longitude 0 and z towards the north pole; for example (0,
// 90) gives about (0, 1, 0).
inline Vec3 toVector(double latDeg, double lonDeg)
{
    const double lat = latDeg * kDegToRad;
    const double lon = lonDeg * kDegToRad;
    const double c = std::cos(lat);
    return {c * std::cos(lon), c * std::sin(lon), std::sin(lat)};
}

// atan2 against the equatorial length cancels the vector's length, so these also read vectors that
// are not unit length.
inline double latitudeOf(const Vec3 &v) { return std::atan2(v.z, std::hypot(v.x, v.y)) * kRadToDeg; }
inline double longitudeOf(const Vec3 &v) { return std::atan2(v.y, v.x) * kRadToDeg; }

// Central angle between two points, radians (haversine form, stable for short distances).
inline double centralAngle(double lat1, double lon1, double lat2, double lon2)
{
    const double p1 = lat1 * kDegToRad, p2 = lat2 * kDegToRad;
    const double dp = p2 - p1, dl = (lon2 - lon1) * kDegToRad;
    const double a = std::sin(dp / 2) * std::sin(dp / 2)
                     + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    return 2.0 * std::atan2(std::sqrt(a), std::sqrt(1.0 - a));
}

inline double distanceNm(double lat1, double lon1, double lat2, double lon2)
{
    return centralAngle(lat1, lon1, lat2, lon2) * kEarthRadiusNm;
}

// Initial great-circle bearing from point 1 towards point 2, degrees in [0, 360).
inline double initialBearing(double lat1, double lon1, double lat2, double lon2)
{
    const double p1 = lat1 * kDegToRad, p2 = lat2 * kDegToRad;
    const double dl = (lon2 - lon1) * kDegToRad;
    const double y = std::sin(dl) * std::cos(p2);
    const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    // atan2 gives (-180, 180]. Adding 360 to a tiny negative value can round to exactly 360.0,
    // which the second test folds back to 0.
    double b = std::atan2(y, x) * kRadToDeg;
    if (b < 0)
        b += 360.0;
    if (b >= 360.0)
        b -= 360.0;
    return b;
}

// Longitude folded into [-180, 180).
inline double normalizeLongitude(double lon)
{
    // Values already in range return unchanged, avoiding fmod rounding.
    if (lon >= -180.0 && lon < 180.0)
        return lon;
    // fmod keeps the sign of its input. For 190: fmod(370, 360) = 10, giving -170. For -190:
    // fmod(-10, 360) = -10, then 350, giving 170.
    double l = std::fmod(lon + 180.0, 360.0);
    if (l < 0)
        l += 360.0;
    return l - 180.0;
}

// A great circle between two fixed points, evaluated by spherical interpolation.
struct GreatCircle {
    Vec3 a, b;
    double angle = 0; // central angle, radians
    double sinAngle = 0;

    GreatCircle() = default;
    GreatCircle(double lat1, double lon1, double lat2, double lon2)
        : a(toVector(lat1, lon1)), b(toVector(lat2, lon2)), angle(centralAngle(lat1, lon1, lat2, lon2)),
          sinAngle(std::sin(angle))
    {
    }

    // Point at fraction f (0 = start, 1 = end) of the way.
    Vec3 at(double f) const
    {
        // Coincident or antipodal points make sinAngle near zero and the weights unbounded, so the
        // start point is returned instead.
        if (sinAngle < 1e-12)
            return a;
        // Spherical interpolation weights, which keep the point on the unit sphere. At f = 0.5
        // both equal sin(angle/2)/sin(angle).
        const double wa = std::sin((1.0 - f) * angle) / sinAngle;
        const double wb = std::sin(f * angle) / sinAngle;
        return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z};
    }
};

} // namespace feedsim::geo
