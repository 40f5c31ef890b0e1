// Dispatch queues, groups, after(), executors.
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TimerScheduler.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

namespace {

using korvane::test::spinUntil;

} // namespace

// Eight threads post to one serial queue at once. Each poster's tasks must run in posting order,
// and no two tasks may overlap. The order between different threads is left open.
TEST(Dispatch, SerialQueueKeepsOrderUnderConcurrentPosting)
{
    auto queue = DispatchQueue::create(QStringLiteral("com.quillmere.serialqueue"));
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    std::vector<std::pair<int, int>> seen; // touched only by tasks of the serial queue
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                queue->async([&, t, i] {
                    // fetch_add returns the previous count, so a nonzero value means another task
                    // of the queue was still running.
                    if (inside.fetch_add(1) != 0)
                        overlapped = true;
                    seen.emplace_back(t, i);
                    inside.fetch_sub(1);
                });
            }
        });
    }
    for (auto &th : threads)
        th.join();
    queue->sync([] {}); // waits for every task queued before it

    ASSERT_EQ(seen.size(), std::size_t(kThreads * kPerThread));
    EXPECT_FALSE(overlapped.load());
    std::vector<int> next(kThreads, 0);
    // next[t] holds the index expected next from thread t, so a skipped or reordered task from one
    // poster fails here.
    for (const auto &[t, i] : seen) {
        EXPECT_EQ(i, next[t]) << "thread " << t;
        next[t] = i + 1;
    }
}

TEST(Dispatch, SyncRunsAfterEarlierTasksAndOnCallingThread)
{
    auto queue = DispatchQueue::create(QStringLiteral("q"));
    std::vector<int> order;
    std::atomic<bool> release{false};
    // The first task spins until the releaser sets the flag after 20 ms, so sync is called while
    // the queue is still busy and must wait behind tasks 1 and 2.
    queue->async([&] {
        while (!release.load())
            std::this_thread::yield();
        order.push_back(1);
    });
    queue->async([&] { order.push_back(2); });
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    std::thread::id ranOn;
    // The block runs on the calling thread rather than on a queue worker, yet isCurrent reports
    // the queue while it runs and not afterwards.
    queue->sync([&] {
        order.push_back(3);
        ranOn = std::this_thread::get_id();
        EXPECT_TRUE(queue->isCurrent());
    });
    releaser.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(queue->isCurrent());
}

TEST(Dispatch, SyncFromOwnTaskRunsInlineInsteadOfDeadlocking)
{
    auto queue = DispatchQueue::create(QStringLiteral("q"));
    std::vector<int> order;
    queue->sync([&] {
        order.push_back(1);
        // A nested sync on the queue's own task runs at once. Queuing it instead would make the
        // outer task wait for itself.
        queue->sync([&] { order.push_back(2); });
        order.push_back(3);
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Dispatch, ManySyncCallersFromGlobalQueueDoNotStarve)
{
    // Global tasks that call in synchronously on a busy serial queue (the store readers of the
    // feed's completion task) must all get through.
    auto serial = DispatchQueue::create(QStringLiteral("com.quillmere.serialqueue"));
    DispatchGroup group;
    std::atomic<int> total{0};
    // counter is a plain int because only tasks of the serial queue touch it, and the queue runs
    // them one at a time: 200 async and 200 sync increments give 400.
    int counter = 0;
    for (int i = 0; i < 200; ++i) {
        serial->async([&] { ++counter; });
        group.async(DispatchQueue::global(), [&] {
            serial->sync([&] { ++counter; });
            total.fetch_add(1);
        });
    }
    // wait takes a timeout in seconds and returns false if the group has not emptied by then.
    ASSERT_TRUE(group.wait(20.0));
    serial->sync([] {});
    EXPECT_EQ(total.load(), 200);
    EXPECT_EQ(counter, 400);
}

TEST(Dispatch, MainQueueRunsOnMainThreadInOrder)
{
    std::vector<int> order;
    std::atomic<bool> offMain{false};
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i)
            DispatchQueue::main()->async([&, i] {
                if (QThread::currentThread() != QCoreApplication::instance()->thread())
                    offMain = true;
                order.push_back(i);
            });
    });
    poster.join();
    // The test body runs on the main thread, so the posted tasks can only run while spinUntil lets
    // main-thread work proceed.
    ASSERT_TRUE(spinUntil([&] { return order.size() == 100; }));
    EXPECT_FALSE(offMain.load());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[std::size_t(i)], i);
}

