/*
 * Builds the process-wide manager once, on first use, and passes each manager's database path on
 * to its lookups.
 */
#include "core/lookup/KVFlightDataManager.h"

#include <utility>

KVFlightDataManager &KVFlightDataManager::sharedInstance()
{
    static KVFlightDataManager instance;
    return instance;
}

KVFlightDataManager::KVFlightDataManager(QString databasePath) : m_lookups(std::move(databasePath)) {}
