#pragma once

// The alert screens in a phone-sized window, talking to the simulator's alert service on
// loopback (app API and web services both there).

#include "core/push/APNSManager.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/feedsim/AlertTestSupport.h"
#include "core/alerts/AlertObject.h"
#include "ui/KVScreenContext.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace alerts::test {

using korvane::test::spinUntil;

// One way an alert request fails: the service refuses it, or no proper answer comes.
struct FailureCase {
    const char *name;
    std::function<void(feedsim::FaultSpec &)> fault;
};

// The failures of create, edit and delete; with `closed`, also a connection closed without a
// reply (which the network layer retries once, so a test that counts requests leaves it out).
inline std::vector<FailureCase> requestFailures(bool closed)
{
    std::vector<FailureCase> cases = {
        {"refused (empty answer)", [](feedsim::FaultSpec &s) { s.empty = true; }},
        {"answer with a line break", [](feedsim::FaultSpec &s) { s.badRows = true; }},
        {"error status", [](feedsim::FaultSpec &s) { s.status = 503; }},
    };
    if (closed)
        cases.push_back({"connection closed", [](feedsim::FaultSpec &s) { s.close = true; }});
    return cases;
}

class AlertScreens : public feedsim::test::AlertServiceFixture
{
protected:
    void SetUp() override
    {
        AlertServiceFixture::SetUp();
        ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(platform::Service::AppApi,
                                                           QString::fromStdString(server->baseUrl())));
        ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(platform::Service::Web,
                                                           QString::fromStdString(server->baseUrl())));
        platform::DeviceInfo::setScreenScale(2);
        platform::Image::clearCache();
        push.setStoredDeviceToken(token);
        context.push = &push;
        registerDevice(feedsim::test::kOwner);
        korvane::test::clearCapturedLog();
    }
    void TearDown() override
    {
        if (window)
            window->setRootViewController(nullptr);
        navigation.reset();
        window.reset();
        platform::ServiceAddresses::reset();
        AlertServiceFixture::TearDown();
    }

    // Makes an alert of this device on the simulator (bounds as the service keeps them).
    void addAlert(const std::string &type, const std::string &value, const std::string &maxlat = "180.000000",
                  const std::string &maxlon = "180.000000", const std::string &minlat = "-180.000000",
                  const std::string &minlon = "-180.000000")
    {
        auto form = feedsim::test::anywhereAlert(type, value, feedsim::test::kOwner);
        form["maxlat"] = maxlat;
        form["maxlon"] = maxlon;
        form["minlat"] = minlat;
        form["minlon"] = minlon;
        ASSERT_EQ(send(feedsim::test::kNewAlert, form), "1");
    }

    // The alerts the service keeps for this device, in the order they were made.
    QList<AlertObject> storedAlerts()
    {
        return AlertObject::listFromReply(feedsim::test::parseJson(list(feedsim::test::kOwner)));
    }

    // How many requests went to the path since the last clearRecentRequests().
    int requestsTo(const std::string &path) const
    {
        int count = 0;
        for (const feedsim::RequestRecord &r : server->recentRequests())
            count += r.target == path ? 1 : 0;
        return count;
    }

    // Shows `root` as the root of a navigation stack in a window.
    void show(platform::ViewController *root)
    {
        window = std::make_unique<platform::Window>();
        navigation = std::make_unique<platform::NavigationController>(root);
        window->setRootViewController(navigation.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The "Error" alert over the window, or null.
    platform::AlertView *shownAlert() const
    {
        const auto alerts = window->findChildren<platform::AlertView *>();
        return alerts.isEmpty() ? nullptr : alerts.last();
    }

    // Saves the window at scale 2 under the artifacts folder, after the screen's animations (the
    // map moving to its region, overlays fading) have had time to end.
    void screenshot(const QString &name)
    {
        spinUntil([] { return false; }, 900);
        // The window's own picture (render() would draw the map's canvas out of place).
        const QPixmap shot = window->grab();
        EXPECT_TRUE(shot.save(QDir(korvane::test::artifactsDir()).filePath(name)));
    }

    const QString token = QString::fromStdString(feedsim::test::kOwner);
    APNSManager push;
    KVScreenContext context;
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::NavigationController> navigation;
};

} // namespace alerts::test