TEST(Dispatch, MainSyncFromMainThreadRunsInline)
{
    bool ran = false;
    // Because the caller is already on the main thread, sync runs the block inline, and current()
    // reports the main queue.
    DispatchQueue::main()->sync([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(DispatchQueue::main()->isCurrent());
    EXPECT_EQ(DispatchQueue::current(), DispatchQueue::main());
}

TEST(Dispatch, MainSyncFromOtherThreadWaitsForMainThread)
{
    std::atomic<bool> done{false};
    std::atomic<bool> onMain{false};
    std::thread worker([&] {
        // The worker blocks until the main thread runs the block. Joining the worker before
        // spinUntil pumps the main thread would deadlock.
        DispatchQueue::main()->sync([&] {
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        done = true;
    });
    ASSERT_TRUE(spinUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(onMain.load());
}

TEST(Dispatch, GlobalQueueRunsConcurrently)
{
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    DispatchGroup group;
    for (int i = 0; i < 4; ++i) {
        group.async(DispatchQueue::global(), [&] {
            // The compare-exchange loop raises maxInside to now; on failure it reloads seen and
            // stops once a larger value is stored.
            const int now = inside.fetch_add(1) + 1;
            int seen = maxInside.load();
            while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
            }
            QElapsedTimer t;
            t.start();
            // Each task waits up to 2 s for a second task to start. If the global queue ran tasks
            // one at a time, each wait would time out and maxInside would stay at 1.
            while (maxInside.load() < 2 && t.elapsed() < 2000)
                std::this_thread::yield();
            inside.fetch_sub(1);
        });
    }
    ASSERT_TRUE(group.wait(10.0));
    EXPECT_GE(maxInside.load(), 2);
}

TEST(DispatchGroup, NotifyRunsOnceAfterEveryTask)
{
    auto serial = DispatchQueue::create(QStringLiteral("com.quillmere.serialqueue"));
    DispatchGroup group;
    std::atomic<int> done{0};
    for (int i = 0; i < 500; ++i)
        group.async(serial, [&] { done.fetch_add(1); });
    group.enter(); // a manual enter keeps the group open until leave
    int notifiedWith = -1;
    int notifyCount = 0;
    bool notifiedOnMain = false;
    group.notify(DispatchQueue::main(), [&] {
        notifiedWith = done.load();
        ++notifyCount;
        notifiedOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    // Once sync returns all 500 tasks have run, and processEvents flushes the main thread, so only
    // the manual enter is holding back the notify.
    serial->sync([] {});
    QCoreApplication::processEvents();
    EXPECT_EQ(notifyCount, 0);
    group.leave();
    ASSERT_TRUE(spinUntil([&] { return notifyCount > 0; }));
    QCoreApplication::processEvents();
    // A second processEvents after the first notify shows that it does not fire again.
    EXPECT_EQ(notifyCount, 1);
    EXPECT_EQ(notifiedWith, 500);
    EXPECT_TRUE(notifiedOnMain);
    EXPECT_EQ(group.count(), 0);
}

TEST(DispatchGroup, NotifyOnEmptyGroupRunsAtOnceAndWaitReturns)
{
    DispatchGroup group;
    // An empty group satisfies wait(0) at once, and notify on it still runs through the main
    // queue.
    EXPECT_TRUE(group.wait(0.0));
    bool ran = false;
    group.notify(DispatchQueue::main(), [&] { ran = true; });
    ASSERT_TRUE(spinUntil([&] { return ran; }));
    group.enter();
    EXPECT_FALSE(group.wait(0.01));
    group.leave();
    EXPECT_TRUE(group.wait(0.0));
    korvane::test::ExpectWarning unbalanced(QStringLiteral("DispatchGroup: leave() without enter(); ignored"));
    // count stays 0 rather than going negative, and ExpectWarning counts the one warning.
    group.leave(); // unbalanced: ignored, with a warning
    EXPECT_EQ(group.count(), 0);
    EXPECT_EQ(unbalanced.matched(), 1);
}

// ---- executor-driven interleavings ------------------------------------------------------------

TEST(ManualExecutor, RecordsStepsAndRunsThemInAChosenOrder)
{
    auto manual = std::make_shared<ManualExecutor>();
    // With the manual executor in scope, tasks on the serial, global and main queues all become
    // steps that run only through runNext, runAt or runAll.
    ScopedExecutor scope(manual);
    auto serial = DispatchQueue::create(QStringLiteral("com.quillmere.serialqueue"));
    std::vector<QString> log;

    serial->async([&] { log.push_back(QStringLiteral("s1")); });
    serial->async([&] { log.push_back(QStringLiteral("s2")); });
    DispatchQueue::global()->async([&] { log.push_back(QStringLiteral("g1")); });
    DispatchQueue::main()->async([&] { log.push_back(QStringLiteral("m1")); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.empty()); // nothing runs by itself

    // One step per serial queue at a time, one per global task.
    EXPECT_EQ(manual->pendingLabels(),
              (QStringList{QStringLiteral("com.quillmere.serialqueue"), QStringLiteral("com.apple.root.default-qos"),
                           QStringLiteral("com.apple.main-thread")}));
    // Two tasks wait in the serial queue, yet it offers one step.
    EXPECT_EQ(serial->pendingCount(), 2u);

    // runNext picks the oldest step with that label, so this order gives m1, s1, g1. Running s1
    // makes the serial queue offer a step for s2, and runAll then reports one step run.
    ASSERT_TRUE(manual->runNext(QStringLiteral("com.apple.main-thread")));
    ASSERT_TRUE(manual->runNext(QStringLiteral("com.quillmere.serialqueue")));
    ASSERT_TRUE(manual->runNext(QStringLiteral("com.apple.root.default-qos")));
    EXPECT_EQ(manual->pending(QStringLiteral("com.quillmere.serialqueue")), 1u); // s2's turn
    EXPECT_EQ(manual->runAll(), 1u);
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("m1"), QStringLiteral("s1"), QStringLiteral("g1"),
                                         QStringLiteral("s2")}));
    EXPECT_EQ(manual->pending(), 0u);
}

TEST(ManualExecutor, SerialQueueStaysInOrderWhateverStepRunsFirst)
{
    auto manual = std::make_shared<ManualExecutor>();
    auto serial = DispatchQueue::create(QStringLiteral("s"));
    serial->setExecutor(manual);
    std::vector<int> log;
    for (int i = 0; i < 5; ++i)
        serial->async([&, i] { log.push_back(i); });
    while (manual->pending() > 0)
        manual->runAt(manual->pending() - 1); // always the newest step
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ManualExecutor, FeedMergeShapeRunsNotifyOnlyAfterEveryMerge)
{
    // The shape of the feed merge: merge tasks on the serial queue in a group, completion on the
    // global queue when the group is done, a main-queue observer after that.
    auto manual = std::make_shared<ManualExecutor>();
    ScopedExecutor scope(manual);
    auto serial = DispatchQueue::create(QStringLiteral("com.quillmere.serialqueue"));
    std::vector<QString> log;
    std::mutex logMutex;
    auto note = [&](const QString &s) {
        std::lock_guard lock(logMutex);
        log.push_back(s);
    };

    DispatchGroup group;
    for (int i = 0; i < 3; ++i)
        group.async(serial, [&, i] { note(QStringLiteral("merge%1").arg(i)); });
    group.notify(DispatchQueue::global(), [&] {
        serial->sync([&] { note(QStringLiteral("removal")); });
        DispatchQueue::main()->async([&] { note(QStringLiteral("main")); });
    });

    // Interleave: try the global queue first; nothing is there until the merges are done.
    EXPECT_FALSE(manual->runNext(QStringLiteral("com.apple.root.default-qos")));
    manual->runNext(QStringLiteral("com.quillmere.serialqueue"));
    manual->runNext(QStringLiteral("com.quillmere.serialqueue"));
    EXPECT_EQ(manual->pending(QStringLiteral("com.apple.root.default-qos")), 0u);
    manual->runNext(QStringLiteral("com.quillmere.serialqueue"));
    EXPECT_EQ(manual->pending(QStringLiteral("com.apple.root.default-qos")), 1u);

    // A task queued on the serial queue meanwhile runs before the completion's synchronous
    // removal pass, which takes its place in line behind it.
    serial->async([&] { note(QStringLiteral("next-reply")); });
    // The completion's sync lines up behind next-reply. runAll then runs next-reply, the removal
    // and the main-queue task.
    manual->runNext(QStringLiteral("com.apple.root.default-qos"));
    manual->runAll();
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("merge0"), QStringLiteral("merge1"), QStringLiteral("merge2"),
                                         QStringLiteral("next-reply"), QStringLiteral("removal"),
                                         QStringLiteral("main")}));
}

TEST(ManualExecutor, ScopeEndMovesWaitingSerialTasksBackToRealThreads)
{
    auto serial = DispatchQueue::create(QStringLiteral("s"));
    std::atomic<int> ran{0};
    {
        auto manual = std::make_shared<ManualExecutor>();
        // Only serial queues are redirected here. When the scope and the manual executor end, the
        // second task, still waiting as a step, must run on real threads, or the sync below would
        // not see it.
        ScopedExecutor scope(manual, {DispatchQueue::Kind::Serial});
        serial->async([&] { ran.fetch_add(1); });
        serial->async([&] { ran.fetch_add(1); });
        manual->runNext();
        EXPECT_EQ(ran.load(), 1);
    }
    serial->sync([] {});
    EXPECT_EQ(ran.load(), 2);
}

TEST(ManualExecutor, PostingFromOtherThreadsIsSafe)
{
    auto manual = std::make_shared<ManualExecutor>();
    auto serial = DispatchQueue::create(QStringLiteral("s"));
    serial->setExecutor(manual);
    std::vector<std::thread> threads;
    std::atomic<int> ran{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i)
                serial->async([&] { ran.fetch_add(1); });
        });
    for (auto &th : threads)
        th.join();
    // runAll keeps going until no step is left, including the steps each serial run hands on, so
    // it reports all 1000.
    EXPECT_EQ(manual->runAll(), 1000u);
    EXPECT_EQ(ran.load(), 1000);
}

