/*
 * Exercises the aircraft detail screen's alert tab through the shared harness. Each test opens a
 * plane from the simulated feed, fetches the tab controller at index kAlertTab, and drives its
 * buttons and map with synthetic clicks. The identifier choice (registration, hex or flight
 * number) and the area choice (anywhere or the visible map region) are checked against the tab's
 * own state. The Add Alert outcome is checked against the create forms the simulated server
 * recorded. Tests that send alerts must first point both services at the simulator and register a
 * device token, and they clear the stored token at the end because the push manager is a shared
 * instance.
 */
#include "tests/detail_screens/DetailScreenHarness.h"

#include "core/push/APNSManager.h"
#include "detail/cells/KVMultilineSwitchButton.h"
#include "detail/tabs/alert/KVPlaneAlertOverlayView.h"
#include "detail/tabs/alert/KVPlaneAlertViewController.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/map/MapView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewSupport.h"
#include "tests/support/ExpectWarning.h"
#include "ui/KVButton.h"

#include <QTest>
#include <QUrlQuery>

#include <algorithm>

using namespace korvane::test;
using Identifier = KVPlaneAlertRequest::Identifier;

namespace {

// Index of the alert tab in the screen's allControllers(); the same number is passed to
// screenshot() to pick the tab.
constexpr int kAlertTab = 7;

class AlertTabTest : public DetailScreenHarness
{
protected:
    KVPlaneAlertViewController *alertTab()
    {
        // QList::value() yields a default (null) entry for an out-of-range index, and dynamic_cast
        // yields null for another controller type, so callers assert on null rather than crash.
        return dynamic_cast<KVPlaneAlertViewController *>(screen->allControllers().value(kAlertTab).data());
    }

    // Brings the tab to the front at the size the screenshots use.
    void showAlertTab()
    {
        auto *tabs = screen->tabBarController();
        const auto controllers = tabs->viewControllers();
        // The tab bar's controllers can wrap each tab, so the bar index is found by matching each
        // controller's first child against the alert controller rather than assuming it equals
        // kAlertTab.
        for (int i = 0; i < controllers.size(); ++i)
            if (!controllers[i]->childViewControllers().isEmpty()
                && controllers[i]->childViewControllers().first() == screen->allControllers().value(kAlertTab))
                tabs->setSelectedIndex(i);
        // Events are flushed before and after the resize so both the tab switch and the 320 by 640
        // layout take effect before geometry or the map region is read.
        QCoreApplication::processEvents();
        screen->view()->resize(320, 640);
        QCoreApplication::processEvents();
    }

    // The picture the outcome overlay shows, or a null image.
    static QImage outcomeImage(platform::ProgressHUD *hud)
    {
        // Yields a null image when there is no overlay or its custom view is not an image view,
        // for example while it still shows the indeterminate spinner.
        auto *view = hud ? dynamic_cast<platform::ImageView *>(hud->customView()) : nullptr;
        return view ? view->image().image() : QImage();
    }

    // The service with this device registered, and the tab's requests going to it.
    QString registerDevice()
    {
        // Both the Web and AppApi services are pointed at the simulator so every request the tab
        // makes reaches it.
        for (platform::Service service : {platform::Service::Web, platform::Service::AppApi})
            EXPECT_TRUE(platform::ServiceAddresses::setBaseUrl(service, QString::fromStdString(server->baseUrl())));
        // The device is registered with the simulator directly over HTTP using a 64-character
        // token, so create requests carrying this token are accepted.
        const QString token(64, QLatin1Char('a'));
        httplib::Client client("127.0.0.1", server->port());
        EXPECT_TRUE(client.Post("/APNS/apns_new_device.php",
                                "cmd=reg&token=" + token.toStdString() + "&name=korvane&appversion=1&deviceversion=1",
                                "application/x-www-form-urlencoded"));
        // The manager is a singleton, so this token stays stored across tests until something sets
        // it again.
        APNSManager::sharedInstance().setStoredDeviceToken(token);
        return token;
    }

