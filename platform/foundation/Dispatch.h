#pragma once

#include "platform/foundation/DispatchExecutor.h"

#include <QString>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class DispatchQueue;
using DispatchQueuePtr = std::shared_ptr<DispatchQueue>;

// Handle of a task queued by DispatchQueue::after; cancel() stops it if it has not started yet.
// Copyable; an empty handle does nothing.
class DispatchAfterToken
{
public:
    DispatchAfterToken() = default;
    void cancel() const;
    bool isValid() const { return static_cast<bool>(cancelled_); }
    bool isCancelled() const;

private:
    friend class DispatchQueue;
    std::shared_ptr<std::atomic_bool> cancelled_;
};

// A dispatch queue in the manner of libdispatch.
//
// - main(): serial, runs on the main thread through the Qt event loop (QCoreApplication must
//   exist and the event loop must run for async tasks to happen).
// - create(label): a named serial queue; tasks run one at a time in the order queued, on
//   worker threads.
// - global(): the concurrent global queue; tasks run in parallel on worker threads.
//
// Thread-safe. Every queue runs its steps on an Executor; tests swap the executor (per queue or
// per kind of queue) for a ManualExecutor and run the steps by hand.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue>
{
public:
    enum class Kind { Main, Serial, Concurrent };
    enum class Priority { High, Default, Low, Background };

    // The main queue (label "com.apple.main-thread").
    static const DispatchQueuePtr &main();
    // The global concurrent queue (label "com.apple.root.default-qos"). There is one global queue;
    // the priority is accepted for fidelity and otherwise ignored.
    static const DispatchQueuePtr &global(Priority priority = Priority::Default);
    // A new serial queue with this label (dispatch_queue_create(label, NULL)). Labels need not be
    // unique; each call makes a new queue.
    static DispatchQueuePtr create(const QString &label);
    // The queue whose task the calling thread is running, or null (the main thread outside a
    // main-queue task answers main()).
    static DispatchQueuePtr current();

    ~DispatchQueue();
    DispatchQueue(const DispatchQueue &) = delete;
    DispatchQueue &operator=(const DispatchQueue &) = delete;

    QString label() const { return label_; }
    Kind kind() const { return kind_; }
    bool isMain() const { return kind_ == Kind::Main; }
    // True while the calling thread runs a task of this queue (for main(): is the main thread).
    bool isCurrent() const;

    // Queues `task` and returns at once.
    void async(std::function<void()> task);

    // Runs `task` and returns when it has run, after every task queued on this queue before it
    // (serial queues). Rules, so that nothing the application relies on deadlocks:
    // - serial queue, called from one of its own tasks: `task` runs at once, inline (libdispatch
    //   would deadlock here; we document and avoid it);
    // - serial queue, called from elsewhere: waits for the earlier tasks, then runs `task` on the
    //   calling thread (as libdispatch does), keeping the queue's order;
    // - main queue, called on the main thread: runs inline at once; from another thread: queued
    //   on the main thread and waited for (the main event loop must be running), except with a
    //   manual executor, where it runs inline on the calling thread;
    // - global queue: runs inline on the calling thread;
    // - a serial queue with a manual executor: its earlier tasks and then `task` run inline on
    //   the calling thread (no waiting for a hand that never comes).
    // As with libdispatch, a cycle of sync calls between queues (main waits for serial while a
    // serial task waits for main) deadlocks; the application does not make one.
    void sync(std::function<void()> task);

    // Runs `task` on this queue after `seconds` (measured by the current TimerScheduler, so a
    // ManualTimerScheduler drives it in tests). When `owner` is given, cancelAfter(owner) cancels
    // it (performSelector:afterDelay: / cancelPreviousPerformRequestsWithTarget:). The returned
    // token cancels this one task. A cancelled task never runs, even if its time has come and it
    // waits in the queue.
    DispatchAfterToken after(double seconds, std::function<void()> task, const void *owner = nullptr);
    // Cancels every task given to after() with this owner, on any queue, that has not started.
    static void cancelAfter(const void *owner);

    // Executor used by this queue (its own when set, else the one installed for its kind, else
    // the built-in one).
    std::shared_ptr<Executor> executor() const;
    // Installs an executor for this queue only; null restores the kind's executor. Tasks waiting
    // in a serial queue move to the new executor; steps already handed to an executor by the main
    // or global queue stay there (run or clear a manual executor before dropping it).
    void setExecutor(std::shared_ptr<Executor> executor);
    // Installs an executor for every queue of a kind that has none of its own (existing and
    // future queues); null restores the built-in one.
    static void setExecutorForKind(Kind kind, std::shared_ptr<Executor> executor);
    static std::shared_ptr<Executor> executorForKind(Kind kind);

    // Number of tasks queued and not yet started.
    std::size_t pendingCount() const;

    struct Impl;

private:
    DispatchQueue(Kind kind, const QString &label);
    void schedulePumpLocked();
    void pump(unsigned generation);
    void rehome();
    std::shared_ptr<Executor> executorLocked() const;

    const Kind kind_;
    const QString label_;
    std::unique_ptr<Impl> d;
};

// Installs an executor for some kinds of queue for the lifetime of this object (a test's scope),
// then restores what was there before. By default: main, serial and concurrent queues.
class ScopedExecutor
{
public:
    explicit ScopedExecutor(std::shared_ptr<Executor> executor,
                            std::initializer_list<DispatchQueue::Kind> kinds = {
                                DispatchQueue::Kind::Main, DispatchQueue::Kind::Serial,
                                DispatchQueue::Kind::Concurrent});
    ~ScopedExecutor();
    ScopedExecutor(const ScopedExecutor &) = delete;
    ScopedExecutor &operator=(const ScopedExecutor &) = delete;

private:
    std::vector<std::pair<DispatchQueue::Kind, std::shared_ptr<Executor>>> previous_;
};

// A dispatch group: counts tasks in flight and runs notify blocks when the count reaches zero.
// A value handle: copies share the same group. Thread-safe.
class DispatchGroup
{
public:
    DispatchGroup();

    void enter();
    void leave(); // a leave without enter is logged and ignored

    // Queues `task` on `queue` as part of the group (dispatch_group_async).
    void async(const DispatchQueuePtr &queue, std::function<void()> task);

    // Queues `task` on `queue` once every task of the group has finished; at once when the group
    // is empty now. Each notify block runs once.
    void notify(const DispatchQueuePtr &queue, std::function<void()> task);

    // Blocks until the group is empty or `timeoutSeconds` (negative: forever) has passed. True when
    // empty. Do not wait for tasks that only a manual executor on this thread would run.
    bool wait(double timeoutSeconds = -1.0);

    // Tasks of the group not yet finished.
    int count() const;

private:
    struct State;
    std::shared_ptr<State> d;
};

// dispatch_once: std::call_once with a std::once_flag.
template <typename Fn>
inline void dispatchOnce(std::once_flag &flag, Fn &&fn)
{
    std::call_once(flag, std::forward<Fn>(fn));
}

} // namespace platform
