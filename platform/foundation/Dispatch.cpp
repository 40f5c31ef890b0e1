#include "platform/foundation/Dispatch.h"

#include "platform/foundation/TimerScheduler.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcDispatch, "korvane.platform.dispatch")

namespace platform {

namespace {

bool onMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

std::shared_ptr<Executor> builtinExecutor(DispatchQueue::Kind kind)
{
    static const auto mainExecutor = std::make_shared<MainThreadExecutor>();
    // Serial queues drain on threads of their own pool, so that tasks on the global queue that
    // block (sync, group wait) can never starve them; both pools grow as needed.
    static const auto serialExecutor = std::make_shared<ThreadPoolExecutor>(256);
    static const auto globalExecutor =
        std::make_shared<ThreadPoolExecutor>(std::max(64, QThread::idealThreadCount() * 4));
    switch (kind) {
    case DispatchQueue::Kind::Main:
        return mainExecutor;
    case DispatchQueue::Kind::Serial:
        return serialExecutor;
    case DispatchQueue::Kind::Concurrent:
        return globalExecutor;
    }
    return globalExecutor;
}

// ---- process-wide registry --------------------------------------------------------------------

std::mutex g_kindMutex;
std::shared_ptr<Executor> g_kindExecutor[3];
std::vector<std::weak_ptr<DispatchQueue>> g_queues;

int kindIndex(DispatchQueue::Kind kind)
{
    return static_cast<int>(kind);
}

void registerQueue(const DispatchQueuePtr &queue)
{
    std::lock_guard lock(g_kindMutex);
    g_queues.erase(std::remove_if(g_queues.begin(), g_queues.end(),
                                  [](const std::weak_ptr<DispatchQueue> &w) { return w.expired(); }),
                   g_queues.end());
    g_queues.push_back(queue);
}

// The queues whose tasks the calling thread is running, innermost first (a task of one queue may
// call sync() on another).
struct CurrentScope;
thread_local CurrentScope *t_scope = nullptr;

struct CurrentScope
{
    explicit CurrentScope(DispatchQueue *q) : queue(q), previous(t_scope) { t_scope = this; }
    ~CurrentScope() { t_scope = previous; }
    CurrentScope(const CurrentScope &) = delete;
    CurrentScope &operator=(const CurrentScope &) = delete;
    DispatchQueue *queue;
    CurrentScope *previous;
};

bool threadHolds(const DispatchQueue *queue)
{
    for (CurrentScope *s = t_scope; s; s = s->previous)
        if (s->queue == queue)
            return true;
    return false;
}

void runGuarded(const QString &label, const std::function<void()> &task)
{
    try {
        if (task)
            task();
    } catch (const std::exception &e) {
        qCCritical(lcDispatch).noquote()
            << QStringLiteral("Dispatch: task on %1 threw: %2").arg(label, QString::fromUtf8(e.what()));
    } catch (...) {
        qCCritical(lcDispatch).noquote() << QStringLiteral("Dispatch: task on %1 threw").arg(label);
    }
}

// A thread waiting in sync() for its turn on a serial queue.
struct SyncWaiter
{
    std::mutex mutex;
    std::condition_variable cv;
    bool granted = false;
    void grant()
    {
        std::lock_guard lock(mutex);
        granted = true;
        cv.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return granted; });
    }
};

// ---- after() registry -------------------------------------------------------------------------

struct AfterEntry
{
    const void *owner;
    std::shared_ptr<std::atomic_bool> cancelled;
    std::weak_ptr<TimerScheduler> scheduler;
    TimerScheduler::Id schedulerId = 0;
};
std::mutex g_afterMutex;
std::unordered_map<quint64, AfterEntry> g_after;
quint64 g_nextAfterId = 1;

} // namespace

// ---- DispatchAfterToken -------------------------------------------------------------------------

void DispatchAfterToken::cancel() const
{
    if (cancelled_)
        cancelled_->store(true);
}

bool DispatchAfterToken::isCancelled() const
{
    return cancelled_ && cancelled_->load();
}

// ---- DispatchQueue ----------------------------------------------------------------------------

struct DispatchQueue::Impl
{
    struct Item
    {
        std::function<void()> fn;
        std::shared_ptr<SyncWaiter> waiter; // set for a sync() barrier
    };
    mutable std::mutex mutex;
    std::shared_ptr<Executor> own;
    std::deque<Item> tasks;
    bool pumpPending = false; // a pump step is posted and has not run yet
    bool running = false;     // a thread owns the queue and runs its tasks
    unsigned generation = 0;  // bumped when the executor changes; older pump steps do nothing
    std::atomic<std::size_t> concurrentPending{0};
};

