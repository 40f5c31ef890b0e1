#include "platform/foundation/HttpClient.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/ServiceKeys.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace platform;

namespace {

const char *const kEnvironmentNames[] = {
    "KORVANE_SERVICES",        "KORVANE_SERVICE_APPAPI",  "KORVANE_SERVICE_WEB",
    "KORVANE_SERVICE_PHOTO",   "KORVANE_SERVICE_CHART",   "KORVANE_SERVICE_ACCOUNT",
    "KORVANE_SERVICE_ANALYTICS", "KORVANE_MAP_TILES",     "KORVANE_MAPS_KEY",
    "KORVANE_ANALYTICS_KEY",   "KORVANE_CRASH_BETA_ID",   "KORVANE_CRASH_LIVE_ID",
    "KORVANE_SERVICE_PUSH",
};

const Service kAddressServices[] = {Service::AppApi, Service::Web,     Service::Photo,
                                    Service::Chart,  Service::Account, Service::Analytics,
                                    Service::Push};

class ServiceAddressesTest : public ::testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }

    static void clean()
    {
        for (const char *name : kEnvironmentNames)
            qunsetenv(name);
        for (const char *key : {"kvServices", "kvServicePhoto", "kvServiceWeb"})
            UserDefaults::standard().removeObjectForKey(QString::fromLatin1(key));
        ServiceAddresses::reset();
        ServiceKeys::reset();
        korvane::test::clearCapturedLog();
    }
};

TEST_F(ServiceAddressesTest, DefaultsAreTheSimulatorOnLoopbackAndNoTiles)
{
    ServiceAddresses::configure({QStringLiteral("korvane")});
    for (Service service : kAddressServices)
        EXPECT_EQ(ServiceAddresses::baseUrl(service), QUrl(QStringLiteral("http://127.0.0.1:8787/")))
            << ServiceAddresses::serviceName(service).toStdString();
    EXPECT_TRUE(ServiceAddresses::baseUrl(Service::MapTiles).isEmpty());
    EXPECT_TRUE(ServiceAddresses::mapTilesTemplate().isEmpty());
}

struct AddressCase {
    const char *name;
    QMap<QByteArray, QByteArray> environment;
    QStringList arguments;
    // Expected base per service name ("appapi", ...); services not named keep the default.
    QMap<QString, QString> expected;
    bool expectRefusal = false;
};

