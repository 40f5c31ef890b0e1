#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Keys and identifiers of outside services. They are settings, empty by default, and never
// written to the log (a log line may say that a key is set, never what it is).
//
// configure() reads the environment, then the command line (a later source wins; both
// "--option value" and "--option=value" are understood):
//   map-service key            KORVANE_MAPS_KEY           --maps-key
//   analytics application key  KORVANE_ANALYTICS_KEY      --analytics-key
//   crash reporter, beta id    KORVANE_CRASH_BETA_ID      --crash-beta-id
//   crash reporter, live id    KORVANE_CRASH_LIVE_ID      --crash-live-id
//
// Thread-safe.
class ServiceKeys {
public:
    static QString mapsKey();
    static QString analyticsKey();
    static QString crashReporterBetaIdentifier();
    static QString crashReporterLiveIdentifier();

    static void setMapsKey(const QString &key);
    static void setAnalyticsKey(const QString &key);
    static void setCrashReporterBetaIdentifier(const QString &identifier);
    static void setCrashReporterLiveIdentifier(const QString &identifier);

    static void configure(const QStringList &arguments);

    // Everything empty again (for tests).
    static void reset();
};

} // namespace platform
