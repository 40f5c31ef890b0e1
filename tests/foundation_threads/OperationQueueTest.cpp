// Operation queues: width one, order, cancel-all, asynchronous operations, manual executor.
#include "platform/foundation/OperationQueue.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <thread>
#include <vector>

using namespace platform;

namespace {

using korvane::test::spinUntil;

// An asynchronous operation in the manner of an HTTP request: main() starts the work, a later
// callback on the main queue finishes it; cancel stops it at once.
class AsyncOperation : public Operation
{
public:
    // log is not owned. It must outlive the operation and any reply block still queued on the main
    // queue. With finishByItself false, main only logs its start, and the operation stays
    // executing until it is cancelled.
    explicit AsyncOperation(std::vector<QString> *log, QString name, bool finishByItself = true)
        : log_(log), finishByItself_(finishByItself)
    {
        setName(name);
    }
    // Returning true makes the queue treat the operation as still executing after main returns.
    // Only finish ends it, as the executing checks in the tests below show.
    bool isAsynchronous() const override { return true; }
    // Counts how many times the queue invoked cancelled(). It is atomic so the test thread can
    // read it.
    std::atomic<int> cancelCalls{0};

protected:
    void main() override
    {
        log_->push_back(name() + QStringLiteral(" start"));
        if (!finishByItself_)
            return;
        // The reply block holds a shared pointer to the operation, which keeps it alive until
        // finish runs even if nothing else still references it. The cast is valid because
        // shared_from_this here comes from an AsyncOperation.
        auto self = std::static_pointer_cast<AsyncOperation>(shared_from_this());
        // Finishing from a later main-queue block stands in for a network reply. Until this runs,
        // the operation still takes up its slot in the queue.
        DispatchQueue::main()->async([self] {
            self->log_->push_back(self->name() + QStringLiteral(" reply"));
            self->finish();
        });
    }
    // Called when the operation is cancelled. A running operation finishes here. One that has not
    // started is finished by the queue without main, as the cancel-all test checks.
    void cancelled() override
    {
        cancelCalls.fetch_add(1);
        if (isExecuting())
            finish(); // the request is aborted and the operation ends now
    }

private:
    std::vector<QString> *log_;
    bool finishByItself_;
};

} // namespace

// Width one: 20 blocks must never overlap and must run in the order they were added. inside counts
// blocks currently running, and the 1 ms sleep widens the window for any overlap. order is a plain
// vector, which works only because the blocks never run at once.
TEST(OperationQueue, WidthOneRunsOneAtATimeInOrder)
{
    auto queue = OperationQueue::create(QStringLiteral("sharedQueue"));
    queue->setMaxConcurrentOperationCount(1);
    EXPECT_EQ(queue->maxConcurrentOperationCount(), 1);
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<int> order;
    for (int i = 0; i < 20; ++i) {
        queue->addOperationWithBlock([&, i] {
            if (inside.fetch_add(1) != 0)
                overlapped = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            order.push_back(i);
            inside.fetch_sub(1);
        });
    }
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(overlapped.load());
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[std::size_t(i)], i);
    EXPECT_EQ(queue->operationCount(), 0);
}

// Four blocks each record the peak number running at once, then wait up to 2000 ms for a second
// block to start. If the queue ran them one at a time, each would time out and maxInside would
// stay at 1.
TEST(OperationQueue, DefaultWidthRunsInParallel)
{
    auto queue = OperationQueue::create();
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    for (int i = 0; i < 4; ++i) {
        queue->addOperationWithBlock([&] {
            const int now = inside.fetch_add(1) + 1;
            int seen = maxInside.load();
            // compare_exchange_weak reloads seen when it fails. The loop ends once this thread
            // stored now or another thread stored a value at least as large. Example: now 2 and
            // seen 1 stores 2.
            while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
            }
            QElapsedTimer t;
            t.start();
            while (maxInside.load() < 2 && t.elapsed() < 2000)
                std::this_thread::yield();
            inside.fetch_sub(1);
        });
    }
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_GE(maxInside.load(), 2);
}

TEST(OperationQueue, AsynchronousOperationsFinishFromACallback)
{
    auto queue = OperationQueue::create();
    queue->setMaxConcurrentOperationCount(1);
    std::vector<QString> log;
    auto a = std::make_shared<AsyncOperation>(&log, QStringLiteral("a"));
    auto b = std::make_shared<AsyncOperation>(&log, QStringLiteral("b"));
    int completions = 0;
    a->setCompletionBlock([&] { ++completions; });
    b->setCompletionBlock([&] { ++completions; });
    // Operations now start on the main thread, so only spinUntil's event processing moves them
    // forward, and log needs no locking.
    queue->setUnderlyingQueue(DispatchQueue::main()); // keep everything on one thread
    queue->addOperation(a);
    queue->addOperation(b);
    // Nothing has run yet because the main thread has not spun, so both operations still count.
    EXPECT_EQ(queue->operationCount(), 2);
    ASSERT_TRUE(spinUntil([&] { return queue->operationCount() == 0; }));
    // b starts only after a's reply has finished a. With width one, an asynchronous operation
    // holds its slot until finish, not until main returns.
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("a start"), QStringLiteral("a reply"),
                                         QStringLiteral("b start"), QStringLiteral("b reply")}));
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(a->isFinished());
    EXPECT_FALSE(a->isExecuting());
}

