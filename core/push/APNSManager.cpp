#include "core/push/APNSManager.h"

#include "platform/foundation/UserDefaults.h"

APNSManager &APNSManager::sharedInstance()
{
    static APNSManager *manager = new APNSManager(); // lives until the process ends
    return *manager;
}

APNSManager::APNSManager()
    : m_storedDeviceToken(platform::UserDefaults::standard().stringForKey(kDeviceTokenKey))
{
}
