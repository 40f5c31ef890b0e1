#pragma once

#include "ui/KVMapEngine.h"

#include <functional>
#include <memory>
#include <vector>

class APNSManager;
class KVScreenRouter;
class VolcanoOverlayManager;
class kvChartManager;
class kvFlightPathDataManager;
class kvImageCache;
class kvLiveDataManager;

namespace platform {
class IdleTimer;
class MapPolygon;
}

// The collaborators a screen works with, handed to every screen in one piece. The defaults
// (shared()) are the application's shared instances; a test replaces the ones it watches. A
// screen opened through the router gets the context of the screen that opened it.
//
// The pointers are not owned: the shared instances live until the process ends, and a test's
// own ones must outlive the screens it hands them to.
struct KVScreenContext
{
    KVScreenRouter *router = nullptr;          // opens the other screens
    kvLiveDataManager *feed = nullptr;         // the live feed and its aircraft store
    kvFlightPathDataManager *paths = nullptr;  // the flight path fetcher
    APNSManager *push = nullptr;               // the push-device client and the last push
    platform::IdleTimer *idleTimer = nullptr;  // keeps the screen awake while traffic moves
    VolcanoOverlayManager *volcano = nullptr;  // fetches the volcanic-ash advisories
    // The volcanic-ash polygons last received (by default those of the shared advisory
    // manager; a test that hands its own manager sets both).
    std::function<std::vector<std::shared_ptr<platform::MapPolygon>>()> volcanoPolygons;
    kvChartManager *charts = nullptr;          // the aviation chart catalogue
    kvImageCache *tileCache = nullptr;         // the chart tile images
    // The engine of the visible map screen, asked through the application delegate (set by the
    // application; empty answers Unknown).
    std::function<KVMapEngine()> mapEngine;

    // The visible map's engine; Unknown when nothing answers.
    KVMapEngine currentMapEngine() const { return mapEngine ? mapEngine() : KVMapEngine::Unknown; }

    // The application's shared instances.
    static KVScreenContext shared();
};
