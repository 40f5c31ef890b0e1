#pragma once

// Shared by the search and board tests: the map screen as those screens see it, and one
// simulator with a feed that has loaded its world.
#include "core/feed/kvLiveDataManager.h"
#include "core/model/QUILAirport.h"
#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/ViewController.h"
#include "tests/support/TestSupport.h"
#include "tools/feedsim/src/FeedSimServer.h"
#include "ui/QUILSearchDelegate.h"
#include "ui/SearchTableDelegate.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace searchtest {

using korvane::test::spinUntil;

// The map screen as the search screens see it.
class FakeMapScreen : public platform::ViewController, public QUILSearchDelegate, public SearchTableDelegate
{
public:
    // Each call appends, so a test can check how many selections were made as well as which.
    void selectPlane(const std::shared_ptr<QUILPlane> &plane) override { selectedPlanes.push_back(plane); }
    void selectAirport(const std::shared_ptr<QUILAirport> &airport) override { selectedAirports.push_back(airport); }
    void centerMapOn(platform::Coordinate c, float zoom) override
    {
        centre = c;
        centreZoom = zoom;
    }
    // Hands back whatever the test put in list, such as the two airports the search fixture sets.
    QList<std::shared_ptr<QUILAirport>> airports() const override { return list; }

    QList<std::shared_ptr<QUILAirport>> list;
    std::vector<std::shared_ptr<QUILPlane>> selectedPlanes;
    std::vector<std::shared_ptr<QUILAirport>> selectedAirports;
    // Stays empty until centerMapOn is called, so a test can tell "never centred" apart from a
    // centre at latitude 0.
    std::optional<platform::Coordinate> centre;
    float centreZoom = 0;
};

class SimulatedWorldTest : public ::testing::Test {
protected:
    // Runs once per suite. A fixed seed and a frozen clock keep the served world from moving while
    // the tests run.
    static void SetUpTestSuite()
    {
        feedsim::ServerOptions options;
        options.aircraft = 1500;
        options.seed = 7;
        options.logToStderr = false;
        options.clock.mode = feedsim::ClockSettings::Mode::Frozen;
        options.clock.frozenAt = 1700000000;
        server = new feedsim::FeedSimServer(options);
        ASSERT_TRUE(server->start()) << server->errorString();
        // The app service is pointed at the simulator before the feed is created and asked to
        // update, so its requests reach the simulator.
        ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(platform::Service::AppApi,
                                                           QString::fromStdString(server->baseUrl())));
        kvSettingsManager::sharedInstance().setICAOType(1);
        kvSettingsManager::sharedInstance().setFAAData(1);
        feed = new kvLiveDataManager;
        feed->updateLiveDataFromServer();
        // Waits up to 20000 ms for the first load, since every test reads aircraft from this feed.
        ASSERT_TRUE(spinUntil([] { return feed->hasLoadedData(); }, 20000));
    }
    static void TearDownTestSuite()
    {
        // The feed goes before the server stops, the reverse of the order they were made in.
        delete feed;
        feed = nullptr;
        server->stop();
        delete server;
        server = nullptr;
    }

    static inline feedsim::FeedSimServer *server = nullptr;
    static inline kvLiveDataManager *feed = nullptr;
    // The screens' timers run on this clock; the tests move it.
    std::shared_ptr<platform::ManualTimerScheduler> clock = std::make_shared<platform::ManualTimerScheduler>();
    // Declared after clock, and members initialise in declaration order, so clock already exists
    // when this is built from it.
    platform::ScopedTimerScheduler scopedClock{clock};
};

} // namespace searchtest
