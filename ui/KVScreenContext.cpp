#include "ui/KVScreenContext.h"

#include "core/feed/kvLiveDataManager.h"
#include "core/path/kvFlightPathDataManager.h"
#include "core/push/APNSManager.h"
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
    return context;
}
