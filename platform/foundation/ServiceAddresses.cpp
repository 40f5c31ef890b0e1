/*
 * Holds one process-wide table of service base addresses and the map tile template, guarded by a
 * mutex. configure() first reads user defaults, then the environment, then the command line into
 * separate value sets without holding the lock. It then applies them in that order under the lock,
 * so later sources overwrite earlier ones. Each value is validated by applyLocked(), which
 * normalizes it; a refused value is logged and the old entry kept. setBaseUrl() goes through the
 * same path, and reset() restores the defaults.
 */
#include "platform/foundation/ServiceAddresses.h"

#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UrlUtil.h"
#include "platform/foundation/UserDefaults.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <array>
#include <functional>
#include <optional>

namespace platform {

namespace {

// bases is indexed by the enum value cast to size_t, so the Service enumerators must stay
// contiguous from 0 and match this array's size.
constexpr std::array<Service, 8> kAllServices = {Service::AppApi,    Service::Web,      Service::Photo,
                                                 Service::Chart,     Service::Account,  Service::Analytics,
                                                 Service::MapTiles,  Service::Push};

struct ServiceNames {
    Service service;
    const char *name;        // serviceName()
    const char *option;      // command line
    const char *environment; // environment variable
    const char *defaultsKey; // user defaults key
};

// One row per service with its name and the keys used by each source. namesOf() searches by the
// service field, so row order does not matter for lookups.
constexpr std::array<ServiceNames, 8> kNames = {{
    {Service::AppApi, "appapi", "--service-appapi", "KORVANE_SERVICE_APPAPI", "kvServiceAppApi"},
    {Service::Web, "web", "--service-web", "KORVANE_SERVICE_WEB", "kvServiceWeb"},
    {Service::Photo, "photo", "--service-photo", "KORVANE_SERVICE_PHOTO", "kvServicePhoto"},
    {Service::Chart, "chart", "--service-chart", "KORVANE_SERVICE_CHART", "kvServiceChart"},
    {Service::Account, "account", "--service-account", "KORVANE_SERVICE_ACCOUNT", "kvServiceAccount"},
    {Service::Analytics, "analytics", "--service-analytics", "KORVANE_SERVICE_ANALYTICS",
     "kvServiceAnalytics"},
    {Service::MapTiles, "maptiles", "--map-tiles", "KORVANE_MAP_TILES", "kvMapTiles"},
    {Service::Push, "push", "--service-push", "KORVANE_SERVICE_PUSH", "kvServicePush"},
}};

constexpr const char *kAllOption = "--services";
constexpr const char *kAllEnvironment = "KORVANE_SERVICES";
constexpr const char *kAllDefaultsKey = "kvServices";

const ServiceNames &namesOf(Service service)
{
    for (const ServiceNames &names : kNames) {
        if (names.service == service)
            return names;
    }
    // Any service missing from the table falls back to the first row, "appapi".
    return kNames.front();
}

std::size_t indexOf(Service service)
{
    return static_cast<std::size_t>(service);
}

struct Addresses {
    QMutex mutex;
    std::array<QUrl, kAllServices.size()> bases;
    QString tilesTemplate;

    // A fresh table starts at the defaults: the loopback address for every service except
    // MapTiles, which starts empty with no template.
    Addresses() { resetLocked(); }

    void resetLocked()
    {
        for (Service service : kAllServices)
            bases[indexOf(service)] = service == Service::MapTiles ? QUrl() : ServiceAddresses::defaultBaseUrl();
        tilesTemplate.clear();
    }
};

Addresses &addresses()
{
    static Addresses instance;
    return instance;
}

// A base address ending in "/", or nothing when the text is not an acceptable address. The
// refusal reason goes to *why; it never repeats the address (it may hold a secret).
std::optional<QUrl> normalizedBase(const QString &text, QString *why)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!isAllowedWebUrl(url)) {
        *why = QStringLiteral("not an http or https address with a host");
        return std::nullopt;
    }
    if (!url.userInfo().isEmpty()) {
        *why = QStringLiteral("user names and passwords are not accepted in service addresses");
        return std::nullopt;
    }
    if (url.hasQuery() || url.hasFragment()) {
        *why = QStringLiteral("a base address takes no query or fragment");
        return std::nullopt;
    }
    QUrl base = url;
    QString path = base.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    base.setPath(path);
    return base;
}