// ---- after() ----------------------------------------------------------------------------------

TEST(DispatchAfter, RunsAfterVirtualTimeAndCancelsByOwner)
{
    auto clock = std::make_shared<ManualTimerScheduler>();
    // Virtual time moves only through advance. Due tasks are queued on their queue, and because
    // the manual executor captures that queue, runAll is needed to run them.
    ScopedTimerScheduler timeScope(clock);
    auto manual = std::make_shared<ManualExecutor>();
    ScopedExecutor scope(manual);

    int owner = 0; // any address identifies the owner
    int other = 0;
    std::vector<QString> log;
    DispatchQueue::main()->after(5.0, [&] { log.push_back(QStringLiteral("fast start")); }, &owner);
    DispatchQueue::main()->after(5.0, [&] { log.push_back(QStringLiteral("other")); }, &other);
    // At 4.9 s neither 5 s timer is due.
    clock->advance(4.9);
    manual->runAll();
    EXPECT_TRUE(log.empty());

    // cancelAfter drops every pending after() registered with this owner address and leaves other
    // owners alone, so at 5.1 s only "other" runs.
    DispatchQueue::cancelAfter(&owner); // cleanup of the screen
    clock->advance(0.2);
    manual->runAll();
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("other")}));
}

TEST(DispatchAfter, CancelAfterTimeCameButBeforeTheTaskRan)
{
    auto clock = std::make_shared<ManualTimerScheduler>();
    ScopedTimerScheduler timeScope(clock);
    auto manual = std::make_shared<ManualExecutor>();
    ScopedExecutor scope(manual);
    int owner = 0;
    bool ran = false;
    auto token = DispatchQueue::main()->after(1.0, [&] { ran = true; }, &owner);
    clock->advance(1.0);
    // At exactly the delay the timer has fired and its task waits as a step, yet cancelAfter still
    // stops it from running.
    EXPECT_EQ(manual->pending(), 1u); // the task waits in the main queue
    DispatchQueue::cancelAfter(&owner);
    manual->runAll();
    EXPECT_FALSE(ran);

    bool ran2 = false;
    auto token2 = DispatchQueue::global()->after(0.5, [&] { ran2 = true; });
    // A timer without an owner is cancelled through its token instead.
    token2.cancel();
    EXPECT_TRUE(token2.isCancelled());
    clock->advance(1.0);
    manual->runAll();
    EXPECT_FALSE(ran2);
}