TEST(OperationQueue, CancelAllStopsTheRunningOneAndDropsTheWaitingOnes)
{
    // With the manual executor in scope, the queue hands each started operation to it as a job
    // that waits for runAll.
    auto manual = std::make_shared<ManualExecutor>();
    ScopedExecutor scope(manual);
    auto queue = OperationQueue::create(QStringLiteral("sharedQueue"));
    queue->setMaxConcurrentOperationCount(1);
    std::vector<QString> log;
    auto running = std::make_shared<AsyncOperation>(&log, QStringLiteral("world"), false);
    auto waiting1 = std::make_shared<AsyncOperation>(&log, QStringLiteral("bounds1"), false);
    auto waiting2 = std::make_shared<AsyncOperation>(&log, QStringLiteral("bounds2"), false);
    std::vector<QString> completions;
    running->setCompletionBlock([&] { completions.push_back(QStringLiteral("world")); });
    waiting1->setCompletionBlock([&] { completions.push_back(QStringLiteral("bounds1")); });
    waiting2->setCompletionBlock([&] { completions.push_back(QStringLiteral("bounds2")); });
    queue->addOperation(running);
    queue->addOperation(waiting1);
    queue->addOperation(waiting2);
    // Only one job is pending because width one holds the other two operations back.
    EXPECT_EQ(manual->pending(), 1u); // width one: only the first is handed over
    manual->runAll();
    EXPECT_TRUE(running->isExecuting());
    // The count includes the running operation as well as the two waiting ones.
    EXPECT_EQ(queue->operationCount(), 3);

    // The feed: cancel everything pending, then queue the new request.
    queue->cancelAllOperations();
    // cancelAllOperations cancels and finishes the waiting operations without ever running their
    // main, so their start never reaches log. The running one gets cancelled() exactly once, and
    // the override finishes it, so the count drops to zero.
    EXPECT_TRUE(running->isCancelled());
    EXPECT_TRUE(waiting1->isCancelled() && waiting1->isFinished());
    EXPECT_TRUE(waiting2->isFinished());
    EXPECT_EQ(running->cancelCalls.load(), 1);
    EXPECT_EQ(queue->operationCount(), 0);
    // A later operation is unaffected by the earlier cancel-all: it starts, and it is not marked
    // cancelled.
    auto next = std::make_shared<AsyncOperation>(&log, QStringLiteral("next"), false);
    queue->addOperation(next);
    manual->runAll();
    EXPECT_TRUE(next->isExecuting());
    EXPECT_FALSE(next->isCancelled());
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("world start"), QStringLiteral("next start")}));
    // Waiting operations are cancelled (and finish) first, then the running one.
    EXPECT_EQ(completions, (std::vector<QString>{QStringLiteral("bounds1"), QStringLiteral("bounds2"),
                                                 QStringLiteral("world")}));
    // This cancels next, which is executing, so its override finishes it. The third call finds
    // nothing left to cancel.
    queue->cancelAllOperations();
    EXPECT_EQ(queue->operationCount(), 0);
    queue->cancelAllOperations(); // nothing left: harmless
}

// An operation cancelled before it is added is finished by the queue without running its block,
// and its completion block still runs.
TEST(OperationQueue, CancelledBeforeStartNeverRunsMain)
{
    auto queue = OperationQueue::create();
    bool ran = false;
    auto op = BlockOperation::create([&] { ran = true; });
    bool completed = false;
    op->setCompletionBlock([&] { completed = true; });
    op->cancel();
    queue->addOperation(op);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(op->isFinished());
    // Counts the warning that a refused add logs. Adding a finished operation again is refused and
    // leaves the queue empty.
    korvane::test::ExpectWarning refused(QStringLiteral("OperationQueue: operation already queued, started or finished"));
    queue->addOperation(op); // finished: refused, with a warning
    EXPECT_EQ(queue->operationCount(), 0);
    EXPECT_EQ(refused.matched(), 1);
}

TEST(OperationQueue, ManualExecutorDecidesWhenOperationsStart)
{
    auto manual = std::make_shared<ManualExecutor>();
    // Concurrent queues hand their work to the manual executor, so runNext and runAll decide when
    // each operation starts.
    ScopedExecutor scope(manual, {DispatchQueue::Kind::Concurrent});
    auto queue = OperationQueue::create();
    queue->setMaxConcurrentOperationCount(1);
    std::vector<int> order;
    queue->addOperationWithBlock([&] { order.push_back(1); });
    queue->addOperationWithBlock([&] { order.push_back(2); });
    // Adding does not run anything. Each operation waits for the executor.
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(manual->runNext());
    EXPECT_EQ(order, (std::vector<int>{1}));
    EXPECT_EQ(queue->operationCount(), 1);
    // runAll returns 1 because the second operation was handed over only after the first finished.
    EXPECT_EQ(manual->runAll(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue->operationCount(), 0);
}
