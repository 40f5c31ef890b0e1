#include "platform/foundation/NetworkActivity.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <thread>
#include <vector>

using namespace platform;

namespace {

QList<bool> switches(const QSignalSpy &spy)
{
    QList<bool> out;
    for (const QList<QVariant> &arguments : spy)
        out.append(arguments.at(0).toBool());
    return out;
}

TEST(NetworkActivity, ReportsVisibleStateOnlyWhileEnabled)
{
    NetworkActivity &activity = NetworkActivity::sharedInstance();
    QSignalSpy spy(&activity, &NetworkActivity::changed);

    // Disabled (the default): counts, but the indicator stays hidden.
    EXPECT_FALSE(activity.isEnabled());
    activity.increment();
    EXPECT_EQ(activity.count(), 1);
    EXPECT_FALSE(activity.isActive());
    EXPECT_TRUE(spy.isEmpty());

    // Enabling with a request out shows it; more requests change nothing visible.
    activity.setEnabled(true);
    activity.increment();
    EXPECT_EQ(activity.count(), 2);
    activity.decrement();
    EXPECT_TRUE(activity.isActive());
    activity.decrement();
    EXPECT_FALSE(activity.isActive());
    EXPECT_EQ(switches(spy), (QList<bool>{true, false}));

    // Never below zero: an extra decrement does not hide the next request.
    activity.decrement();
    EXPECT_EQ(activity.count(), 0);
    activity.increment();
    EXPECT_TRUE(activity.isActive());
    activity.setEnabled(false);
    EXPECT_FALSE(activity.isActive());
    activity.decrement();
    EXPECT_EQ(switches(spy), (QList<bool>{true, false, true, false}));
}

TEST(NetworkActivity, CountsFromManyThreads)
{
    NetworkActivity &activity = NetworkActivity::sharedInstance();
    activity.setEnabled(true);
    QSignalSpy spy(&activity, &NetworkActivity::changed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&activity] {
            for (int i = 0; i < 1000; ++i) {
                activity.increment();
                activity.decrement();
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(activity.count(), 0);
    EXPECT_FALSE(activity.isActive());
    // Switches alternate and end hidden, however the threads interleaved.
    const QList<bool> seen = switches(spy);
    ASSERT_FALSE(seen.isEmpty());
    for (int i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen.at(i), i % 2 == 0) << i;
    EXPECT_FALSE(seen.last());
}

} // namespace
