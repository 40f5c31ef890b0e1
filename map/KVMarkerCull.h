#pragma once

#include "platform/geo/Geometry.h"

#include <functional>
#include <memory>
#include <vector>

class QUILAnnotation;
class QUILPlane;

// The cull pass after a region change at low zoom: where shown icons overlap, all but the last
// one met in the map's order leave the map (airports inside an aircraft's box leave too); the
// selected aircraft always stays.
class KVMarkerCull
{
public:
    using PlanePtr = std::shared_ptr<QUILPlane>;
    using ObjectPtr = std::shared_ptr<QUILAnnotation>;

    struct Input {
        unsigned zoomLevel = 0;
        std::size_t backingPlanesInRect = 0; // backing aircraft inside the visible rect
        bool slowDevice = false;
        const QUILAnnotation *selected = nullptr;
    };

    // True when the pass runs at all (zoom level 7 or below and more backing aircraft in view
    // than the cap).
    static bool applies(const Input &input);

    // `shownPlanes`: the aircraft shown inside the rect, in the map's order. `overlaps`: the map
    // objects (aircraft and airports) shown inside an aircraft's overlap box, itself included.
    // Returns the objects to take off the map, each once, in the order first met.
    static std::vector<ObjectPtr> plan(
        const Input &input, const std::vector<PlanePtr> &shownPlanes,
        const std::function<std::vector<ObjectPtr>(const QUILPlane &)> &overlaps);
};
