/*
 * Implements the scheduler registry and two schedulers. The run-loop scheduler keeps each pending
 * call in an id-keyed map and wakes it with a single-shot QTimer created on the main thread. The
 * manual scheduler keeps calls ordered by (due time, id) and runs them only inside advance().
 * current() returns the scheduler installed for the process, or else a lazily built run-loop
 * scheduler; ScopedTimerScheduler saves the installed one and puts it back. In both schedulers an
 * entry is removed under the mutex before its callback runs, so cancel() and a firing call never
 * both act on it, and callbacks run with no lock held.
 */
#include "platform/foundation/TimerScheduler.h"

#include "platform/foundation/DispatchExecutor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <unordered_map>

namespace platform {

namespace {

// True only once an application object exists and the caller runs on its thread. Without an
// application, every caller counts as off the main thread.
bool onMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// QTimer on the main thread, monotonic clock.
class RunLoopTimerScheduler : public TimerScheduler
{
public:
    RunLoopTimerScheduler() { clock_.start(); }

    double now() const override { return double(clock_.nsecsElapsed()) / 1e9; }

    Id schedule(double seconds, std::function<void()> fire) override
    {
        Id id = 0;
        {
            std::lock_guard lock(mutex_);
            id = nextId_++;
            entries_.emplace(id, Entry{std::move(fire), nullptr});
        }
        // Rounds up to whole milliseconds and caps near the int range so the QTimer interval
        // cannot overflow: 0.0015 s gives 2 ms, and 1e8 s is capped at 2e9 ms.
        const int ms = seconds <= 0 ? 0 : int(std::min(std::ceil(seconds * 1000.0), 2.0e9));
        QCoreApplication *app = QCoreApplication::instance();
        // The entry stays registered even so, which lets cancel() still find and remove it.
        if (!app)
            return id; // nothing can fire without an application object
        // The QTimer has to be created on the main thread to fire there. From another thread the
        // arming is posted, and if cancel() runs before it, arm() finds no entry and does nothing.
        if (onMainThread())
            arm(id, ms);
        else
            postToMainThread([this, id, ms] { arm(id, ms); });
        return id;
    }

    void cancel(Id id) override
    {
        QTimer *timer = nullptr;
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.find(id);
            if (it == entries_.end())
                return;
            timer = it->second.timer;
            entries_.erase(it);
        }
        // A null timer means arm() has not run yet; the posted arm() will then find the entry
        // gone.
        if (timer) {
            if (onMainThread()) {
                timer->stop();
                delete timer;
            } else {
                timer->deleteLater(); // a timeout before deletion finds no entry and does nothing
            }
        }
    }

private:
    struct Entry
    {
        std::function<void()> fire;
        QTimer *timer;
    };

    void arm(Id id, int ms)
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(id);
        if (it == entries_.end())
            return; // cancelled before it was armed
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // The timer itself is the connection context, so deleting the timer also drops the
        // connection.
        QObject::connect(timer, &QTimer::timeout, timer, [this, id] { fireId(id); });
        it->second.timer = timer;
        timer->start(ms);
    }

    void fireId(Id id)
    {
        std::function<void()> fire;
        QTimer *timer = nullptr;
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.find(id);
            if (it == entries_.end())
                return;
            fire = std::move(it->second.fire);
            timer = it->second.timer;
            entries_.erase(it);
        }
        // deleteLater rather than delete, because this runs inside the timer's own timeout signal.
        if (timer)
            timer->deleteLater();
        if (fire)
            fire();
    }

    QElapsedTimer clock_;
    std::mutex mutex_;
    Id nextId_ = 1;
    std::unordered_map<Id, Entry> entries_;
};

std::mutex g_currentMutex;
std::shared_ptr<TimerScheduler> g_current;

std::shared_ptr<TimerScheduler> runLoopScheduler()
{
    // Heap-allocated and never destroyed, so the scheduler stays usable during static destruction.
    static const auto *scheduler =
        new std::shared_ptr<TimerScheduler>(std::make_shared<RunLoopTimerScheduler>());
    return *scheduler;
}

} // namespace

std::shared_ptr<TimerScheduler> TimerScheduler::current()
{
    {
        std::lock_guard lock(g_currentMutex);
        if (g_current)
            return g_current;
    }
    return runLoopScheduler();
}

void TimerScheduler::setCurrent(std::shared_ptr<TimerScheduler> scheduler)
{
    std::lock_guard lock(g_currentMutex);
    g_current = std::move(scheduler);
}

// ---- ManualTimerScheduler ---------------------------------------------------------------------

double ManualTimerScheduler::now() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

TimerScheduler::Id ManualTimerScheduler::schedule(double seconds, std::function<void()> fire)
{
    std::lock_guard lock(mutex_);
    const Id id = nextId_++;
    // Negative delays count as zero. Ids only grow, so the (due, id) key orders equal due times by
    // scheduling order.
    const double due = now_ + std::max(0.0, seconds);
    entries_.emplace(std::make_pair(due, id), std::move(fire));
    dueById_.emplace(id, due);
    return id;
}

void ManualTimerScheduler::cancel(Id id)
{
    // Declared before the lock guard so that the dropped callback is destroyed after the mutex is
    // released; its captures' destructors then run unlocked.
    std::function<void()> dropped;
    std::lock_guard lock(mutex_);
    auto it = dueById_.find(id);
    if (it == dueById_.end())
        return;
    auto entry = entries_.find(std::make_pair(it->second, id));
    if (entry != entries_.end()) {
        dropped = std::move(entry->second);
        entries_.erase(entry);
    }
    dueById_.erase(it);
}

int ManualTimerScheduler::advance(double seconds)
{
    double target;
    {
        std::lock_guard lock(mutex_);
        // The target is fixed here. Calls scheduled by callbacks during the loop still fire when
        // they fall inside the window; later ones wait.
        target = now_ + std::max(0.0, seconds);
    }
    int fired = 0;
    for (;;) {
        std::function<void()> fire;
        {
            std::lock_guard lock(mutex_);
            // The earliest entry is read again each round because a callback may have scheduled or
            // cancelled entries.
            if (entries_.empty() || entries_.begin()->first.first > target)
                break;
            auto it = entries_.begin();
            // now() shows the entry's due time while it runs. For example, advance(5) with calls
            // due at 2 and 4 runs them with now 2 and then 4, and leaves now at 5.
            now_ = std::max(now_, it->first.first);
            fire = std::move(it->second);
            dueById_.erase(it->first.second);
            entries_.erase(it);
        }
        ++fired;
        if (fire)
            fire();
    }
    std::lock_guard lock(mutex_);
    now_ = std::max(now_, target);
    return fired;
}

std::size_t ManualTimerScheduler::scheduledCount() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

double ManualTimerScheduler::nextDueTime() const
{
    std::lock_guard lock(mutex_);
    return entries_.empty() ? -1.0 : entries_.begin()->first.first;
}

// ---- ScopedTimerScheduler ---------------------------------------------------------------------

ScopedTimerScheduler::ScopedTimerScheduler(std::shared_ptr<TimerScheduler> scheduler)
{
    {
        // Reads g_current directly instead of calling current(). A null (nothing installed) is
        // therefore saved and restored as null, not as the run-loop scheduler.
        std::lock_guard lock(g_currentMutex);
        previous_ = g_current;
    }
    TimerScheduler::setCurrent(std::move(scheduler));
}

ScopedTimerScheduler::~ScopedTimerScheduler()
{
    TimerScheduler::setCurrent(previous_);
}

} // namespace platform
