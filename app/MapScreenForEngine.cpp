/*
 * Chooses the map screen class by engine number and passes on the handover's aircraft hex, zoom
 * level and centre only when a handover is given.
 */
#include "app/MapScreenForEngine.h"

#include "map/KVAppleMapViewController.h"
#include "map/KVGMapViewController.h"

KVMapBaseViewController *makeMapScreenForEngine(int engine, const std::optional<KVMapEngineHost::Handover> &handover)
{
    if (engine == 0) {
        if (!handover)
            return new KVAppleMapViewController;
        return new KVAppleMapViewController(handover->selectedPlaneADSHEX, handover->zoomLevel,
                                            handover->centerCoordinate);
    }
    // Every engine number other than 0, negative ones included, gives KVGMapViewController.
    if (!handover)
        return new KVGMapViewController;
    return new KVGMapViewController(handover->selectedPlaneADSHEX, handover->zoomLevel, handover->centerCoordinate);
}
