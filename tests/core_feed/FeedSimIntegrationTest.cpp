// The live feed against the maker-service simulator, started in-process on a free port.
#include "core/feed/kvFeedParser.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/geodesy/LocationGeodesy.h"
#include "core/model/QUILPlane.h"
#include "core/settings/kvSettingsManager.h"
#include "tests/core_feed/FeedTestSupport.h"
#include "tests/support/ScopedFeedSim.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/TimerScheduler.h"

#include "tools/feedsim/src/Render.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

bool spinUntil(const std::function<bool()> &done, int timeoutMs = 30000)
{
    return korvane::test::spinUntil(done, timeoutMs);
}

bool requested(const feedsim::FeedSimServer &server, const std::string &target)
{
    for (const auto &record : server.recentRequests()) {
        if (record.method == "POST" && record.target == target && record.status == 200)
            return true;
    }
    return false;
}

TEST(FeedSimIntegration, StartTimerMergesTheWholeWorldThenPollsTheBounds)
{
    korvane::test::ScopedFeedSim sim(korvane::test::ScopedFeedSim::frozenWorld(1500, 7));
    ASSERT_TRUE(sim.start());

    auto clock = std::make_shared<platform::ManualTimerScheduler>();
    platform::ScopedTimerScheduler scopedClock(clock);
    auto &settings = kvSettingsManager::sharedInstance();
    settings.setICAOType(1);
    settings.setFAAData(1);
    settings.setAutoRefresh(1);

    kvLiveDataManager &feed = kvLiveDataManager::sharedInstance();
    feedtest::NotificationRecorder notes;

    // startTimer: the whole world at once.
    feed.startTimer();
    ASSERT_TRUE(spinUntil([&] { return notes.count(kvLiveDataManager::kJsonUpdatedNotification) == 1; }));
    // Posted right after it by the same global-queue task, which may not have got there yet.
    EXPECT_TRUE(spinUntil([&] { return notes.count(kvLiveDataManager::kDataUpdateNotification) == 1; }));
    EXPECT_TRUE(requested(sim.server(), "/APPAPI/planeUpdateFAA.php?routetype=IATA&FAA=1&ts=0"));
    EXPECT_TRUE(feed.hasLoadedData());
    EXPECT_TRUE(feed.firstLoadComplete());

    // Every aircraft of the served world is in the store, with the served values.
    const auto snapshot = sim->snapshot();
    ASSERT_TRUE(snapshot);
    feedsim::FeedQuery world;
    world.iata = true;
    world.faa = true;
    const std::string served = feedsim::renderFeed(*snapshot, world);
    const auto expected = kvFeedParser::parse(QByteArrayView(served.data(), qsizetype(served.size()))).planes;
    ASSERT_TRUE(expected);
    ASSERT_GT(expected->count(), 500);
    EXPECT_EQ(feed.planeCount(), expected->count());
    for (qsizetype i = 0; i < expected->count(); i += 97) {
        const FeedRow &row = expected->rows[size_t(i)];
        const auto plane = feed.getPlaneObject(row.adsHex);
        ASSERT_TRUE(plane) << row.adsHex.toStdString();
        const FeedRow stored = plane->row();
        EXPECT_EQ(stored.planeReg, row.planeReg);
        EXPECT_EQ(stored.planeFlightNo, row.planeFlightNo);
        EXPECT_EQ(stored.planeRoute, row.planeRoute);
        EXPECT_DOUBLE_EQ(stored.lat, row.lat);
        EXPECT_DOUBLE_EQ(stored.altitude, row.altitude);
        EXPECT_EQ(stored.dataType, row.dataType);
    }

    // The 20 s tick asks for the map's bounds; a bounds reply removes nothing.
    const FeedRow &centre = expected->rows[expected->rows.size() / 2];
    const platform::GeoBounds bounds{std::min(centre.lat + 5.0, 90.0), std::max(centre.lat - 5.0, -90.0),
                                     std::min(centre.lon + 5.0, 180.0), std::max(centre.lon - 5.0, -180.0)};
    feed.setMainBoundsArray(bounds);
    const qsizetype before = feed.planeCount();
    const QString boundsPath = feed.boundsPath(bounds);
    clock->advance(20.0);
    ASSERT_TRUE(spinUntil([&] { return notes.count(kvLiveDataManager::kJsonUpdatedNotification) == 2; }));
    EXPECT_TRUE(requested(sim.server(), boundsPath.toStdString()));
    EXPECT_EQ(feed.planeCount(), before);
    EXPECT_TRUE(feed.getRemoveArray().isEmpty());
    EXPECT_TRUE(feed.getPlaneObject(centre.adsHex));

    // Malformed rows from the simulator are skipped and counted; the rest is merged.
    feedsim::FaultSpec bad;
    bad.badRows = true;
    sim->setFault(feedsim::Endpoint::Feed, bad);
    korvane::test::clearCapturedLog();
    feed.updateLiveDataFromServer();
    ASSERT_TRUE(spinUntil([&] { return notes.count(kvLiveDataManager::kJsonUpdatedNotification) == 3; }));
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("feed rows without 13 values of the right kinds")));
    const std::string badBody = feedsim::renderFeed(*sim->snapshot(), world, true);
    const auto badReply = kvFeedParser::parse(QByteArrayView(badBody.data(), qsizetype(badBody.size()))).planes;
    ASSERT_TRUE(badReply);
    EXPECT_GT(badReply->skippedRows, 0);
    EXPECT_EQ(feed.planeCount(), badReply->count());
    sim->clearFaults();

    feed.stopTimer();
}

