/*
 * Runs Operation objects, either directly through start() or through an OperationQueue that hands
 * them to a dispatch queue. Each Operation keeps its flags under its own mutex and reports
 * cancel() and finish() to the queue it was added to, which it holds weakly. The queue keeps
 * unfinished operations in slots in the order added and marks a slot scheduled when it dispatches
 * it. On each finish it removes the slot and schedules more up to the limit. Work is collected
 * under a lock and done after the lock is released: main(), completion blocks and dispatching.
 */
#include "platform/foundation/OperationQueue.h"

#include <QLoggingCategory>

#include <algorithm>
#include <condition_variable>

Q_LOGGING_CATEGORY(lcOperations, "korvane.platform.operations")

namespace platform {

// ---- Operation --------------------------------------------------------------------------------

struct Operation::State
{
    mutable std::mutex mutex;
    std::condition_variable cv;
    bool started = false;
    bool executing = false;
    bool finished = false;
    bool cancelled = false;
    // Set by setQueue(); addOperation() refuses an operation that already has it.
    bool inQueue = false;
    std::function<void()> completion;
    QString name;
    // Weak, so an operation never keeps its queue alive.
    std::weak_ptr<OperationQueue> queue;
};

Operation::Operation() : d(std::make_unique<State>()) {}

Operation::~Operation() = default;

void Operation::start()
{
    {
        std::lock_guard lock(d->mutex);
        // start() takes effect at most once; a repeated start, or one after finish, returns at
        // once.
        if (d->started || d->finished)
            return;
        d->started = true;
        // An operation cancelled before it starts never becomes executing and is finished below
        // without main().
        if (!d->cancelled)
            d->executing = true;
    }
    if (isCancelled()) {
        finish();
        return;
    }
    // Holds the operation through main() and finish() when a shared_ptr owns it, because finish()
    // lets the queue drop its own reference.
    OperationPtr keepAlive = weak_from_this().lock();
    // A std::exception from main() is logged and the operation is finished, so its queue slot is
    // still freed.
    try {
        main();
    } catch (const std::exception &e) {
        qCCritical(lcOperations).noquote()
            << QStringLiteral("Operation %1 threw: %2").arg(name(), QString::fromUtf8(e.what()));
        finish();
        return;
    }
    // An asynchronous operation calls finish() itself when its work ends; for any other, returning
    // from main() ends it.
    if (!isAsynchronous())
        finish();
}

void Operation::cancel()
{
    std::shared_ptr<OperationQueue> queue;
    {
        std::lock_guard lock(d->mutex);
        // Cancelling is one-shot and is ignored after finish.
        if (d->cancelled || d->finished)
            return;
        d->cancelled = true;
        queue = d->queue.lock();
    }
    // The cancelled() hook runs outside the lock. The queue is then told, so an operation that has
    // not been dispatched yet finishes at once.
    cancelled();
    if (queue)
        queue->operationCancelled(this);
}

void Operation::finish()
{
    std::function<void()> completion;
    std::shared_ptr<OperationQueue> queue;
    {
        std::lock_guard lock(d->mutex);
        if (d->finished)
            return;
        d->finished = true;
        d->executing = false;
        d->started = true;
        // Moved out under the lock, so the block runs at most once and outside the lock.
        completion = std::move(d->completion);
        d->completion = nullptr;
        queue = d->queue.lock();
        // Wakes every waitUntilFinished() caller.
        d->cv.notify_all();
    }
    OperationPtr keepAlive = weak_from_this().lock();
    if (completion)
        completion();
    // The queue is told last, after the completion block, so the slot frees only then.
    if (queue)
        queue->operationFinished(this);
}

bool Operation::isCancelled() const
{
    std::lock_guard lock(d->mutex);
    return d->cancelled;
}

bool Operation::isExecuting() const
{
    std::lock_guard lock(d->mutex);
    return d->executing;
}

bool Operation::isFinished() const
{
    std::lock_guard lock(d->mutex);
    return d->finished;
}

void Operation::setCompletionBlock(std::function<void()> block)
{
    std::lock_guard lock(d->mutex);
    d->completion = std::move(block);
}

QString Operation::name() const
{
    std::lock_guard lock(d->mutex);
    return d->name;
}

void Operation::setName(const QString &name)
{
    std::lock_guard lock(d->mutex);
    d->name = name;
}

void Operation::waitUntilFinished()
{
    std::unique_lock lock(d->mutex);
    // Returns only after finish() has run; an operation that is never started or finished blocks
    // here forever.
    d->cv.wait(lock, [this] { return d->finished; });
}

void Operation::setQueue(const std::shared_ptr<OperationQueue> &queue)
{
    std::lock_guard lock(d->mutex);
    d->queue = queue;
    d->inQueue = true;
}

// ---- BlockOperation ---------------------------------------------------------------------------

std::shared_ptr<BlockOperation> BlockOperation::create(std::function<void()> block)
{
    return std::make_shared<BlockOperation>(std::move(block));
}

BlockOperation::BlockOperation(std::function<void()> block) : block_(std::move(block)) {}

void BlockOperation::main()
{
    if (block_)
        block_();
}

// ---- OperationQueue ---------------------------------------------------------------------------

struct OperationQueue::State
{
    mutable std::mutex mutex;
    std::condition_variable cv;
    // Replaced through setMaxConcurrentOperationCount().
    int maxCount = DefaultMaxConcurrentOperationCount;
    struct Slot
    {
        OperationPtr operation;
        bool scheduled = false; // handed to the underlying queue (or finishing)
    };
    std::vector<Slot> entries; // unfinished operations in the order added
    DispatchQueuePtr underlying;
    QString name;
};

OperationQueue::OperationQueue() : d(std::make_unique<State>()) {}

OperationQueue::~OperationQueue() = default;

std::shared_ptr<OperationQueue> OperationQueue::create(const QString &name)
{
    // Must be owned by a shared_ptr, because addOperation() calls shared_from_this().
    std::shared_ptr<OperationQueue> queue(new OperationQueue);
    queue->d->name = name;
    return queue;
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(d->mutex);
    return d->maxCount;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    std::vector<OperationPtr> toStart;
    {
        std::lock_guard lock(d->mutex);
        // A negative count restores the default and 0 becomes 1: -1 gives the default, 0 gives 1,
        // 4 gives 4. A raised limit may free slots, so more are scheduled at once.
        d->maxCount = count < 0 ? DefaultMaxConcurrentOperationCount : std::max(count, 1);
        startMoreLocked(toStart);
    }
    startOperations(toStart);
}

void OperationQueue::addOperation(const OperationPtr &operation)
{
    if (!operation)
        return;
    {
        std::lock_guard lock(operation->d->mutex);
        // An operation in any queue, already started or finished is refused.
        if (operation->d->inQueue || operation->d->started || operation->d->finished) {
            qCWarning(lcOperations) << "OperationQueue: operation already queued, started or finished; refused";
            return;
        }
    }
    operation->setQueue(shared_from_this());
    std::vector<OperationPtr> toStart;
    {
        std::lock_guard lock(d->mutex);
        // Appended unscheduled; startMoreLocked() decides whether it is dispatched now.
        d->entries.push_back(State::Slot{operation, false});
        startMoreLocked(toStart);
    }
    startOperations(toStart);
    // An operation cancelled before it was added finishes at once.
    if (operation->isCancelled())
        operationCancelled(operation.get());
}

OperationPtr OperationQueue::addOperationWithBlock(std::function<void()> block)
{
    OperationPtr operation = BlockOperation::create(std::move(block));
    addOperation(operation);
    return operation;
}

void OperationQueue::startMoreLocked(std::vector<OperationPtr> &toStart)
{
    // Scheduled slots count as running, including cancelled ones that are finishing.
    int running = 0;
    for (const auto &slot : d->entries)
        if (slot.scheduled)
            ++running;
    for (auto &slot : d->entries) {
        // A limit of 0 or less means no limit here. With limit 2 and slots [scheduled, waiting,
        // waiting], running is 1, so the second is scheduled and the loop stops before the third.
        if (d->maxCount > 0 && running >= d->maxCount)
            break;
        if (slot.scheduled)
            continue;
        slot.scheduled = true;
        ++running;
        toStart.push_back(slot.operation);
    }
}

void OperationQueue::startOperations(const std::vector<OperationPtr> &toStart)
{
    if (toStart.empty())
        return;
    // Read once per batch; without an underlying queue it falls back to DispatchQueue::global().
    DispatchQueuePtr queue = underlyingQueue();
    for (const auto &operation : toStart)
        queue->async([operation] { operation->start(); });
}

void OperationQueue::operationCancelled(Operation *operation)
{
    OperationPtr toFinish;
    {
        std::lock_guard lock(d->mutex);
        for (auto &slot : d->entries) {
            if (slot.operation.get() == operation) {
                // Only a slot that was never dispatched is taken here. A scheduled one finishes
                // through its own start() or main().
                if (!slot.scheduled) {
                    slot.scheduled = true; // it finishes here instead of being started
                    toFinish = slot.operation;
                }
                break;
            }
        }
    }
    if (toFinish)
        toFinish->start(); // cancelled: finishes at once without running main()
}

void OperationQueue::operationFinished(Operation *operation)
{
    std::vector<OperationPtr> toStart;
    // Declared before the lock guard, so the queue's last reference is released after the unlock.
    OperationPtr removed;
    {
        std::lock_guard lock(d->mutex);
        auto it = std::find_if(d->entries.begin(), d->entries.end(),
                               [&](const State::Slot &s) { return s.operation.get() == operation; });
        if (it != d->entries.end()) {
            removed = it->operation;
            d->entries.erase(it);
        }
        startMoreLocked(toStart);
        // Wakes waitUntilAllOperationsAreFinished().
        d->cv.notify_all();
    }
    startOperations(toStart);
}

void OperationQueue::cancelAllOperations()
{
    // Waiting operations first, so that finishing a running one does not hand its slot to an
    // operation that is about to be cancelled.
    std::vector<OperationPtr> waiting;
    std::vector<OperationPtr> scheduled;
    {
        std::lock_guard lock(d->mutex);
        // Split by state, so waiting operations can be cancelled before scheduled ones.
        for (const auto &entry : d->entries)
            (entry.scheduled ? scheduled : waiting).push_back(entry.operation);
    }
    for (const auto &operation : waiting)
        operation->cancel();
    for (const auto &operation : scheduled)
        operation->cancel();
}

std::vector<OperationPtr> OperationQueue::operations() const
{
    std::lock_guard lock(d->mutex);
    std::vector<OperationPtr> out;
    out.reserve(d->entries.size());
    for (const auto &slot : d->entries)
        out.push_back(slot.operation);
    return out;
}

int OperationQueue::operationCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->entries.size());
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock lock(d->mutex);
    // Waits until no slot is left; operations added meanwhile extend the wait.
    d->cv.wait(lock, [this] { return d->entries.empty(); });
}

void OperationQueue::setUnderlyingQueue(DispatchQueuePtr queue)
{
    std::lock_guard lock(d->mutex);
    // Applies to later batches; tasks already dispatched stay on the previous queue.
    d->underlying = std::move(queue);
}

DispatchQueuePtr OperationQueue::underlyingQueue() const
{
    std::lock_guard lock(d->mutex);
    return d->underlying ? d->underlying : DispatchQueue::global();
}

QString OperationQueue::name() const
{
    std::lock_guard lock(d->mutex);
    return d->name;
}

void OperationQueue::setName(const QString &name)
{
    std::lock_guard lock(d->mutex);
    d->name = name;
}

} // namespace platform
