/*
 * Runs posted steps in three ways. postToMainThread wraps each step in a custom Qt event and posts
 * it to one receiver object in the application's thread, which runs the step when the event is
 * delivered; with no application object the step runs at once. ThreadPoolExecutor shares one
 * deque, mutex and condition variable with detached std::thread workers, which it starts on demand
 * up to a cap and which end after 30 idle seconds. ManualExecutor stores labelled steps under a
 * mutex until a test takes one out and runs it outside the lock.
 */
#include "platform/foundation/DispatchExecutor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <thread>

#if defined(__SANITIZE_THREAD__)
// GCC signals ThreadSanitizer with __SANITIZE_THREAD__; Clang answers through __has_feature, which
// is tested only when that macro exists.
#define KORVANE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVANE_TSAN 1
#endif
#endif

#ifdef KORVANE_TSAN
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace platform {

namespace {

// Qt's event queue synchronises inside the (uninstrumented) Qt library, so ThreadSanitizer
// would see no order between posting a step to the main thread and running it. Every post
// releases one sync address and every delivery acquires it first: the order that Qt's own event
// queue lock gives, made visible.
char g_mainHandOff;

inline void announceRelease([[maybe_unused]] void *addr)
{
#ifdef KORVANE_TSAN
    __tsan_release(addr);
#endif
}

inline void announceAcquire([[maybe_unused]] void *addr)
{
#ifdef KORVANE_TSAN
    __tsan_acquire(addr);
#endif
}

class StepEvent : public QEvent
{
public:
    static QEvent::Type eventType()
    {
        // Registered once, on first use, as a function-local static, so every StepEvent and the
        // check in customEvent compare against the same id.
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    explicit StepEvent(std::function<void()> fn) : QEvent(eventType()), fn_(std::move(fn)) {}
    void run()
    {
        // Moving the callable out and clearing the member means a step runs at most once, and its
        // captures are released when run returns rather than when Qt deletes the event.
        auto fn = std::move(fn_);
        fn_ = nullptr;
        if (fn)
            fn();
    }

private:
    std::function<void()> fn_;
};

class MainThreadReceiver : public QObject
{
protected:
    void customEvent(QEvent *event) override
    {
        // Acquires before the type check, pairing with the release in postToMainThread.
        announceAcquire(&g_mainHandOff);
        if (event->type() == StepEvent::eventType())
            static_cast<StepEvent *>(event)->run();
    }
};

std::mutex g_receiverMutex;
QObject *g_receiver = nullptr;
QCoreApplication *g_receiverApp = nullptr;

// Builds the receiver lazily, and again whenever the application object is not the one it was made
// for, as when a test destroys one QCoreApplication and creates another. It is moved into the
// application's thread because posted events are delivered in the receiver's thread.
QObject *mainReceiver(QCoreApplication *app)
{
    std::lock_guard lock(g_receiverMutex);
    if (!g_receiver || g_receiverApp != app) {
        g_receiver = new MainThreadReceiver; // lives as long as the application
        if (g_receiver->thread() != app->thread())
            g_receiver->moveToThread(app->thread());
        g_receiverApp = app;
        QObject *receiver = g_receiver;
        // Resets the globals only if they still point at this receiver, so a receiver made for a
        // later application is left alone.
        QObject::connect(app, &QObject::destroyed, [receiver] {
            std::lock_guard lock(g_receiverMutex);
            if (g_receiver == receiver) {
                g_receiver = nullptr;
                g_receiverApp = nullptr;
            }
            delete receiver;
        });
    }
    return g_receiver;
}

} // namespace

void postToMainThread(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        if (fn)
            fn();
        return;
    }
    auto *event = new StepEvent(std::move(fn));
    QObject *receiver = mainReceiver(app);
    // The release must come before postEvent, because once the event is posted the main thread may
    // deliver it and acquire at any moment.
    announceRelease(&g_mainHandOff);
    QCoreApplication::postEvent(receiver, event);
}

void MainThreadExecutor::post(const QString &, std::function<void()> step)
{
    postToMainThread(std::move(step));
}

// A plain pool on std::thread, so that every hand-over is visible to ThreadSanitizer.
struct ThreadPoolExecutor::Pool
{
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> steps;
    int threads = 0;
    int idle = 0;
    int maxThreads = 1;

    // Starts a worker only when the idle workers are fewer than the queued steps and the cap
    // allows it. For example, with maxThreads 4, threads 2, idle 1 and 2 queued steps, a third
    // thread starts. Otherwise one waiter is woken, or a busy worker finds the step when it loops
    // back.
    void post(std::function<void()> step)
    {
        std::lock_guard lock(mutex);
        steps.push_back(std::move(step));
        if (idle >= int(steps.size()) || threads >= maxThreads) {
            cv.notify_one();
            return;
        }
        ++threads;
        std::thread([this] { work(); }).detach();
    }

    void work()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            while (steps.empty()) {
                ++idle;
                // idle is counted only while waiting, so post can tell how many queued steps a
                // waiter can cover.
                const bool woken = cv.wait_for(lock, std::chrono::seconds(30), [this] { return !steps.empty(); });
                --idle;
                if (!woken) {
                    --threads; // idle for long: this thread ends
                    return;
                }
            }
            std::function<void()> step = std::move(steps.front());
            steps.pop_front();
            // The step runs without the lock, so it can post to this pool without deadlocking
            // while other workers keep taking steps.
            lock.unlock();
            if (step)
                step();
            step = nullptr;
            lock.lock();
        }
    }
};