DispatchQueue::DispatchQueue(Kind kind, const QString &label)
    : kind_(kind), label_(label), d(std::make_unique<Impl>())
{
}

DispatchQueue::~DispatchQueue() = default;

const DispatchQueuePtr &DispatchQueue::main()
{
    static const DispatchQueuePtr *queue = [] {
        auto *q = new DispatchQueuePtr(new DispatchQueue(Kind::Main, QStringLiteral("com.apple.main-thread")));
        registerQueue(*q);
        return q;
    }();
    return *queue;
}

const DispatchQueuePtr &DispatchQueue::global(Priority)
{
    static const DispatchQueuePtr *queue = [] {
        auto *q = new DispatchQueuePtr(
            new DispatchQueue(Kind::Concurrent, QStringLiteral("com.apple.root.default-qos")));
        registerQueue(*q);
        return q;
    }();
    return *queue;
}

DispatchQueuePtr DispatchQueue::create(const QString &label)
{
    DispatchQueuePtr q(new DispatchQueue(Kind::Serial, label));
    registerQueue(q);
    return q;
}

DispatchQueuePtr DispatchQueue::current()
{
    if (t_scope)
        return t_scope->queue->shared_from_this();
    if (onMainThread())
        return main();
    return nullptr;
}

bool DispatchQueue::isCurrent() const
{
    if (kind_ == Kind::Main)
        return onMainThread() || threadHolds(this);
    return threadHolds(this);
}

std::shared_ptr<Executor> DispatchQueue::executorLocked() const
{
    if (d->own)
        return d->own;
    {
        std::lock_guard lock(g_kindMutex);
        if (auto e = g_kindExecutor[kindIndex(kind_)])
            return e;
    }
    return builtinExecutor(kind_);
}

std::shared_ptr<Executor> DispatchQueue::executor() const
{
    std::lock_guard lock(d->mutex);
    return executorLocked();
}

void DispatchQueue::setExecutor(std::shared_ptr<Executor> executor)
{
    {
        std::lock_guard lock(d->mutex);
        d->own = std::move(executor);
    }
    rehome();
}

void DispatchQueue::setExecutorForKind(Kind kind, std::shared_ptr<Executor> executor)
{
    std::vector<DispatchQueuePtr> queues;
    {
        std::lock_guard lock(g_kindMutex);
        g_kindExecutor[kindIndex(kind)] = std::move(executor);
        for (const auto &w : g_queues)
            if (auto q = w.lock(); q && q->kind() == kind)
                queues.push_back(q);
    }
    for (const auto &q : queues)
        q->rehome();
}

std::shared_ptr<Executor> DispatchQueue::executorForKind(Kind kind)
{
    std::lock_guard lock(g_kindMutex);
    return g_kindExecutor[kindIndex(kind)];
}

void DispatchQueue::rehome()
{
    if (kind_ != Kind::Serial)
        return; // steps of the main and global queues stay with the executor they were given to
    std::lock_guard lock(d->mutex);
    ++d->generation;
    d->pumpPending = false;
    if (!d->running && !d->tasks.empty())
        schedulePumpLocked();
}

std::size_t DispatchQueue::pendingCount() const
{
    if (kind_ != Kind::Serial)
        return d->concurrentPending.load();
    std::lock_guard lock(d->mutex);
    std::size_t n = 0;
    for (const auto &item : d->tasks)
        if (!item.waiter)
            ++n;
    return n;
}

void DispatchQueue::schedulePumpLocked()
{
    d->pumpPending = true;
    const unsigned generation = d->generation;
    std::shared_ptr<Executor> exec = executorLocked();
    DispatchQueuePtr self = shared_from_this();
    exec->post(label_, [self, generation] { self->pump(generation); });
}

// Hands the queue on after its owner is done: to a sync() caller waiting at the front, or to a
// new pump step when tasks remain, or lets it go idle. Called with the mutex held.
static void releaseLocked(DispatchQueue::Impl &d, const std::function<void()> &schedule)
{
    if (!d.tasks.empty() && d.tasks.front().waiter) {
        auto waiter = std::move(d.tasks.front().waiter);
        d.tasks.pop_front();
        waiter->grant(); // ownership (running) passes to the waiting thread
        return;
    }
    d.running = false;
    if (!d.tasks.empty() && !d.pumpPending)
        schedule();
}