TEST_F(ServiceAddressesTest, OptionsAndEnvironmentTable)
{
    const QString def = QStringLiteral("http://127.0.0.1:8787/");
    const QList<AddressCase> cases = {
        {"allServicesFromCommandLine", {}, {"--services", "http://10.0.0.5:9000"},
         {{"appapi", "http://10.0.0.5:9000/"}, {"web", "http://10.0.0.5:9000/"},
          {"photo", "http://10.0.0.5:9000/"}, {"chart", "http://10.0.0.5:9000/"},
          {"account", "http://10.0.0.5:9000/"}, {"analytics", "http://10.0.0.5:9000/"},
          {"push", "http://10.0.0.5:9000/"}}},
        {"equalsFormAndPathGetsSlash", {}, {"--services=https://example.org/base"},
         {{"appapi", "https://example.org/base/"}, {"analytics", "https://example.org/base/"}}},
        {"perServiceBeatsAllWhateverTheOrder", {},
         {"--service-photo", "http://photos.example/", "--services", "http://all.example/"},
         {{"appapi", "http://all.example/"}, {"photo", "http://photos.example/"}, {"web", "http://all.example/"}}},
        {"nonHttpRefusedDefaultKept", {}, {"--services", "ftp://files.example/"},
         {{"appapi", def}, {"web", def}}, true},
        {"javascriptRefused", {}, {"--service-account", "javascript:alert(1)"}, {{"account", def}}, true},
        {"relativeRefused", {}, {"--service-web", "just/a/path"}, {{"web", def}}, true},
        {"credentialsRefused", {}, {"--service-chart", "http://user:hunter2@charts.example/"},
         {{"chart", def}}, true},
        {"refusedPerServiceKeepsAll", {}, {"--services", "http://all.example/", "--service-web", "file:///tmp"},
         {{"web", "http://all.example/"}, {"appapi", "http://all.example/"}}, true},
        {"environmentAll", {{"KORVANE_SERVICES", "http://env.example:81"}}, {},
         {{"appapi", "http://env.example:81/"}, {"account", "http://env.example:81/"}}},
        {"environmentPerService", {{"KORVANE_SERVICES", "http://env.example/"}, {"KORVANE_SERVICE_ANALYTICS", "https://stats.example/"}},
         {}, {{"analytics", "https://stats.example/"}, {"photo", "http://env.example/"}}},
        {"commandLineBeatsEnvironment",
         {{"KORVANE_SERVICES", "http://env.example/"}, {"KORVANE_SERVICE_CHART", "http://envchart.example/"}},
         {"--service-web", "http://cli.example/"},
         {{"web", "http://cli.example/"}, {"chart", "http://envchart.example/"}, {"appapi", "http://env.example/"}}},
        {"pushRelay", {{"KORVANE_SERVICES", "http://all.example/"}, {"KORVANE_SERVICE_PUSH", "http://env-relay.example/"}},
         {}, {{"push", "http://env-relay.example/"}, {"appapi", "http://all.example/"}}},
        {"pushRelayFromCommandLine", {}, {"--service-push=https://relay.example:8443"},
         {{"push", "https://relay.example:8443/"}, {"appapi", def}}},
        {"pushRelayRefused", {}, {"--service-push", "ws://relay.example/"}, {{"push", def}}, true},
        {"commandLineAllBeatsEnvironmentPerService", {{"KORVANE_SERVICE_CHART", "http://envchart.example/"}},
         {"--services", "http://cli.example/"}, {{"chart", "http://cli.example/"}}},
        {"missingValueIgnored", {}, {"--services"}, {{"appapi", def}}},
    };

    for (const AddressCase &c : cases) {
        clean();
        for (auto it = c.environment.cbegin(); it != c.environment.cend(); ++it)
            qputenv(it.key().constData(), it.value());
        ServiceAddresses::configure(QStringList{QStringLiteral("korvane")} + c.arguments);
        for (Service service : kAddressServices) {
            const QString name = ServiceAddresses::serviceName(service);
            const QString expected = c.expected.value(name, c.expected.isEmpty() ? def : QString());
            if (expected.isEmpty())
                continue; // not part of this case
            EXPECT_EQ(ServiceAddresses::baseUrl(service).toString(), expected)
                << c.name << " " << name.toStdString();
        }
        EXPECT_EQ(korvane::test::logContains(QStringLiteral("Refused service address")), c.expectRefusal)
            << c.name;
        // A refused address is never repeated in the log (it may hold a password).
        EXPECT_FALSE(korvane::test::logContains(QStringLiteral("hunter2"))) << c.name;
        EXPECT_TRUE(ServiceAddresses::baseUrl(Service::MapTiles).isEmpty()) << c.name;
    }
}

TEST_F(ServiceAddressesTest, UserDefaultsAreTheLowestSource)
{
    UserDefaults::standard().setString(QStringLiteral("http://defaults.example/"), QStringLiteral("kvServices"));
    UserDefaults::standard().setString(QStringLiteral("http://defaults-photo.example/"),
                                       QStringLiteral("kvServicePhoto"));
    UserDefaults::standard().setInteger(7, QStringLiteral("kvServiceWeb")); // not a text: ignored
    qputenv("KORVANE_SERVICE_CHART", "http://env-chart.example/");
    ServiceAddresses::configure({QStringLiteral("korvane"), QStringLiteral("--service-account"),
                                 QStringLiteral("http://cli-account.example/")});

    EXPECT_EQ(ServiceAddresses::baseUrl(Service::AppApi).toString(), QStringLiteral("http://defaults.example/"));
    EXPECT_EQ(ServiceAddresses::baseUrl(Service::Web).toString(), QStringLiteral("http://defaults.example/"));
    EXPECT_EQ(ServiceAddresses::baseUrl(Service::Photo).toString(), QStringLiteral("http://defaults-photo.example/"));
    EXPECT_EQ(ServiceAddresses::baseUrl(Service::Chart).toString(), QStringLiteral("http://env-chart.example/"));
    EXPECT_EQ(ServiceAddresses::baseUrl(Service::Account).toString(), QStringLiteral("http://cli-account.example/"));
}

