#pragma once

#include "platform/geo/Geometry.h"

#include <QString>

#include <optional>

// What the settings screen asks of the holder of the visible map screen (the root container)
// when the user picks another map engine: the state of the map shown now, and the swap itself.
class KVMapEngineHost
{
public:
    // The visible map screen as the engine switch needs it.
    struct VisibleMap {
        bool isAppleMap = false;                // the platform map engine
        platform::Coordinate centerCoordinate;  // the adapter's centre (platform map)
        unsigned zoomLevel = 0;                 // the platform map view's zoom level
        QString selectedPlaneADSHEX;            // hex code of the selected aircraft, empty when none
    };

    // The values handed to the new engine's screen.
    struct Handover {
        int engine = 0; // 0 the platform map, otherwise the second engine
        QString selectedPlaneADSHEX;
        int zoomLevel = 8;
        platform::Coordinate centerCoordinate;
    };

    virtual ~KVMapEngineHost() = default;

    // The map screen shown now, or nothing between a teardown and the next embedding.
    virtual std::optional<VisibleMap> visibleMap() const = 0;
    // Records the swap to make. It runs at performMapEngineSwap() or, should that never come (a
    // dismissal that never finishes), shortly after on its own; it runs once either way.
    virtual void requestMapEngineSwap(const Handover &handover) = 0;
    // Runs the requested swap now, if one is waiting: the visible screen is torn down, the new
    // engine's screen embedded with the handed-over values, and the live feed started again.
    virtual void performMapEngineSwap() = 0;
};
