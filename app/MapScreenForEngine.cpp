#include "app/MapScreenForEngine.h"

#include "map/KVAppleMapViewController.h"
#include "platform/foundation/Log.h"

KVMapBaseViewController *makeMapScreenForEngine(int engine, const std::optional<KVMapEngineHost::Handover> &handover)
{
    // The second engine's screen is not part of this build yet: every engine opens the platform map.
    if (engine != 0)
        platform::log(QStringLiteral("Map engine %1 is not available: showing the platform map").arg(engine));
    if (!handover)
        return new KVAppleMapViewController;
    return new KVAppleMapViewController(handover->selectedPlaneADSHEX, handover->zoomLevel, handover->centerCoordinate);
}