TEST_F(ServiceAddressesTest, MapTileTemplateNeedsHttpAndPlaceholders)
{
    const struct {
        const char *templ;
        bool accepted;
        const char *origin;
    } cases[] = {
        {"https://tiles.example.org/{z}/{x}/{y}.png", true, "https://tiles.example.org/"},
        {"http://127.0.0.1:8088/base/{z}/{x}/{y}.png?style=dark", true, "http://127.0.0.1:8088/"},
        {"file:///tiles/{z}/{x}/{y}.png", false, ""},
        {"https://tiles.example.org/tile.png", false, ""},
        {"https://tiles.example.org/{z}/{x}.png", false, ""},
    };
    for (const auto &c : cases) {
        clean();
        ServiceAddresses::configure({QStringLiteral("--map-tiles"), QString::fromUtf8(c.templ)});
        EXPECT_EQ(ServiceAddresses::mapTilesTemplate(), c.accepted ? QString::fromUtf8(c.templ) : QString())
            << c.templ;
        EXPECT_EQ(ServiceAddresses::baseUrl(Service::MapTiles).toString(), QString::fromUtf8(c.origin)) << c.templ;
        EXPECT_EQ(korvane::test::logContains(QStringLiteral("Refused service address")), !c.accepted) << c.templ;
        // The tile option never touches the other services, and --services never sets tiles.
        EXPECT_EQ(ServiceAddresses::baseUrl(Service::AppApi), ServiceAddresses::defaultBaseUrl());
    }

    clean();
    qputenv("KORVANE_MAP_TILES", "https://env-tiles.example/{z}/{x}/{y}.png");
    ServiceAddresses::configure({QStringLiteral("--services"), QStringLiteral("http://all.example/")});
    EXPECT_EQ(ServiceAddresses::mapTilesTemplate(), QStringLiteral("https://env-tiles.example/{z}/{x}/{y}.png"));
    EXPECT_EQ(ServiceAddresses::baseUrl(Service::MapTiles).toString(), QStringLiteral("https://env-tiles.example/"));
}

TEST_F(ServiceAddressesTest, ClientForAServiceUsesItsConfiguredBase)
{
    ServiceAddresses::configure({QStringLiteral("--service-photo"), QStringLiteral("https://photos.example/v2")});
    HttpClient photo(Service::Photo);
    EXPECT_EQ(photo.baseUrl().toString(), QStringLiteral("https://photos.example/v2/"));
    EXPECT_EQ(photo.get(QStringLiteral("planeMetaDataV1.php?adshex=4CA1B2")).url.toString(),
              QStringLiteral("https://photos.example/v2/planeMetaDataV1.php?adshex=4CA1B2"));

    // No tile address: requests fail with a clear reason instead of going anywhere.
    HttpClient tiles(Service::MapTiles);
    const HttpRequest request = tiles.get(QStringLiteral("1/2/3.png"));
    EXPECT_TRUE(request.url.isEmpty());
    EXPECT_TRUE(request.urlError.contains(QStringLiteral("maptiles"))) << request.urlError.toStdString();
}

TEST_F(ServiceAddressesTest, KeysAreEmptyByDefaultAndNeverLogged)
{
    ServiceKeys::configure({});
    EXPECT_TRUE(ServiceKeys::mapsKey().isEmpty());
    EXPECT_TRUE(ServiceKeys::analyticsKey().isEmpty());
    EXPECT_TRUE(ServiceKeys::crashReporterBetaIdentifier().isEmpty());
    EXPECT_TRUE(ServiceKeys::crashReporterLiveIdentifier().isEmpty());

    qputenv("KORVANE_MAPS_KEY", "env-maps-secret");
    qputenv("KORVANE_CRASH_LIVE_ID", "env-live-secret");
    ServiceKeys::configure({QStringLiteral("korvane"), QStringLiteral("--analytics-key=cli-analytics-secret"),
                            QStringLiteral("--crash-live-id"), QStringLiteral("cli-live-secret"),
                            QStringLiteral("--crash-beta-id")});
    EXPECT_EQ(ServiceKeys::mapsKey(), QStringLiteral("env-maps-secret"));
    EXPECT_EQ(ServiceKeys::analyticsKey(), QStringLiteral("cli-analytics-secret"));
    EXPECT_EQ(ServiceKeys::crashReporterLiveIdentifier(), QStringLiteral("cli-live-secret"));
    EXPECT_TRUE(ServiceKeys::crashReporterBetaIdentifier().isEmpty());
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("--crash-beta-id"))); // missing value reported
    EXPECT_FALSE(korvane::test::logContains(QStringLiteral("secret")));
}

} // namespace
