#pragma once

#include <memory>
#include <vector>

namespace platform {

class MapAnnotation;
class MapAnnotationView;
class MapOverlay;
class MapOverlayView;
class MapView;
enum class UserTrackingMode;

// What the platform map view asks and tells its delegate. Every call has an empty default, so a
// delegate answers only what it needs. The delegate is not owned: clear it (setDelegate(nullptr))
// before it goes.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;

    // The view for an annotation (usually dequeued by identifier, else new); null gives the
    // map's default view (a pin, or the blue dot of the user location).
    virtual std::shared_ptr<MapAnnotationView> viewForAnnotation(MapView &, const std::shared_ptr<MapAnnotation> &)
    {
        return nullptr;
    }
    // The views made by one add call, after they are on the map.
    virtual void didAddAnnotationViews(MapView &, const std::vector<std::shared_ptr<MapAnnotationView>> &) {}
    virtual void didSelectAnnotationView(MapView &, const std::shared_ptr<MapAnnotationView> &) {}
    virtual void didDeselectAnnotationView(MapView &, const std::shared_ptr<MapAnnotationView> &) {}
    // The right accessory of a callout (the detail-disclosure button) was tapped.
    virtual void calloutAccessoryControlTapped(MapView &, const std::shared_ptr<MapAnnotationView> &) {}

    // The view that draws an overlay; null draws nothing for it.
    virtual std::shared_ptr<MapOverlayView> viewForOverlay(MapView &, const std::shared_ptr<MapOverlay> &)
    {
        return nullptr;
    }

    // Before and after the visible region changes, for gestures and programmatic changes alike.
    virtual void regionWillChange(MapView &, bool /*animated*/) {}
    virtual void regionDidChange(MapView &, bool /*animated*/) {}

    virtual void didUpdateUserLocation(MapView &) {}
    virtual void didChangeUserTrackingMode(MapView &, UserTrackingMode, bool /*animated*/) {}
};

} // namespace platform