void DispatchQueue::pump(unsigned generation)
{
    std::unique_lock lock(d->mutex);
    if (generation != d->generation)
        return; // a step of an executor that has been replaced
    d->pumpPending = false;
    if (d->running || d->tasks.empty())
        return; // the owner hands the queue on when it is done
    // With a manual executor one task per step; otherwise drain until the queue is empty or
    // reaches a waiting sync() caller.
    std::size_t budget = executorLocked()->isManual() ? 1 : SIZE_MAX;
    d->running = true;
    while (budget > 0 && !d->tasks.empty()) {
        if (d->tasks.front().waiter)
            break;
        auto fn = std::move(d->tasks.front().fn);
        d->tasks.pop_front();
        --budget;
        lock.unlock();
        {
            CurrentScope scope(this);
            runGuarded(label_, fn);
        }
        fn = nullptr; // release captures outside the lock
        lock.lock();
    }
    releaseLocked(*d, [this] { schedulePumpLocked(); });
}

void DispatchQueue::async(std::function<void()> task)
{
    // The main queue and the global queue hand every task to their executor as one step: the
    // main-thread executor keeps them in order (one Qt event each, so nested event loops keep
    // the main queue going); the global queue runs them in parallel.
    if (kind_ != Kind::Serial) {
        std::shared_ptr<Executor> exec;
        {
            std::lock_guard lock(d->mutex);
            exec = executorLocked();
        }
        d->concurrentPending.fetch_add(1);
        DispatchQueuePtr self = shared_from_this();
        exec->post(label_, [self, task = std::move(task)] {
            self->d->concurrentPending.fetch_sub(1);
            CurrentScope scope(self.get());
            runGuarded(self->label_, task);
        });
        return;
    }
    std::lock_guard lock(d->mutex);
    d->tasks.push_back(Impl::Item{std::move(task), nullptr});
    if (!d->pumpPending && !d->running)
        schedulePumpLocked();
}

void DispatchQueue::sync(std::function<void()> task)
{
    if (kind_ == Kind::Concurrent || isCurrent()) {
        CurrentScope scope(this);
        runGuarded(label_, task);
        return;
    }

    std::unique_lock lock(d->mutex);
    std::shared_ptr<Executor> exec = executorLocked();

    if (kind_ == Kind::Main) {
        // Another thread: queue the task on the main thread and wait for it.
        lock.unlock();
        if (!QCoreApplication::instance() || exec->isManual()) {
            CurrentScope scope(this);
            runGuarded(label_, task);
            return;
        }
        auto waiter = std::make_shared<SyncWaiter>();
        async([task, waiter] {
            struct Grant
            {
                SyncWaiter &w;
                ~Grant() { w.grant(); }
            } grant{*waiter};
            task();
        });
        waiter->wait();
        return;
    }

    // Serial queue: take a place in line.
    auto waiter = std::make_shared<SyncWaiter>();
    d->tasks.push_back(Impl::Item{nullptr, waiter});
    if (d->running) {
        lock.unlock();
        waiter->wait(); // the owner hands the queue to us when our place comes
        lock.lock();
    } else {
        // Nobody runs the queue: run the tasks ahead of us here, on the calling thread.
        d->running = true;
        while (!d->tasks.empty()) {
            if (d->tasks.front().waiter == waiter) {
                break;
            }
            if (d->tasks.front().waiter) {
                // Another caller waits ahead of us: its turn first, then ours comes back to us.
                releaseLocked(*d, [this] { schedulePumpLocked(); });
                lock.unlock();
                waiter->wait();
                lock.lock();
                break;
            }
            auto fn = std::move(d->tasks.front().fn);
            d->tasks.pop_front();
            lock.unlock();
            {
                CurrentScope scope(this);
                runGuarded(label_, fn);
            }
            fn = nullptr;
            lock.lock();
        }
    }
    // Our place: we own the queue (running is true).
    if (!d->tasks.empty() && d->tasks.front().waiter == waiter)
        d->tasks.pop_front();
    lock.unlock();
    {
        CurrentScope scope(this);
        runGuarded(label_, task);
    }
    lock.lock();
    releaseLocked(*d, [this] { schedulePumpLocked(); });
}

