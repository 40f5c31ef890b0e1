#pragma once

// The platform-map screen driven by hand (see MapScreenHarnessBase). The screen's view is
// loaded, shown and has appeared.
#include "map/KVAppleMapViewController.h"
#include "map/kvMapView.h"

#include "tests/map_screen/MapScreenHarnessBase.h"

namespace mapscreen {

class AppleMapScreenHarness : public MapScreenHarnessBase
{
public:
    // `storeBounds`: the feed holds map bounds before the screen starts. `firstLoad`: the screen
    // is made as the launch makes it, not as an engine swap does.
    explicit AppleMapScreenHarness(QSize viewSize = QSize(800, 600), bool storeBounds = true, bool firstLoad = false)
        : MapScreenHarnessBase(storeBounds)
    {
        screen = firstLoad ? new KVAppleMapViewController
                           : new KVAppleMapViewController(QString(), 8, platform::Coordinate{50.0, 10.0});
        present(screen, viewSize, [this] { return screen->mapView()->canvas(); });
    }

    ~AppleMapScreenHarness()
    {
        screen->cleanup();
        delete screen;
    }

    kvMapView *map() const { return screen->mapView(); }

    KVAppleMapViewController *screen = nullptr;
};

} // namespace mapscreen
