// Timers on the main run loop, driven by virtual time where the test needs it.
#include "platform/foundation/Timer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace platform;

namespace {

using korvane::test::spinUntil;

// For each test, ScopedTimerScheduler installs the virtual clock, which scheduledTimer then uses.
// advance moves time forward and returns how many fires happened. clock is declared before scope,
// so it is constructed first and destroyed last.
class TimerTest : public ::testing::Test
{
protected:
    std::shared_ptr<ManualTimerScheduler> clock = std::make_shared<ManualTimerScheduler>();
    ScopedTimerScheduler scope{clock};
};

} // namespace

TEST_F(TimerTest, RepeatingTimerFiresOnItsScheduleUntilInvalidated)
{
    std::vector<double> fired;
    // A repeating 20 s timer starts at virtual time 0. advance(19.9) gives no fire. The next
    // advance reaches 120.0, giving six fires at 20, 40, ... 120. Each fire is stamped with its
    // scheduled time, not the time where the advance ended.
    TimerPtr timer = Timer::scheduledTimer(20.0, true, [&] { fired.push_back(clock->now()); });
    EXPECT_TRUE(timer->isValid());
    EXPECT_EQ(timer->fireDate(), 20.0);
    EXPECT_EQ(clock->advance(19.9), 0);
    EXPECT_EQ(clock->advance(100.1), 6);
    EXPECT_EQ(fired, (std::vector<double>{20, 40, 60, 80, 100, 120}));
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    // An invalidated timer reports a negative fire date and is removed from the scheduler, so
    // scheduledCount drops to zero.
    EXPECT_LT(timer->fireDate(), 0);
    EXPECT_EQ(clock->advance(100), 0);
    EXPECT_EQ(clock->scheduledCount(), 0u);
}

