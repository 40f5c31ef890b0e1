// The merge against concurrent readers and title updates, on the real queues and threads. Run
// it under ThreadSanitizer (see README); without it, it checks that the store stays consistent.
#include "core/feed/kvLiveDataManager.h"
#include "core/filter/kvFilterManager.h"
#include "core/settings/kvSettingsManager.h"
#include "tests/core_feed/FeedTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Builds `count` hex codes from `first`, zero-padded to five digits: hexWindow(10, 3) gives
// H00010, H00011 and H00012.
QStringList hexWindow(int first, int count)
{
    QStringList hexes;
    for (int i = first; i < first + count; ++i)
        hexes.append(QStringLiteral("H%1").arg(i, 5, 10, QLatin1Char('0')));
    return hexes;
}

// Runs the main event loop until `done` answers true (the merges hop between threads).
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 20000)
{
    // Delegates to the shared helper, but waits up to 20 seconds by default.
    return korvane::test::spinUntil(done, timeoutMs);
}

TEST(FeedConcurrency, MergesRunAgainstReadersAndTitleUpdates)
{
    kvLiveDataManager feed;
    feedtest::NotificationRecorder notes;
    // The type filter stays on while the merges run, so they meet the filter; it is switched off
    // before the final listing.
    kvFilterManager::sharedInstance().setKvFilterSet(true);
    kvFilterManager::sharedInstance().setKvTypeFilter(QStringLiteral("A3,B7"));

    // A first reply, and one selected aircraft that follows every update with its titles.
    platform::HttpResult result;
    result.success = true;
    result.body = feedtest::replyWithHexes(hexWindow(0, 300));
    feed.handleReply(kvLiveDataManager::RequestKind::WholeWorld, result);
    // Waits for the first merge to finish, so the aircraft looked up next is already in the store.
    ASSERT_TRUE(spinUntil([&] { return notes.count(kvLiveDataManager::kJsonUpdatedNotification) == 1; }));
    const auto selected = feed.getPlaneObject(QStringLiteral("H00150"));
    ASSERT_TRUE(selected);
    // Paired with removeUpdate once every thread has stopped.
    selected->addUpdate();

    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        // `r` is captured by value so each reader keeps its own index; only reader 0 updates the
        // selected aircraft's titles.
        readers.emplace_back([&, r] {
            while (!stop.load()) {
                const auto planes = feed.getPlaneArray();
                for (const auto &plane : planes) {
                    const auto snap = plane->snapshot();
                    (void)plane->title();
                    (void)plane->threadedCoordinate();
                    if (snap.row.adsHex.isEmpty())
                        ADD_FAILURE() << "aircraft without a hex code";
                }
                (void)feed.getPlaneObject(QStringLiteral("H00010"));
                (void)feed.flightNoExists(QStringLiteral("CSH00020"));
                (void)feed.getRemoveArray();
                (void)feed.hasLoadedData();
                if (r == 0)
                    selected->updateTitles();
                reads.fetch_add(1);
            }
        });
    }
    // Flips the display type through 0, 1 and 2 and the minimum height between 0 and 5000 while
    // merges and reads go on.
    std::thread settingsWriter([&] {
        int i = 0;
        while (!stop.load()) {
            kvSettingsManager::sharedInstance().setDisplayType(i++ % 3);
            kvFilterManager::sharedInstance().setKvMinHeight(QString::number(i % 2 ? 0 : 5000));
            std::this_thread::yield();
        }
    });

    // Replies of all three kinds, sliding over the hex codes, some handed over back to back.
    const int rounds = 24;
    int expectedJson = 1;
    for (int i = 1; i <= rounds; ++i) {
        // A multiple of 3 gives a bounds poll, then a multiple of 5 a fast start, else whole
        // world: round 15 is a bounds poll and round 10 a fast start.
        const auto kind = i % 3 == 0 ? kvLiveDataManager::RequestKind::BoundsPoll
                                     : (i % 5 == 0 ? kvLiveDataManager::RequestKind::FastStart
                                                   : kvLiveDataManager::RequestKind::WholeWorld);
        // The window slides 10 codes per round at altitude 1000 × round: round 4 covers H00040 to
        // H00339 at 4000.
        result.body = feedtest::replyWithHexes(hexWindow(i * 10, 300), 1000.0 * i);
        feed.handleReply(kind, result);
        ++expectedJson;
        // Every fourth round hands over a second reply before waiting, so two merges queue back to
        // back; both are counted.
        if (i % 4 == 0) {
            result.body = feedtest::replyWithHexes(hexWindow(i * 10 + 5, 300), 1000.0 * i + 500);
            feed.handleReply(kvLiveDataManager::RequestKind::BoundsPoll, result);
            ++expectedJson;
        }
        ASSERT_TRUE(spinUntil([&] { return notes.count(kvLiveDataManager::kJsonUpdatedNotification) == expectedJson; }));
    }

    // A last whole-world reply decides the store.
    result.body = feedtest::replyWithHexes(hexWindow(1000, 250), 33000.0);
    // Its codes, H01000 to H01249, lie past every earlier window (the last reached H00544), so the
    // store must end with exactly these 250 at 33000.
    feed.handleReply(kvLiveDataManager::RequestKind::WholeWorld, result);
    ++expectedJson;
    ASSERT_TRUE(spinUntil([&] { return notes.count(kvLiveDataManager::kJsonUpdatedNotification) == expectedJson; }));

    // Set before joining, or the loops would never end.
    stop = true;
    for (auto &thread : readers)
        thread.join();
    settingsWriter.join();
    selected->removeUpdate();

    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(feed.planeCount(), 250);
    // With the filter off, the listing holds every stored aircraft.
    kvFilterManager::sharedInstance().setKvFilterSet(false);
    const auto planes = feed.getPlaneArray();
    ASSERT_EQ(planes.size(), 250);
    for (const auto &plane : planes)
        EXPECT_DOUBLE_EQ(plane->altitude(), 33000.0);
    // Each reply also posts one data update: 1 + 24 + 6 doubled rounds + 1 = 32.
    EXPECT_EQ(notes.count(kvLiveDataManager::kDataUpdateNotification), expectedJson);
}

} // namespace
