/*
 * Returns a directory path and makes sure it exists. The path comes from the named environment
 * variable, then the writable standard location, then a "korvane" folder under the system temp
 * directory.
 */
#include "platform/foundation/Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

namespace {

QString directoryFor(const char *variable, QStandardPaths::StandardLocation location)
{
    QString dir = qEnvironmentVariable(variable);
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(location);
    // This fallback is used when the platform reports no writable location, so callers always get
    // a non-empty path.
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("korvane"));
    QDir().mkpath(dir);
    return dir;
}

} // namespace

QString dataDirectory()
{
    return directoryFor("KORVANE_DATA_DIR", QStandardPaths::AppDataLocation);
}

QString cacheDirectory()
{
    return directoryFor("KORVANE_CACHE_DIR", QStandardPaths::CacheLocation);
}

} // namespace platform