// The simulator's scheduled aircraft (data type 1) arrive 180 to 300 s old. Merged from a
// whole-world reply, each keeps moving along its heading at its speed until the next whole-world
// reply 120 s later: at every moment in between it stands where the row's age, plus 5 s, carries
// it, and further on than a moment before.
TEST(FeedSimIntegration, DelayedAircraftKeepMovingBetweenReplies)
{
    korvane::test::ScopedFeedSim sim(korvane::test::ScopedFeedSim::frozenWorld(3000, 5));
    ASSERT_TRUE(sim.start());
    auto &settings = kvSettingsManager::sharedInstance();
    settings.setFAAData(1);
    kvLiveDataManager &feed = kvLiveDataManager::sharedInstance();
    feedtest::NotificationRecorder notes;
    feed.updateLiveDataFromServer();
    ASSERT_TRUE(spinUntil([&] { return notes.count(kvLiveDataManager::kJsonUpdatedNotification) == 1; }));

    const double serverNow = double(korvane::test::ScopedFeedSim::kFrozenAt);
    int delayed = 0;
    int olderThanFiveMinutesWithTheAddedTime = 0;
    for (const auto &plane : feed.getPlaneArray()) {
        const FeedRow row = plane->row();
        const QString hex = row.adsHex;
        // Moved: scheduled data at 10000 ft or more and 130 kt or more.
        if (row.dataType != 1 || int(row.altitude) < 10000 || int(row.speed) < 130)
            continue;
        ++delayed;
        const double age = serverNow - row.mtime;
        ASSERT_GE(age, 180.0) << hex.toStdString();
        ASSERT_LE(age, 300.0) << hex.toStdString();
        if (age + 5.0 > 300.0)
            ++olderThanFiveMinutesWithTheAddedTime;
        const platform::Coordinate start{row.lat, row.lon};
        double lastDistance = 0.0;
        // The reply, the 20 s bounds polls and the next whole-world reply after 120 s.
        for (double after : {0.0, 1.0, 20.0, 40.0, 60.0, 80.0, 100.0, 119.0, 120.0}) {
            SCOPED_TRACE(hex.toStdString() + " " + std::to_string(after) + " s after the reply");
            const platform::Coordinate estimate = plane->estimateCoordAt(serverNow + after, 0.0);
            const double distance = (age + after + 5.0) * row.speed * 0.514444444;
            const platform::Coordinate expected = LocationGeodesy::newLocationAtDistance(
                start, distance, row.heading * LocationGeodesy::kDegreesToRadians);
            EXPECT_NEAR(estimate.latitude, expected.latitude, 1e-9);
            EXPECT_NEAR(estimate.longitude, expected.longitude, 1e-9);
            EXPECT_GT(distance, lastDistance);
            EXPECT_NE(estimate, start);
            lastDistance = distance;
        }
        // One second later it stands somewhere else.
        EXPECT_NE(plane->estimateCoordAt(serverNow + 120.0, 0.0), plane->estimateCoordAt(serverNow + 119.0, 0.0));
    }
    EXPECT_GT(delayed, 10);
    EXPECT_GT(olderThanFiveMinutesWithTheAddedTime, 0);
}

} // namespace
