#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// Where the steps of a dispatch queue run.
// - A named serial queue hands its executor one step at a time (each step runs the oldest task
//   of that queue, so the queue stays in order whatever order its steps are run in; with a
//   manual executor a step runs exactly one task).
// - The main queue and the global queue hand over one step per task. The main-thread executor
//   runs them in the order posted; with a manual executor the test chooses the order (runNext()
//   keeps the posting order).
//
// Built in: MainThreadExecutor (the Qt event loop of the application object) behind the main
// queue, and ThreadPoolExecutor behind named serial queues and the global queue. Tests swap in a
// ManualExecutor (see DispatchQueue::setExecutor and ScopedExecutor).
class Executor
{
public:
    virtual ~Executor() = default;

    // Runs `step` later; `label` is the label of the queue the step belongs to. May be called
    // from any thread.
    virtual void post(const QString &label, std::function<void()> step) = 0;

    // True when steps run only when a test calls the executor by hand on its own thread. A
    // synchronous call (DispatchQueue::sync) on a queue with a manual executor then runs the
    // queue's earlier tasks and the call itself on the calling thread instead of waiting.
    virtual bool isManual() const { return false; }
};

// Runs `fn` on the main thread from the Qt event loop, in the order posted, one event per call
// (so a nested event loop keeps running them), whatever executor a test has installed. It is the
// plumbing under the main queue's built-in executor, the run-loop timers and the user defaults'
// write-back. Without an application object `fn` runs at once on the calling thread. The
// hand-over is announced to ThreadSanitizer, which cannot see inside an uninstrumented Qt.
void postToMainThread(std::function<void()> fn);

// The built-in executor of the main queue: postToMainThread.
class MainThreadExecutor : public Executor
{
public:
    void post(const QString &label, std::function<void()> step) override;
};

// A pool of worker threads (QThreadPool) that grows on demand up to `maxThreads`; the built-in
// executor of serial queues (one pool) and of the global queue (another pool). Hand-overs are
// announced to ThreadSanitizer.
class ThreadPoolExecutor : public Executor
{
public:
    explicit ThreadPoolExecutor(int maxThreads);
    ~ThreadPoolExecutor() override;
    void post(const QString &label, std::function<void()> step) override;

private:
    struct Pool;
    Pool *pool_; // lives for the process: steps may still be queued at exit
};

// An executor that only records steps; a test runs them by hand, in the order it chooses.
// Thread-safe: steps may be posted from any thread; run them from the test's thread.
class ManualExecutor : public Executor
{
public:
    void post(const QString &label, std::function<void()> step) override;
    bool isManual() const override { return true; }

    // Number of recorded steps not yet run.
    std::size_t pending() const;
    // Labels of the recorded steps, oldest first (one entry per step).
    QStringList pendingLabels() const;
    // Number of recorded steps of the queue with this label.
    std::size_t pending(const QString &label) const;

    // Runs the oldest step. False when there was none.
    bool runNext();
    // Runs the oldest step of the queue with this label. False when there was none.
    bool runNext(const QString &label);
    // Runs the step at `index` of pendingLabels(). False when out of range.
    bool runAt(std::size_t index);
    // Runs steps, oldest first, until none is left (including the steps posted while running),
    // or until `limit` steps have run. Returns the number run.
    std::size_t runAll(std::size_t limit = 1000000);
    // Runs the steps of one queue only, oldest first, until it has none. Returns the number run.
    std::size_t runAll(const QString &label, std::size_t limit = 1000000);
    // Forgets every recorded step without running it.
    void clear();

private:
    struct Step
    {
        QString label;
        std::function<void()> fn;
    };
    bool takeAt(std::size_t index, Step &out);
    mutable std::mutex mutex_;
    std::deque<Step> steps_;
};

} // namespace platform