    // The forms of the create requests the service got.
    std::vector<QUrlQuery> createForms() const
    {
        std::vector<QUrlQuery> forms;
        // Only requests whose target contains the create endpoint count; each urlencoded body is
        // parsed as a query so fields can be read by name.
        for (const feedsim::RequestRecord &r : server->recentRequests()) {
            if (r.target.find("apns_new_alert.php") != std::string::npos)
                forms.emplace_back(QString::fromStdString(r.form));
        }
        return forms;
    }
};

TEST_F(AlertTabTest, IdentifierChoicesShowWhatTheyWouldSend)
{
    // The first plane whose metadata holds a route array is used.
    FeedRow row = findPlane([](const QJsonObject &m, const QJsonArray &) { return m.value("route").isArray(); });
    open(row, false);
    screenshot(kAlertTab, "detail-alert.png");
    KVPlaneAlertViewController *tab = alertTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->regButton()->subLabel()->text(), row.planeReg);
    EXPECT_EQ(tab->hexButton()->subLabel()->text(), row.adsHex);
    EXPECT_EQ(tab->flightButton()->subLabel()->text(), row.planeActualFlightNo);
    // With all three identifiers present, the flight number is the default choice.
    EXPECT_EQ(tab->identifier(), Identifier::Flight);
    EXPECT_TRUE(tab->flightButton()->isSelected());

    // The choices are exclusive: choosing hex deselects the other two buttons.
    QTest::mouseClick(tab->hexButton(), Qt::LeftButton);
    EXPECT_EQ(tab->identifier(), Identifier::Hex);
    EXPECT_TRUE(tab->hexButton()->isSelected());
    EXPECT_FALSE(tab->flightButton()->isSelected());
    EXPECT_FALSE(tab->regButton()->isSelected());
}

TEST_F(AlertTabTest, AMissingIdentifierCannotBeChosen)
{
    FeedRow row = findPlane([](const QJsonObject &m, const QJsonArray &) { return m.value("route").isArray(); });
    // Clearing the registration and both flight numbers leaves only the hex code, so the other two
    // buttons must be disabled and the choice must fall back to hex.
    row.planeReg.clear();
    row.planeActualFlightNo.clear();
    row.planeFlightNo.clear();
    open(row, false);
    KVPlaneAlertViewController *tab = alertTab();
    ASSERT_NE(tab, nullptr);
    screenshot(kAlertTab, "detail-alert-sparse.png");
    EXPECT_FALSE(tab->regButton()->isEnabled());
    EXPECT_FALSE(tab->flightButton()->isEnabled());
    EXPECT_TRUE(tab->hexButton()->isEnabled());
    EXPECT_EQ(tab->identifier(), Identifier::Hex);
}

TEST_F(AlertTabTest, AreaChoiceDimsTheMapAndSetsTheBounds)
{
    open(findPlane([](const QJsonObject &, const QJsonArray &) { return true; }), false);
    screenshot(kAlertTab, "detail-alert-anywhere.png");
    KVPlaneAlertViewController *tab = alertTab();
    ASSERT_NE(tab, nullptr);
    // A fresh tab starts on anywhere: the bounds equal the anywhere area, and the map is dimmed to
    // a quarter opacity and cannot be scrolled.
    EXPECT_TRUE(tab->isAnywhere());
    EXPECT_EQ(tab->bounds(), APNSAlertArea::anywhere());
    EXPECT_DOUBLE_EQ(tab->mapAlpha(), 0.25);
    EXPECT_FALSE(tab->mapView()->isScrollEnabled());

    // The region is set before switching to location so the bounds can be checked against it. With
    // centre 48, 11 and span 4 by 6, maxLat is 50 and minLon is 8. The expectations use region()
    // as read back, since the map may adjust it.
    tab->mapView()->setRegion({{48.0, 11.0}, {4.0, 6.0}}, false);
    QTest::mouseClick(tab->locationButton(), Qt::LeftButton);
    EXPECT_FALSE(tab->isAnywhere());
    // The fade is animated, so the test spins until the map reaches full opacity.
    EXPECT_TRUE(spinUntil([&] { return tab->mapAlpha() == 1.0; }));
    EXPECT_TRUE(tab->mapView()->isScrollEnabled());
    const auto region = tab->mapView()->region();
    const auto b = tab->bounds();
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->maxLat, region.center.latitude + region.span.latitudeDelta / 2, 1e-9);
    EXPECT_NEAR(b->minLon, region.center.longitude - region.span.longitudeDelta / 2, 1e-9);
    screenshot(kAlertTab, "detail-alert-location.png");

    QTest::mouseClick(tab->anywhereButton(), Qt::LeftButton);
    // Back on anywhere, the map fades to 0.25; the value is compared with a tolerance rather than
    // exact equality.
    EXPECT_TRUE(spinUntil([&] { return std::abs(tab->mapAlpha() - 0.25) < 1e-9; }));
    EXPECT_EQ(tab->bounds(), APNSAlertArea::anywhere());
    // The dashed frame keeps 5 points on the top and sides and 10 at the bottom.
    const QRectF frame = tab->overlayView()->frameRect();
    EXPECT_EQ(frame.top(), 5);
    EXPECT_EQ(tab->overlayView()->height() - frame.bottom(), 10);
}