// The origin of a tile template ("scheme://host:port/"), or nothing when the template is not
// acceptable.
std::optional<QUrl> tilesOrigin(const QString &templ, QString *why)
{
    const QString trimmed = templ.trimmed();
    // All three placeholders must appear at least once; any missing one refuses the template.
    for (const char *placeholder : {"{z}", "{x}", "{y}"}) {
        if (!trimmed.contains(QLatin1String(placeholder))) {
            *why = QStringLiteral("a tile template needs the placeholders {z}, {x} and {y}");
            return std::nullopt;
        }
    }
    QString sample = trimmed;
    sample.replace(QLatin1String("{z}"), QLatin1String("0"))
        .replace(QLatin1String("{x}"), QLatin1String("0"))
        .replace(QLatin1String("{y}"), QLatin1String("0"));
    const QUrl url(sample, QUrl::StrictMode);
    if (!isAllowedWebUrl(url)) {
        *why = QStringLiteral("not an http or https address with a host");
        return std::nullopt;
    }
    if (!url.userInfo().isEmpty()) {
        *why = QStringLiteral("user names and passwords are not accepted in service addresses");
        return std::nullopt;
    }
    // Only scheme, host and port are kept, with path "/". The template's own path and query never
    // reach the base address. A template without a port gives setPort(-1), i.e. no port.
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    origin.setPort(url.port());
    origin.setPath(QStringLiteral("/"));
    return origin;
}

bool applyLocked(Addresses &state, Service service, const QString &value, const QString &source)
{
    QString why;
    // For MapTiles, a blank value is always accepted and clears both the template and the base.
    if (service == Service::MapTiles) {
        if (value.trimmed().isEmpty()) {
            state.tilesTemplate.clear();
            state.bases[indexOf(service)] = QUrl();
            return true;
        }
        const std::optional<QUrl> origin = tilesOrigin(value, &why);
        if (!origin) {
            logWarning(QStringLiteral("Refused service address for %@ (%@): %@"),
                       ServiceAddresses::serviceName(service), source, why);
            return false;
        }
        // The template is stored trimmed but otherwise unchanged; the base holds only its origin.
        state.tilesTemplate = value.trimmed();
        state.bases[indexOf(service)] = *origin;
        return true;
    }
    const std::optional<QUrl> base = normalizedBase(value, &why);
    // On refusal the previous base stays in place and the warning names the service and the
    // source, never the address.
    if (!base) {
        logWarning(QStringLiteral("Refused service address for %@ (%@): %@"),
                   ServiceAddresses::serviceName(service), source, why);
        return false;
    }
    state.bases[indexOf(service)] = *base;
    return true;
}

// One source of values: the all-services value first, then the per-service values.
struct SourceValues {
    std::optional<QString> all;
    QHash<int, QString> perService;
};

// The all-services value is tried on each service except MapTiles, and each refusal is logged on
// its own. A bad value therefore gives seven warnings. Per-service values are applied afterwards,
// so they win within the same source.
void applySourceLocked(Addresses &state, const SourceValues &values, const QString &allName,
                       const std::function<QString(const ServiceNames &)> &nameOf)
{
    if (values.all) {
        for (Service service : kAllServices) {
            if (service != Service::MapTiles)
                applyLocked(state, service, *values.all, allName);
        }
    }
    for (const ServiceNames &names : kNames) {
        // perService is keyed by the enum cast to int, matching how the readers insert.
        const auto it = values.perService.constFind(static_cast<int>(names.service));
        if (it != values.perService.constEnd())
            applyLocked(state, names.service, *it, nameOf(names));
    }
}

