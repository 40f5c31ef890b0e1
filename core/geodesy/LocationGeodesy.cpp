/*
 * Computes the initial great-circle bearing from one point to another with the spherical formula,
 * and the point reached at a given distance and bearing with Vincenty's direct solution. The
 * direct solution works on the auxiliary sphere: it finds the reduced latitude, derives series
 * coefficients A and B from uSq, and iterates sigma until it settles. It then maps the result back
 * to latitude and a corrected longitude difference. The Coordinate overload only chains the two
 * methods.
 */
#include "core/geodesy/LocationGeodesy.h"

#include <cmath>

using platform::Coordinate;

double LocationGeodesy::bearingInRadiansTowardsLocation(Coordinate from, Coordinate to)
{
    const double lat1 = from.latitude * kDegreesToRadians;
    const double lon1 = from.longitude * kDegreesToRadians;
    const double lat2 = to.latitude * kDegreesToRadians;
    const double lon2 = to.longitude * kDegreesToRadians;
    const double dLon = lon2 - lon1;
    // atan2 answers in (-π, π], and adding 2π moves that to (π, 3π]. One subtraction when above 2π
    // brings it into (0, 2π]: north gives 0 + 2π = 2π and stays there, while east gives 5π/2 and
    // becomes π/2.
    double bearing = std::atan2(std::sin(dLon) * std::cos(lat2),
                                std::cos(lat1) * std::sin(lat2)
                                    - std::sin(lat1) * std::cos(lat2) * std::cos(dLon))
        + kFullCircle;
    if (bearing > kFullCircle)
        bearing -= kFullCircle;
    return bearing;
}

Coordinate LocationGeodesy::newLocationAtDistance(Coordinate from, double distance, double bearing)
{
    // Returning early here avoids the inexact degrees-to-radians round trip, so a zero step leaves
    // the start unchanged.
    if (!std::isfinite(from.latitude) || !std::isfinite(from.longitude) || !std::isfinite(distance)
        || !std::isfinite(bearing) || distance == 0.0)
        return from;

    const double s = distance;
    const double alpha1 = bearing;
    const double sinAlpha1 = std::sin(alpha1);
    const double cosAlpha1 = std::cos(alpha1);
    const double lat1 = from.latitude * kDegreesToRadians;
    const double lon1 = from.longitude * kDegreesToRadians;

    // The reduced latitude U1 comes from tan U1 = (1 − f) tan φ1, and its cosine follows as 1 /
    // sqrt(1 + tan²U1).
    const double tanU1 = kOneMinusFlattening * std::tan(lat1);
    const double cosU1 = 1.0 / std::sqrt(1.0 + tanU1 * tanU1);
    const double sinU1 = tanU1 * cosU1;

    const double sigma1 = std::atan2(tanU1, cosAlpha1);
    const double sinAlpha = cosU1 * sinAlpha1;
    const double cosSqAlpha = 1.0 - sinAlpha * sinAlpha;
    const double uSq = cosSqAlpha * kAxesSquaredDifference / kSemiMinorAxisSquared;
    const double A = 1.0 + uSq / 16384.0 * (4096.0 + uSq * (-768.0 + uSq * (320.0 - 175.0 * uSq)));
    const double B = uSq / 1024.0 * (256.0 + uSq * (-128.0 + uSq * (74.0 - 47.0 * uSq)));

    // Starting sigmaPrevious at 2π makes the first convergence test fail, so the loop runs at
    // least once unless the first estimate lies within 1e-12 of 2π.
    double sigma = s / (kSemiMinorAxis * A);
    double sigmaPrevious = kFullCircle;
    double sinSigma = 0.0;
    double cosSigma = 0.0;
    double cos2SigmaM = 0.0;
    // After the loop, sinSigma, cosSigma and cos2SigmaM keep the values from the last round that
    // ran, and the formulas below use them.
    for (int round = 0; round < kMaxIterations && std::abs(sigma - sigmaPrevious) > kSigmaTolerance;
         ++round) {
        cos2SigmaM = std::cos(2.0 * sigma1 + sigma);
        sinSigma = std::sin(sigma);
        cosSigma = std::cos(sigma);
        const double deltaSigma = B * sinSigma
            * (cos2SigmaM
               + B / 4.0
                   * (cosSigma * (2.0 * cos2SigmaM * cos2SigmaM - 1.0)
                      - B / 6.0 * cos2SigmaM * (4.0 * sinSigma * sinSigma - 3.0)
                          * (4.0 * cos2SigmaM * cos2SigmaM - 3.0)));
        sigmaPrevious = sigma;
        sigma = s / (kSemiMinorAxis * A) + deltaSigma;
    }

    const double t = sinU1 * sinSigma - cosU1 * cosSigma * cosAlpha1;
    const double lat2 = std::atan2(sinU1 * cosSigma + cosU1 * sinSigma * cosAlpha1,
                                   kOneMinusFlattening * std::sqrt(sinAlpha * sinAlpha + t * t));
    // lambda is the longitude difference on the auxiliary sphere; L corrects it to the ellipsoid
    // using C.
    const double lambda = std::atan2(sinSigma * sinAlpha1, cosU1 * cosSigma - sinU1 * sinSigma * cosAlpha1);
    const double C = kFlatteningSixteenth * cosSqAlpha * (4.0 + kFlattening * (4.0 - 3.0 * cosSqAlpha));
    const double L = lambda
        - (1.0 - C) * kFlattening * sinAlpha
            * (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (2.0 * cos2SigmaM * cos2SigmaM - 1.0)));

    return {lat2 * kRadiansToDegrees, (lon1 + L) * kRadiansToDegrees};
}

Coordinate LocationGeodesy::newLocationAtDistance(Coordinate from, double distance, Coordinate towards)
{
    return newLocationAtDistance(from, distance, bearingInRadiansTowardsLocation(from, towards));
}

// The range bounds are inclusive, so (90, 180) is valid; an infinite value fails the range tests.
bool LocationGeodesy::isValidCoordinate(Coordinate c)
{
    return !std::isnan(c.latitude) && !std::isnan(c.longitude) && c.latitude >= -90.0
        && c.latitude <= 90.0 && c.longitude >= -180.0 && c.longitude <= 180.0;
}