// "Add Alert" registers the chosen identifier anywhere with the alert service and shows the
// outcome; a device the service does not know gets the failure, and so does a dead service.
TEST_F(AlertTabTest, AddAlertSendsTheChoiceAndShowsTheOutcome)
{
    // Same setup as registerDevice(), but with ASSERT so that a failed registration stops this
    // test.
    for (platform::Service service : {platform::Service::Web, platform::Service::AppApi})
        ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(service, QString::fromStdString(server->baseUrl())));
    const QString token(64, QLatin1Char('a'));
    httplib::Client client("127.0.0.1", server->port());
    ASSERT_TRUE(client.Post("/APNS/apns_new_device.php",
                            "cmd=reg&token=" + token.toStdString() + "&name=korvane&appversion=1&deviceversion=1",
                            "application/x-www-form-urlencoded"));
    APNSManager &push = APNSManager::sharedInstance();
    push.setStoredDeviceToken(token);

    const FeedRow row = findPlane([](const QJsonObject &, const QJsonArray &) { return true; });
    open(row, false);
    screenshot(kAlertTab, "detail-alert-add.png");
    KVPlaneAlertViewController *tab = alertTab();
    ASSERT_NE(tab, nullptr);
    QTest::mouseClick(tab->hexButton(), Qt::LeftButton);
    // Requests made while opening the tab are dropped, so the count at the end sees only the three
    // Add Alert attempts.
    server->clearRecentRequests();

    // Each case sets the stored token and the service state, then expects the overlay's label and
    // image; the unknown token still reaches the service, while the dead service records nothing.
    const struct {
        const char *name;
        QString token;
        bool serviceUp;
        const char *outcome;
        const char *image;
    } cases[] = {
        {"known device", token, true, "Successfully created alert", "check.png"},
        {"unknown device", QString(64, QLatin1Char('b')), true, "Failed to create alert", "x.png"},
        {"no service", token, false, "Failed to create alert", "x.png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        push.setStoredDeviceToken(c.token);
        if (!c.serviceUp) {
            expectWarning(QStringLiteral("fail!"));
            // The Web service is pointed away from the simulator so the create request fails and
            // logs the expected warning; this is the last case, so the address is not restored.
            platform::ServiceAddresses::setBaseUrl(platform::Service::Web, QStringLiteral("http://127.0.0.1:9/"));
        }
        QTest::mouseClick(tab->addButton(), Qt::LeftButton);
        ASSERT_NE(tab->hud(), nullptr);
        // Right after the click, the button stays disabled until the outcome arrives, so a second
        // request cannot start.
        EXPECT_FALSE(tab->addButton()->isEnabled()) << "one request at a time";
        // Ten seconds are allowed for the outcome; on failure, the message prints whatever the
        // overlay showed instead.
        EXPECT_TRUE(spinUntil([&] { return tab->hud() && tab->hud()->labelText() == QString::fromLatin1(c.outcome); },
                              10000))
            << (tab->hud() ? tab->hud()->labelText().toStdString() : std::string("no overlay"));
        // The outcome's picture: a check for success, an x for failure.
        EXPECT_EQ(tab->hud() ? tab->hud()->mode() : platform::ProgressHUDMode::Indeterminate,
                  platform::ProgressHUDMode::CustomView);
        const QImage shown = outcomeImage(tab->hud());
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown, platform::Image::named(QString::fromLatin1(c.image)).image());
        EXPECT_TRUE(tab->addButton()->isEnabled());
        // The next case needs the overlay gone first, or its hud() check would see the previous
        // outcome.
        EXPECT_TRUE(spinUntil([&] { return tab->hud() == nullptr; })) << "the outcome goes after 1.0 s";
    }
    const auto requests = server->recentRequests();
    // Counts create requests for a hex alert carrying this plane's code and the anywhere bounds,
    // where maxlat is written as 180 with six decimals.
    const auto sent = std::count_if(requests.begin(), requests.end(),
                                    [&](const feedsim::RequestRecord &r) {
                                        return r.target.find("apns_new_alert.php") != std::string::npos
                                            && r.form.find("alerttype=2") != std::string::npos
                                            && r.form.find("alertdata=" + row.adsHex.toStdString())
                                                != std::string::npos
                                            && r.form.find("maxlat=180.000000") != std::string::npos;
                                    });
    // Two, not three: the dead-service case never reaches the simulator.
    EXPECT_EQ(sent, 2) << "the known and the unknown device reached the service";
    // Clears the shared token so later tests start without a registered device.
    push.setStoredDeviceToken(QString());
}

