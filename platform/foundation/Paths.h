#pragma once

#include <QString>

namespace platform {

// The application's data directory: QStandardPaths::AppDataLocation, unless the environment
// variable KORVANE_DATA_DIR names another folder. Created on demand; read on every call, so a
// test that sets the variable before the first use gets its own folder.
QString dataDirectory();

// The application's cache directory: QStandardPaths::CacheLocation, unless the environment
// variable KORVANE_CACHE_DIR names another folder. Created on demand.
QString cacheDirectory();

} // namespace platform
