#pragma once

#include "platform/geo/Geometry.h"

namespace platform {

// A place on the Earth as the location services hand it out: a coordinate in degrees, and the
// distance to another place along the surface.
class Location {
public:
    Location() = default;
    explicit Location(Coordinate coordinate) : m_coordinate(coordinate) {}
    Location(double latitude, double longitude) : m_coordinate{latitude, longitude} {}

    Coordinate coordinate() const { return m_coordinate; }

    // The distance in metres along the surface of the Earth (great circle on the mean radius),
    // or NaN when either coordinate is not a valid, finite one.
    double distanceFromLocation(const Location &other) const;

    friend bool operator==(const Location &, const Location &) = default;

private:
    Coordinate m_coordinate;
};

} // namespace platform