SourceValues defaultsValues()
{
    SourceValues values;
    UserDefaults &defaults = UserDefaults::standard();
    // A defaults entry that exists but is not a string is ignored as if absent.
    const auto read = [&defaults](const char *key) -> std::optional<QString> {
        const QString k = QString::fromLatin1(key);
        if (!defaults.hasKey(k))
            return std::nullopt;
        const QVariant value = defaults.objectForKey(k);
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return value.toString();
    };
    values.all = read(kAllDefaultsKey);
    for (const ServiceNames &names : kNames) {
        if (const auto value = read(names.defaultsKey))
            values.perService.insert(static_cast<int>(names.service), *value);
    }
    return values;
}

SourceValues environmentValues()
{
    SourceValues values;
    // A variable that is set but empty is still recorded. For example, KORVANE_MAP_TILES set to
    // nothing clears the tile template.
    if (qEnvironmentVariableIsSet(kAllEnvironment))
        values.all = qEnvironmentVariable(kAllEnvironment);
    for (const ServiceNames &names : kNames) {
        if (qEnvironmentVariableIsSet(names.environment))
            values.perService.insert(static_cast<int>(names.service), qEnvironmentVariable(names.environment));
    }
    return values;
}

SourceValues commandLineValues(const QStringList &arguments)
{
    SourceValues values;
    // optionValue() decides whether the option is present; an absent option leaves the value
    // unset, so it overrides nothing.
    values.all = optionValue(arguments, QString::fromLatin1(kAllOption));
    for (const ServiceNames &names : kNames) {
        if (const auto value = optionValue(arguments, QString::fromLatin1(names.option)))
            values.perService.insert(static_cast<int>(names.service), *value);
    }
    return values;
}

} // namespace

QUrl ServiceAddresses::defaultBaseUrl()
{
    return QUrl(QStringLiteral("http://127.0.0.1:8787/"));
}

// Returns a copy taken under the lock, so the caller's QUrl is unaffected by later changes.
QUrl ServiceAddresses::baseUrl(Service service)
{
    Addresses &state = addresses();
    QMutexLocker lock(&state.mutex);
    return state.bases[indexOf(service)];
}

QString ServiceAddresses::mapTilesTemplate()
{
    Addresses &state = addresses();
    QMutexLocker lock(&state.mutex);
    return state.tilesTemplate;
}

// configure() does not reset the table first. Values set earlier with setBaseUrl() or an earlier
// configure() survive unless one of these sources overwrites them.
void ServiceAddresses::configure(const QStringList &arguments)
{
    // Read every source before taking the lock: the user defaults have locks of their own.
    const SourceValues fromDefaults = defaultsValues();
    const SourceValues fromEnvironment = environmentValues();
    const SourceValues fromCommandLine = commandLineValues(arguments);

    Addresses &state = addresses();
    QMutexLocker lock(&state.mutex);
    applySourceLocked(state, fromDefaults, QString::fromLatin1(kAllDefaultsKey),
                      [](const ServiceNames &n) { return QString::fromLatin1(n.defaultsKey); });
    applySourceLocked(state, fromEnvironment, QString::fromLatin1(kAllEnvironment),
                      [](const ServiceNames &n) { return QString::fromLatin1(n.environment); });
    applySourceLocked(state, fromCommandLine, QString::fromLatin1(kAllOption),
                      [](const ServiceNames &n) { return QString::fromLatin1(n.option); });
}

bool ServiceAddresses::setBaseUrl(Service service, const QString &address)
{
    Addresses &state = addresses();
    QMutexLocker lock(&state.mutex);
    // "set" is the source name shown in the refusal log line.
    return applyLocked(state, service, address, QStringLiteral("set"));
}

void ServiceAddresses::reset()
{
    Addresses &state = addresses();
    QMutexLocker lock(&state.mutex);
    // Clears the tile template and puts every base back to its default, under the lock.
    state.resetLocked();
}

QString ServiceAddresses::serviceName(Service service)
{
    return QString::fromLatin1(namesOf(service).name);
}

} // namespace platform
