#pragma once

#include "platform/foundation/Dispatch.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class OperationQueue;
class Operation;
using OperationPtr = std::shared_ptr<Operation>;

// NSOperation: one unit of work with cancel, states and a completion block.
//
// Subclass and implement main(). A synchronous operation does its work in main() and is finished
// when main() returns. An asynchronous operation (isAsynchronous() answers true) starts its work
// in main() and calls finish() later, from any thread, e.g. from a network reply callback; it
// should also override cancelled() to stop its work and call finish() promptly, since a queue of
// width one waits for it.
//
// States: ready -> executing -> finished. cancel() only sets the flag (and calls cancelled());
// an operation cancelled before it starts does not run main() and finishes as soon as it is
// started (or at once when it waits in a queue's cancelAllOperations). The completion block runs
// once, when the operation becomes finished (also when cancelled), on the thread that finished
// it. Thread-safe.
class Operation : public std::enable_shared_from_this<Operation>
{
public:
    Operation();
    virtual ~Operation();
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

    // Runs the operation on the calling thread (a queue calls it on its underlying dispatch
    // queue). Does nothing when already started.
    void start();
    // Sets the cancelled flag and calls cancelled() once. Does not remove or finish the
    // operation by itself unless it has not started (see above).
    void cancel();

    bool isCancelled() const;
    bool isExecuting() const;
    bool isFinished() const;
    virtual bool isAsynchronous() const { return false; }

    void setCompletionBlock(std::function<void()> block);

    QString name() const;
    void setName(const QString &name);

    // Blocks until finished (not with a manual executor on this thread).
    void waitUntilFinished();

protected:
    // The work. Synchronous operations are finished when it returns; asynchronous ones call
    // finish() when done.
    virtual void main() = 0;
    // Called once, on the thread that called cancel(), when the operation is cancelled.
    virtual void cancelled() {}
    // Marks the operation finished, runs the completion block and tells its queue. Only the first
    // call counts. Asynchronous subclasses call it; synchronous ones need not.
    void finish();

private:
    friend class OperationQueue;
    void setQueue(const std::shared_ptr<OperationQueue> &queue);

    struct State;
    std::unique_ptr<State> d;
};

// NSBlockOperation with one block.
class BlockOperation : public Operation
{
public:
    static std::shared_ptr<BlockOperation> create(std::function<void()> block);
    explicit BlockOperation(std::function<void()> block);

protected:
    void main() override;

private:
    std::function<void()> block_;
};

// NSOperationQueue: runs added operations, at most maxConcurrentOperationCount at a time (the
// application uses 1), in the order added. Operations are started on the queue's underlying
// dispatch queue (default: the global queue; a manual executor installed for concurrent queues
// therefore controls when they start). Thread-safe. Made with create() (shared ownership is
// needed because running operations report back to their queue).
class OperationQueue : public std::enable_shared_from_this<OperationQueue>
{
public:
    static constexpr int DefaultMaxConcurrentOperationCount = -1; // no limit

    static std::shared_ptr<OperationQueue> create(const QString &name = {});
    ~OperationQueue();
    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;

    int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int count); // -1: no limit; 0 is treated as 1

    // Adds an operation; an operation already in a queue, finished or executing is refused
    // (logged).
    void addOperation(const OperationPtr &operation);
    OperationPtr addOperationWithBlock(std::function<void()> block);

    // Cancels every operation of the queue: waiting ones finish at once (completion blocks run,
    // main() never does) and leave the queue; running ones are asked to stop (cancel()).
    void cancelAllOperations();

    // Operations not yet finished (waiting and running), in the order added.
    std::vector<OperationPtr> operations() const;
    int operationCount() const;

    // Blocks until the queue is empty (not with a manual executor on this thread).
    void waitUntilAllOperationsAreFinished();

    // The dispatch queue on which operations are started (default: DispatchQueue::global()).
    void setUnderlyingQueue(DispatchQueuePtr queue);
    DispatchQueuePtr underlyingQueue() const;

    QString name() const;
    void setName(const QString &name);

private:
    friend class Operation;
    OperationQueue();
    void operationFinished(Operation *operation);
    void operationCancelled(Operation *operation);
    void startOperations(const std::vector<OperationPtr> &toStart);
    void startMoreLocked(std::vector<OperationPtr> &toStart);

    struct State;
    std::unique_ptr<State> d;
};

} // namespace platform