TEST(DispatchAfter, RealTimeOnTheMainQueue)
{
    QElapsedTimer elapsed;
    elapsed.start();
    bool ran = false;
    DispatchQueue::main()->after(0.05, [&] { ran = true; });
    ASSERT_TRUE(spinUntil([&] { return ran; }));
    // 45 ms rather than 50 ms leaves room for coarse timer precision.
    EXPECT_GE(elapsed.elapsed(), 45);

    int owner = 0;
    bool cancelled = false;
    DispatchQueue::main()->after(0.05, [&] { cancelled = true; }, &owner);
    DispatchQueue::cancelAfter(&owner);
    bool later = false;
    DispatchQueue::main()->after(0.1, [&] { later = true; });
    // The 0.1 s timer fires after the cancelled 0.05 s one would have, so waiting for it gives the
    // cancelled timer time to show up had it not been dropped.
    ASSERT_TRUE(spinUntil([&] { return later; }));
    EXPECT_FALSE(cancelled);
}

TEST(DispatchOnce, RunsOnceAcrossThreads)
{
    std::once_flag flag;
    std::atomic<int> runs{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { dispatchOnce(flag, [&] { runs.fetch_add(1); }); });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(runs.load(), 1);
}

TEST(DispatchAfter, RunsOnTheGivenSerialQueue)
{
    auto clock = std::make_shared<ManualTimerScheduler>();
    ScopedTimerScheduler timeScope(clock);
    auto serial = DispatchQueue::create(QStringLiteral("com.quillmere.serialqueuepath"));
    std::atomic<bool> onQueue{false};
    std::atomic<bool> ran{false};
    serial->after(2.0, [&] {
        onQueue = serial->isCurrent();
        ran = true;
    });
    clock->advance(1.0);
    // At 1 s the 2 s timer is not yet due. Draining the queue with sync shows that nothing was
    // queued early.
    serial->sync([] {});
    EXPECT_FALSE(ran.load());
    clock->advance(1.0);
    serial->sync([] {}); // the task was queued when the time came; sync waits for it
    EXPECT_TRUE(ran.load());
    // isCurrent inside the task shows that it ran on the given serial queue, not on the timer's
    // thread.
    EXPECT_TRUE(onQueue.load());
}