TEST_F(TimerTest, OneShotFiresOnceAndBecomesInvalid)
{
    int calls = 0;
    TimerPtr timer = Timer::scheduledTimer(1.0, false, [&] { ++calls; });
    // Five seconds covers a 1 s one-shot timer's only fire. Afterwards it is invalid, and fire()
    // on it does nothing.
    clock->advance(5.0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(timer->isValid());
    timer->invalidate(); // harmless
    timer->fire();       // invalid: nothing
    EXPECT_EQ(calls, 1);
}

TEST_F(TimerTest, ScheduledTimerLivesWithoutTheCallersPointer)
{
    int calls = 0;
    std::weak_ptr<Timer> weak;
    {
        // Once the caller's pointer goes out of scope, the scheduler keeps the timer alive. Ten
        // intervals fit into 1.0 s, but the handler invalidates on the third call. The timer is
        // then released, which expires weak.
        TimerPtr timer = Timer::scheduledTimer(0.1, true, [&](Timer &t) {
            if (++calls == 3)
                t.invalidate(); // from inside the handler
        });
        weak = timer;
    }
    EXPECT_FALSE(weak.expired());
    clock->advance(1.0);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(weak.expired()); // released once invalidated
}

TEST_F(TimerTest, FireRunsNowAndKeepsTheRepeatingSchedule)
{
    int calls = 0;
    TimerPtr repeating = Timer::scheduledTimer(10.0, true, [&] { ++calls; });
    // fire() runs the handler now and leaves the repeating schedule alone, so the 10 s fire still
    // happens.
    repeating->fire();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(repeating->isValid());
    clock->advance(10.0);
    EXPECT_EQ(calls, 2);
    TimerPtr once = Timer::scheduledTimer(10.0, false, [&] { calls += 10; });
    // Firing a one-shot timer by hand uses up its only fire and invalidates it.
    once->fire();
    EXPECT_EQ(calls, 12);
    EXPECT_FALSE(once->isValid());
    // Time moves from 10 to 40: the repeating timer fires at 20, 30 and 40 (12 + 3 = 15), and the
    // one-shot adds nothing.
    clock->advance(30.0);
    EXPECT_EQ(calls, 15);
    repeating->invalidate();
}

TEST_F(TimerTest, ContextDestroyedStopsTheTimer)
{
    int calls = 0;
    auto context = std::make_unique<QObject>();
    // The timer is tied to context. advance(2.0) fires it at 1 and 2, and destroying context
    // invalidates it.
    TimerPtr timer = Timer::scheduledTimer(1.0, true, context.get(), [&](Timer &) { ++calls; });
    clock->advance(2.0);
    EXPECT_EQ(calls, 2);
    context.reset();
    EXPECT_FALSE(timer->isValid());
    clock->advance(5.0);
    EXPECT_EQ(calls, 2);
}

TEST_F(TimerTest, FeedTimersInVirtualTime)
{
    // The live feed's timers: a 120 s timer and a 20 s timer; each 120 s tick replaces the 20 s timer.
    std::vector<QString> log;
    TimerPtr delta;
    // The old 20 s timer is invalidated before it is replaced, or two of them would keep firing.
    auto armDelta = [&] {
        if (delta)
            delta->invalidate();
        delta = Timer::scheduledTimer(20.0, true, [&] { log.push_back(QStringLiteral("20@%1").arg(clock->now())); });
    };
    TimerPtr poll = Timer::scheduledTimer(120.0, true, [&] {
        log.push_back(QStringLiteral("120@%1").arg(clock->now()));
        armDelta();
    });
    armDelta();
    // The expected log needs the 120 s timer, scheduled first, to fire before the 20 s timer due
    // at that same moment. Its re-arm invalidates the old 20 s timer, so 20@120 never appears, and
    // the new one first fires at 140.
    clock->advance(150.0);
    const std::vector<QString> expected{QStringLiteral("20@20"),  QStringLiteral("20@40"),
                                        QStringLiteral("20@60"),  QStringLiteral("20@80"),
                                        QStringLiteral("20@100"), QStringLiteral("120@120"),
                                        QStringLiteral("20@140")};
    EXPECT_EQ(log, expected);
    poll->invalidate();
    delta->invalidate();
    EXPECT_EQ(clock->scheduledCount(), 0u);
}

// Without the fixture, the real scheduler drives this timer on the main run loop. Processing
// events for 80 ms after invalidate covers four 20 ms intervals, which shows no further fire.
TEST(TimerRealTime, FiresOnTheMainRunLoop)
{
    int calls = 0;
    bool onMain = false;
    TimerPtr timer = Timer::scheduledTimer(0.02, true, [&] {
        ++calls;
        onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    ASSERT_TRUE(spinUntil([&] { return calls >= 3; }));
    timer->invalidate();
    const int seen = calls;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 80)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(calls, seen);
    EXPECT_TRUE(onMain);
}

TEST(TimerRealTime, OneShot)
{
    bool fired = false;
    TimerPtr timer = Timer::scheduledTimer(0.01, false, [&] { fired = true; });
    ASSERT_TRUE(spinUntil([&] { return fired; }));
    EXPECT_FALSE(timer->isValid());
}

TEST(TimerRealTime, TimerMadeOnAnotherThreadFiresOnTheMainThread)
{
    std::atomic<bool> fired{false};
    std::atomic<bool> onMain{false};
    TimerPtr timer;
    // The timer is assigned on the worker thread and read only after join. The handler still has
    // to run on the main thread.
    std::thread maker([&] {
        timer = Timer::scheduledTimer(0.01, false, [&] {
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            fired = true;
        });
    });
    maker.join();
    ASSERT_TRUE(spinUntil([&] { return fired.load(); }));
    EXPECT_TRUE(onMain.load());
}

TEST_F(TimerTest, InvalidateBeforeTheFirstFire)
{
    int calls = 0;
    TimerPtr timer = Timer::scheduledTimer(1.0, true, [&] { ++calls; });
    // Invalidating before the first fire leaves nothing scheduled.
    timer->invalidate();
    clock->advance(10.0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(clock->scheduledCount(), 0u);
}

// restart() pushes the next fire date to one interval from now: a one-shot timer restarted
// again and again fires once, one interval after the last restart; an invalid timer stays so.
TEST_F(TimerTest, RestartPushesTheFireDateBack)
{
    // Five restarts, one every 0.6 s, end at time 3.0 with the fire date at 4.0. After 0.99 s more
    // (3.99) nothing has fired. After 0.02 s more (4.01) the timer fires once, near 4.0.
    std::vector<double> fired;
    TimerPtr timer = Timer::scheduledTimer(1.0, false, [&] { fired.push_back(clock->now()); });
    for (int i = 0; i < 5; ++i) {
        clock->advance(0.6);
        timer->restart();
        EXPECT_DOUBLE_EQ(timer->fireDate(), clock->now() + 1.0);
    }
    EXPECT_TRUE(fired.empty());
    clock->advance(0.99);
    EXPECT_TRUE(fired.empty());
    clock->advance(0.02);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0], 4.0, 0.02);
    EXPECT_FALSE(timer->isValid());
    // restart does not revive a one-shot timer that has already fired.
    timer->restart();
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(clock->advance(5.0), 0);
    EXPECT_EQ(clock->scheduledCount(), 0u);
}
