// The simulator fixture: it serves every service but the map tiles for its scope, and puts the
// addresses back afterwards.
#include "tests/support/ScopedFeedSim.h"

#include "platform/foundation/HttpClient.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <map>

namespace {

using korvane::test::ScopedFeedSim;
using platform::Service;
using platform::ServiceAddresses;

// The services the fixture points at its own server; MapTiles is left out because it must keep its
// own template.
const Service kServedServices[] = {Service::AppApi,  Service::Web,     Service::Photo,
                                   Service::Chart,   Service::Account, Service::Analytics};

TEST(ScopedFeedSim, ServesEveryServiceForItsScopeAndRestoresTheAddresses)
{
    // Non-default addresses for Photo and the map tiles are set first, so the restore check and
    // the template check compare against values this test chose.
    ASSERT_TRUE(ServiceAddresses::setBaseUrl(Service::Photo, QStringLiteral("http://photos.example/")));
    ASSERT_TRUE(ServiceAddresses::setBaseUrl(Service::MapTiles, QStringLiteral("https://tiles.example/{z}/{x}/{y}.png")));
    // The addresses are recorded before the simulator starts, to compare with after it ends.
    std::map<Service, QUrl> before;
    for (Service service : kServedServices)
        before[service] = ServiceAddresses::baseUrl(service);
    {
        ScopedFeedSim sim;
        ASSERT_TRUE(sim.start());
        // All served services must now point at the simulator's local address.
        EXPECT_TRUE(sim.baseUrl().startsWith(QLatin1String("http://127.0.0.1:")));
        EXPECT_NE(sim->port(), 8787) << "a free port, not the simulator's fixed default";
        for (Service service : kServedServices)
            EXPECT_EQ(ServiceAddresses::baseUrl(service).toString(), sim.baseUrl()) << ServiceAddresses::serviceName(service).toStdString();
        EXPECT_EQ(ServiceAddresses::mapTilesTemplate(), QStringLiteral("https://tiles.example/{z}/{x}/{y}.png"));

        // The world stands still at the fixture's moment: the server clock says so.
        EXPECT_EQ(sim->serverTime(), ScopedFeedSim::kFrozenAt);
        // A real request through the AppApi address shows the redirection reaches the simulator,
        // not only the stored address.
        platform::HttpClient client(Service::AppApi);
        const auto op = client.start(client.get(QStringLiteral("APPAPI/timesync.php")), platform::HttpReplyKind::Json, {});
        op->waitUntilFinished();
        ASSERT_TRUE(op->result().success) << op->result().errorText.toStdString();
        EXPECT_EQ(op->result().json.object().value(QStringLiteral("servertime")).toDouble(), double(ScopedFeedSim::kFrozenAt));
    }
    // Once the fixture is gone every address equals its recorded value, Photo's custom one
    // included.
    for (Service service : kServedServices)
        EXPECT_EQ(ServiceAddresses::baseUrl(service), before[service]) << ServiceAddresses::serviceName(service).toStdString();
    // The fixture puts back what it found, so the addresses this test set at the start are reset
    // here.
    ServiceAddresses::reset();
}

} // namespace