ThreadPoolExecutor::ThreadPoolExecutor(int maxThreads) : pool_(new Pool)
{
    pool_->maxThreads = std::max(1, maxThreads);
}

ThreadPoolExecutor::~ThreadPoolExecutor()
{
    // The pool stays: detached worker threads may still wait on it.
}

void ThreadPoolExecutor::post(const QString &, std::function<void()> step)
{
    pool_->post(std::move(step));
}

void ManualExecutor::post(const QString &label, std::function<void()> step)
{
    std::lock_guard lock(mutex_);
    steps_.push_back(Step{label, std::move(step)});
}

std::size_t ManualExecutor::pending() const
{
    std::lock_guard lock(mutex_);
    return steps_.size();
}

std::size_t ManualExecutor::pending(const QString &label) const
{
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const Step &s : steps_)
        if (s.label == label)
            ++n;
    return n;
}

QStringList ManualExecutor::pendingLabels() const
{
    std::lock_guard lock(mutex_);
    QStringList out;
    for (const Step &s : steps_)
        out.append(s.label);
    return out;
}

// Removes the step under the lock; runAt calls it only after the lock is released, so a step may
// post to this executor.
bool ManualExecutor::takeAt(std::size_t index, Step &out)
{
    std::lock_guard lock(mutex_);
    if (index >= steps_.size())
        return false;
    out = std::move(steps_[index]);
    steps_.erase(steps_.begin() + std::ptrdiff_t(index));
    return true;
}

bool ManualExecutor::runAt(std::size_t index)
{
    Step step;
    if (!takeAt(index, step))
        return false;
    if (step.fn)
        step.fn();
    return true;
}

bool ManualExecutor::runNext()
{
    return runAt(0);
}

bool ManualExecutor::runNext(const QString &label)
{
    // Searches under the lock and releases it before runAt, which locks again; std::mutex is not
    // recursive.
    std::size_t index = 0;
    {
        std::lock_guard lock(mutex_);
        for (; index < steps_.size(); ++index)
            if (steps_[index].label == label)
                break;
        if (index == steps_.size())
            return false;
    }
    return runAt(index);
}

std::size_t ManualExecutor::runAll(std::size_t limit)
{
    std::size_t n = 0;
    while (n < limit && runNext())
        ++n;
    return n;
}

std::size_t ManualExecutor::runAll(const QString &label, std::size_t limit)
{
    std::size_t n = 0;
    while (n < limit && runNext(label))
        ++n;
    return n;
}

void ManualExecutor::clear()
{
    // The steps are swapped out under the lock and destroyed after it, so their captured state is
    // torn down without mutex_ held.
    std::deque<Step> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(steps_);
    }
}

} // namespace platform
