/*
 * Stores four outside-service keys in a mutex-guarded process-wide array indexed by KeyIndex,
 * empty until set. The getters and setters lock for each access. configure() fills each key from
 * its environment variable and then its command-line option.
 */
#include "platform/foundation/ServiceKeys.h"

#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Log.h"

#include <QMutex>
#include <QMutexLocker>

#include <array>
#include <optional>

namespace platform {

namespace {

// The enumerators double as indexes into kKeyNames and the values array, so their order must match
// the rows below. KeyCount sizes both arrays.
enum KeyIndex { MapsKey, AnalyticsKey, CrashBetaId, CrashLiveId, KeyCount };

struct KeyNames {
    const char *environment;
    const char *option;
};

constexpr std::array<KeyNames, KeyCount> kKeyNames = {{
    {"KORVANE_MAPS_KEY", "--maps-key"},
    {"KORVANE_ANALYTICS_KEY", "--analytics-key"},
    {"KORVANE_CRASH_BETA_ID", "--crash-beta-id"},
    {"KORVANE_CRASH_LIVE_ID", "--crash-live-id"},
}};

struct Keys {
    QMutex mutex;
    std::array<QString, KeyCount> values;
};

Keys &keys()
{
    static Keys instance;
    return instance;
}

QString read(KeyIndex index)
{
    Keys &state = keys();
    QMutexLocker lock(&state.mutex);
    return state.values[index];
}

void write(KeyIndex index, const QString &value)
{
    Keys &state = keys();
    QMutexLocker lock(&state.mutex);
    // Values are stored trimmed, so a key given with surrounding spaces or a newline is kept
    // without them.
    state.values[index] = value.trimmed();
}

} // namespace

QString ServiceKeys::mapsKey() { return read(MapsKey); }
QString ServiceKeys::analyticsKey() { return read(AnalyticsKey); }
QString ServiceKeys::crashReporterBetaIdentifier() { return read(CrashBetaId); }
QString ServiceKeys::crashReporterLiveIdentifier() { return read(CrashLiveId); }

void ServiceKeys::setMapsKey(const QString &key) { write(MapsKey, key); }
void ServiceKeys::setAnalyticsKey(const QString &key) { write(AnalyticsKey, key); }
void ServiceKeys::setCrashReporterBetaIdentifier(const QString &identifier) { write(CrashBetaId, identifier); }
void ServiceKeys::setCrashReporterLiveIdentifier(const QString &identifier) { write(CrashLiveId, identifier); }

void ServiceKeys::configure(const QStringList &arguments)
{
    // For each key the environment is written first and the option second, so the option wins. A
    // variable that is set but empty still overwrites the key with empty text.
    for (int index = 0; index < KeyCount; ++index) {
        const KeyNames &names = kKeyNames[index];
        if (qEnvironmentVariableIsSet(names.environment))
            write(static_cast<KeyIndex>(index), qEnvironmentVariable(names.environment));
        if (const auto value = optionValue(arguments, QString::fromLatin1(names.option)))
            write(static_cast<KeyIndex>(index), *value);
    }
}

void ServiceKeys::reset()
{
    Keys &state = keys();
    QMutexLocker lock(&state.mutex);
    // Clears every key under a single lock.
    for (QString &value : state.values)
        value.clear();
}

} // namespace platform
