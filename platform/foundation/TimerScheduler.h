#pragma once

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

// The clock and wake-up source under Timer and DispatchQueue::after. The built-in scheduler
// uses QTimer on the main thread (the main run loop) and a monotonic clock; tests install a
// ManualTimerScheduler and move virtual time forward by hand.
class TimerScheduler
{
public:
    using Id = quint64;
    virtual ~TimerScheduler() = default;

    // Seconds on this scheduler's monotonic clock.
    virtual double now() const = 0;
    // Calls `fire` once on the main thread after `seconds` (0 or less: as soon as possible).
    // Callable from any thread. Returns an id for cancel(); never 0.
    virtual Id schedule(double seconds, std::function<void()> fire) = 0;
    // Forgets a scheduled call that has not fired. Unknown or fired ids are ignored.
    virtual void cancel(Id id) = 0;

    // The scheduler in use (the run-loop scheduler unless a test installed another).
    static std::shared_ptr<TimerScheduler> current();
    // Installs a scheduler for the process; null restores the run-loop scheduler. Timers keep the
    // scheduler they were created on.
    static void setCurrent(std::shared_ptr<TimerScheduler> scheduler);
};

// Virtual time for tests: nothing fires until advance() is called, and then everything that is
// due fires in due order (ties in scheduling order), on the calling thread, with now() set to
// each call's due time while it runs. Thread-safe for schedule/cancel.
class ManualTimerScheduler : public TimerScheduler
{
public:
    double now() const override;
    Id schedule(double seconds, std::function<void()> fire) override;
    void cancel(Id id) override;

    // Moves time forward by `seconds`, firing what becomes due (including calls scheduled while
    // advancing that fall inside the window). Returns the number of calls fired.
    int advance(double seconds);
    // Fires everything due now without moving time.
    int runDue() { return advance(0.0); }
    // Calls scheduled and not yet fired.
    std::size_t scheduledCount() const;
    // Due time of the earliest scheduled call, or a negative number when there is none.
    double nextDueTime() const;

private:
    mutable std::mutex mutex_;
    double now_ = 0.0;
    Id nextId_ = 1;
    std::map<std::pair<double, Id>, std::function<void()>> entries_; // (due, id) -> call
    std::map<Id, double> dueById_;
};

// Installs a scheduler for the lifetime of this object, then restores the previous one.
class ScopedTimerScheduler
{
public:
    explicit ScopedTimerScheduler(std::shared_ptr<TimerScheduler> scheduler);
    ~ScopedTimerScheduler();
    ScopedTimerScheduler(const ScopedTimerScheduler &) = delete;
    ScopedTimerScheduler &operator=(const ScopedTimerScheduler &) = delete;

private:
    std::shared_ptr<TimerScheduler> previous_;
};

} // namespace platform
