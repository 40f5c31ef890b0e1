#pragma once

#include "platform/geo/Geometry.h"

namespace platform {

// The second engine's camera: the coordinate at the view's centre and a zoom level as a float
// (the world is 256 * 2^zoom points wide). The engine keeps the map north-up and flat.
struct GCameraPosition {
    Coordinate target;
    float zoom = 0.0f;

    static GCameraPosition camera(double latitude, double longitude, float zoom)
    {
        return {{latitude, longitude}, zoom};
    }
    friend bool operator==(const GCameraPosition &, const GCameraPosition &) = default;
};

} // namespace platform
