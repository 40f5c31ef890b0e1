#pragma once

#include "platform/geo/Geometry.h"

namespace platform {

// Something drawn over the map in map points (a line, a polygon, tiles), shown through the
// overlay view that the map view's delegate makes for it. Compared by identity.
class MapOverlay {
public:
    virtual ~MapOverlay() = default;
    virtual Coordinate coordinate() const = 0;
    // The part of the world the overlay may draw in; the map draws it only when this meets the
    // visible rect.
    virtual MapRect boundingMapRect() const = 0;
};

} // namespace platform