DispatchAfterToken DispatchQueue::after(double seconds, std::function<void()> task, const void *owner)
{
    DispatchAfterToken token;
    token.cancelled_ = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<TimerScheduler> scheduler = TimerScheduler::current();
    quint64 afterId = 0;
    {
        std::lock_guard lock(g_afterMutex);
        afterId = g_nextAfterId++;
        g_after.emplace(afterId, AfterEntry{owner, token.cancelled_, scheduler, 0});
    }
    DispatchQueuePtr self = shared_from_this();
    auto cancelled = token.cancelled_;
    // The entry stays registered until the task runs, so that cancelAfter() also stops a task
    // whose time has come but which still waits in the queue.
    auto forget = [afterId] {
        std::lock_guard lock(g_afterMutex);
        g_after.erase(afterId);
    };
    const TimerScheduler::Id id = scheduler->schedule(seconds, [self, task = std::move(task), cancelled, forget] {
        if (cancelled->load()) {
            forget();
            return;
        }
        self->async([task, cancelled, forget] {
            forget();
            if (!cancelled->load())
                task();
        });
    });
    {
        std::lock_guard lock(g_afterMutex);
        auto it = g_after.find(afterId);
        if (it != g_after.end())
            it->second.schedulerId = id;
    }
    return token;
}

void DispatchQueue::cancelAfter(const void *owner)
{
    if (!owner)
        return;
    std::vector<AfterEntry> cancelled;
    {
        std::lock_guard lock(g_afterMutex);
        for (auto it = g_after.begin(); it != g_after.end();) {
            if (it->second.owner == owner) {
                it->second.cancelled->store(true);
                cancelled.push_back(it->second);
                it = g_after.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const AfterEntry &e : cancelled)
        if (auto s = e.scheduler.lock(); s && e.schedulerId)
            s->cancel(e.schedulerId);
}

// ---- ScopedExecutor ---------------------------------------------------------------------------

ScopedExecutor::ScopedExecutor(std::shared_ptr<Executor> executor,
                               std::initializer_list<DispatchQueue::Kind> kinds)
{
    for (DispatchQueue::Kind kind : kinds) {
        previous_.emplace_back(kind, DispatchQueue::executorForKind(kind));
        DispatchQueue::setExecutorForKind(kind, executor);
    }
}

ScopedExecutor::~ScopedExecutor()
{
    for (auto it = previous_.rbegin(); it != previous_.rend(); ++it)
        DispatchQueue::setExecutorForKind(it->first, it->second);
}

// ---- DispatchGroup ----------------------------------------------------------------------------

struct DispatchGroup::State
{
    mutable std::mutex mutex;
    std::condition_variable cv;
    int count = 0;
    std::vector<std::pair<DispatchQueuePtr, std::function<void()>>> notifies;
};

DispatchGroup::DispatchGroup() : d(std::make_shared<State>()) {}

void DispatchGroup::enter()
{
    std::lock_guard lock(d->mutex);
    ++d->count;
}

void DispatchGroup::leave()
{
    std::vector<std::pair<DispatchQueuePtr, std::function<void()>>> ready;
    {
        std::lock_guard lock(d->mutex);
        if (d->count <= 0) {
            qCWarning(lcDispatch) << "DispatchGroup: leave() without enter(); ignored";
            return;
        }
        if (--d->count == 0) {
            ready.swap(d->notifies);
            d->cv.notify_all();
        }
    }
    for (auto &[queue, fn] : ready)
        queue->async(std::move(fn));
}

void DispatchGroup::async(const DispatchQueuePtr &queue, std::function<void()> task)
{
    enter();
    auto state = *this;
    queue->async([state, task = std::move(task)]() mutable {
        struct Leave
        {
            DispatchGroup &g;
            ~Leave() { g.leave(); }
        } leave{state};
        task();
    });
}

void DispatchGroup::notify(const DispatchQueuePtr &queue, std::function<void()> task)
{
    {
        std::lock_guard lock(d->mutex);
        if (d->count > 0) {
            d->notifies.emplace_back(queue, std::move(task));
            return;
        }
    }
    queue->async(std::move(task));
}

bool DispatchGroup::wait(double timeoutSeconds)
{
    std::unique_lock lock(d->mutex);
    if (timeoutSeconds < 0) {
        d->cv.wait(lock, [this] { return d->count == 0; });
        return true;
    }
    return d->cv.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                          [this] { return d->count == 0; });
}

int DispatchGroup::count() const
{
    std::lock_guard lock(d->mutex);
    return d->count;
}

} // namespace platform
