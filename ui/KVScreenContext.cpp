/*
 * Builds the default screen context from the application's shared instances.
 */
#include "ui/KVScreenContext.h"

#include "core/charts/kvChartManager.h"
#include "core/charts/kvImageCache.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/path/kvFlightPathDataManager.h"
#include "core/push/APNSManager.h"
#include "core/volcano/VolcanoOverlayManager.h"
#include "platform/services/IdleTimer.h"
#include "ui/KVScreenRouter.h"

KVScreenContext KVScreenContext::shared()
{
    KVScreenContext context;
    context.router = &KVScreenRouter::sharedInstance();
    context.feed = &kvLiveDataManager::sharedInstance();
    context.paths = &kvFlightPathDataManager::sharedInstance();
    context.push = &APNSManager::sharedInstance();
    context.idleTimer = &platform::IdleTimer::sharedInstance();
    context.volcano = &VolcanoOverlayManager::sharedInstance();
    // The lambda asks the shared manager on each call, so it returns the current polygons rather
    // than ones taken here.
    context.volcanoPolygons = [] { return VolcanoOverlayManager::sharedInstance().polyArray(); };
    context.charts = &kvChartManager::sharedInstance();
    context.tileCache = &kvImageCache::sharedInstance();
    // mapEngine is left empty, so currentMapEngine() answers Unknown until the application sets
    // it.
    return context;
}
