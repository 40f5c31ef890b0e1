#pragma once

#include "map/KVMarkerCycleRules.h"
#include "map/KVOverlapIndex.h"

#include "platform/geo/Geometry.h"

#include <functional>
#include <memory>
#include <vector>

class QUILAirport;
class QUILPlane;

// One tick of the fill timer, worked out without touching a map view: which airports and
// aircraft go on the visible map so that the part of the world in view fills up to its caps,
// spread over a 3 x 3 grid when the view holds more aircraft than the cap, and never where a
// shown icon lies within an aircraft's overlap box.
class KVMarkerFill
{
public:
    using PlanePtr = std::shared_ptr<QUILPlane>;
    using AirportPtr = std::shared_ptr<QUILAirport>;

    struct Input {
        platform::MapRect visibleRect;
        platform::MapSize overlapBox;  // the map size of the 12 x 12 point box
        unsigned zoomLevel = 0;
        bool hideAirports = false;
        bool slowDevice = false;
    };

    // Where the tick reads the map from.
    struct Sources {
        // The map point of every annotation shown on the visible map (every kind).
        std::vector<platform::MapPoint> shownPoints;
        // The backing index's aircraft inside a rect, in the index's order.
        std::function<std::vector<PlanePtr>(const platform::MapRect &)> backingPlanesInRect;
        // The airport index's airports inside a rect.
        std::function<std::vector<AirportPtr>(const platform::MapRect &)> backingAirportsInRect;
        // Whether an aircraft is on the visible map already (its addedAsAnnotation flag).
        std::function<bool(const QUILPlane &)> isOnMap;
    };

    struct Plan {
        bool removeAllAirports = false;       // zoomed out too far, or airports hidden
        std::vector<AirportPtr> airportsToAdd; // every airport in view (also those shown)
        std::vector<PlanePtr> planesToAdd;     // in the order taken
        bool usedGrid = false;
        std::size_t shown = 0;                 // annotations in view at the tick's start
    };

    static Plan plan(const Input &input, const Sources &sources);
};
