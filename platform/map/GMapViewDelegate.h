#pragma once

#include "platform/geo/GCameraPosition.h"

#include <memory>

namespace platform {

class GMapView;
class GMarker;

// What the second engine's view tells its delegate. Every call has an empty default. The
// delegate is not owned: clear it (setDelegate(nullptr)) before it goes.
class GMapViewDelegate {
public:
    virtual ~GMapViewDelegate() = default;

    // The camera changed: called repeatedly while a gesture or an animation moves the map.
    virtual void didChangeCameraPosition(GMapView &, const GCameraPosition &) {}
    // A marker was tapped. Answer true when handled; false lets the view do its own handling
    // (select the marker, show its info window and move the camera to it).
    virtual bool didTapMarker(GMapView &, const std::shared_ptr<GMarker> &) { return false; }
    virtual void didTapInfoWindowOfMarker(GMapView &, const std::shared_ptr<GMarker> &) {}
    // A tap on the map away from markers and info windows (the info window closes first).
    virtual void didTapAtCoordinate(GMapView &, Coordinate) {}
};

} // namespace platform