// "Location" sends the map's area through the tab, north before south and east before west,
// and an area across the antimeridian keeps its east edge beyond 180 instead of becoming
// "anywhere".
TEST_F(AlertTabTest, ALocationAlertSendsTheMapsAreaInTheServicesOrder)
{
    registerDevice();
    const FeedRow row = findPlane([](const QJsonObject &, const QJsonArray &) { return true; });
    open(row, false);
    // Brings the tab to the front at a fixed size so the map has a real region to send.
    showAlertTab();
    KVPlaneAlertViewController *tab = alertTab();
    ASSERT_NE(tab, nullptr);
    QTest::mouseClick(tab->hexButton(), Qt::LeftButton);
    QTest::mouseClick(tab->locationButton(), Qt::LeftButton);
    ASSERT_FALSE(tab->isAnywhere());

    // Worked example for the second region: centre longitude 179 with span 20 gives minlon 169 and
    // maxlon 189. That east edge lies past 180 and must still be sent as a bounded area.
    const platform::CoordinateRegion regions[] = {{{48.0, 11.0}, {4.0, 6.0}}, {{-17.0, 179.0}, {10.0, 20.0}}};
    for (const platform::CoordinateRegion &asked : regions) {
        SCOPED_TRACE(asked.center.longitude);
        // Cleared for each region so createForms() finds exactly this region's request.
        server->clearRecentRequests();
        tab->mapView()->setRegion(asked, false);
        // The expected edges come from the region the map actually shows, which may differ from
        // the one asked for.
        const platform::CoordinateRegion shown = tab->mapView()->region();
        QTest::mouseClick(tab->addButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return tab->hud() && tab->hud()->mode() == platform::ProgressHUDMode::CustomView; },
                              10000));
        EXPECT_EQ(tab->hud()->labelText(), "Successfully created alert");
        const std::vector<QUrlQuery> forms = createForms();
        ASSERT_EQ(forms.size(), 1u);
        const QUrlQuery &form = forms.front();
        // remainder() folds the centre into -180..180, so a centre reported as -181 becomes 179
        // before the half-spans are added.
        const double centerLon = std::remainder(shown.center.longitude, 360.0);
        EXPECT_NEAR(form.queryItemValue("maxlat").toDouble(), shown.center.latitude + shown.span.latitudeDelta / 2, 1e-5);
        EXPECT_NEAR(form.queryItemValue("minlat").toDouble(), shown.center.latitude - shown.span.latitudeDelta / 2, 1e-5);
        EXPECT_NEAR(form.queryItemValue("maxlon").toDouble(), centerLon + shown.span.longitudeDelta / 2, 1e-5);
        EXPECT_NEAR(form.queryItemValue("minlon").toDouble(), centerLon - shown.span.longitudeDelta / 2, 1e-5);
        // East stays above west even across the antimeridian, because the east edge is kept beyond
        // 180.
        EXPECT_GT(form.queryItemValue("maxlon").toDouble(), form.queryItemValue("minlon").toDouble());
        EXPECT_EQ(form.queryItemValue("alerttype"), "2");
        EXPECT_EQ(form.queryItemValue("alertdata"), row.adsHex);
        // Waits for the outcome overlay to go before the next region's click.
        ASSERT_TRUE(spinUntil([&] { return tab->hud() == nullptr; }));
    }
    // Clears the shared token so no later test inherits a registered device.
    APNSManager::sharedInstance().setStoredDeviceToken(QString());
}

} // namespace
