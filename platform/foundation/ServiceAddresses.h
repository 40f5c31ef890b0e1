#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// The maker's services that the application talks to.
enum class Service {
    AppApi,    // live feed, flight paths, aircraft metadata, server clock, push devices and alerts
    Web,       // maker messages, help pages, alert creation, technical drawings
    Photo,     // photo lists and photographs
    Chart,     // aviation chart catalogue
    Account,   // user accounts
    Analytics, // usage analytics
    MapTiles,  // raster base-map tiles (a tile address template; none by default)
    Push,      // the push relay that hands this device's push payloads out (long poll)
};

// The base address of every service. Every service except the map tiles defaults to the
// simulator's address on loopback, "http://127.0.0.1:8787/"; the map tiles default to none.
//
// configure() applies, in this order (a later source wins):
//   1. the environment: KORVANE_SERVICES (all services at once), then KORVANE_SERVICE_APPAPI,
//      KORVANE_SERVICE_WEB, KORVANE_SERVICE_PHOTO, KORVANE_SERVICE_CHART,
//      KORVANE_SERVICE_ACCOUNT, KORVANE_SERVICE_ANALYTICS, KORVANE_MAP_TILES and
//      KORVANE_SERVICE_PUSH;
//   2. the command line: --services URL (all services at once), then --service-appapi URL,
//      --service-web, --service-photo, --service-chart, --service-account, --service-analytics,
//      --map-tiles TEMPLATE and --service-push URL. Both "--option value" and "--option=value" are understood.
// So a per-service value beats the all-services value of the same source, and the command line
// beats the environment. "All services" means every service except the map tiles.
//
// Only absolute http and https addresses with a host are accepted; anything else is refused
// with a log line ("Refused service address ...") and the previous value is kept. A base
// address always ends in "/" ("http://host:8080/api" becomes "http://host:8080/api/").
//
// The map tile template is an http or https address holding the placeholders {z}, {x} and {y}
// ("https://tiles.example.org/{z}/{x}/{y}.png"); an empty one means no tiles.
//
// Thread-safe: configure once at start-up, read from anywhere.
class ServiceAddresses {
public:
    // The simulator's default address, "http://127.0.0.1:8787/".
    static QUrl defaultBaseUrl();

    // The base address of a service, ending in "/". For MapTiles: the scheme, host and port of
    // the tile template followed by "/", or an empty QUrl when no template is set.
    static QUrl baseUrl(Service service);

    // The tile address template, or an empty text when no tiles are configured.
    static QString mapTilesTemplate();

    // Reads the environment, then the given command-line arguments (argv[0] may be included;
    // unknown arguments are ignored).
    static void configure(const QStringList &arguments);

    // Sets one service (MapTiles takes a template). Returns false and keeps the old value when
    // the address is refused.
    static bool setBaseUrl(Service service, const QString &address);

    // Back to the defaults (for tests).
    static void reset();

    // "appapi", "web", "photo", "chart", "account", "analytics", "maptiles", "push".
    static QString serviceName(Service service);
};

} // namespace platform
