/*
 * Implements a one-shot or repeating timer driven by the TimerScheduler current at construction.
 * The scheduledTimer() factories keep the timer alive through selfHold_ until invalidate(). They
 * may tie it to a QObject context, and then arm the first fire one interval ahead. Each arm()
 * bumps generation_, so a callback from an older schedule is ignored in onFire(). onFire() re-arms
 * repeating timers before running the handler.
 */
#include "platform/foundation/Timer.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Intervals below this value, including zero and negative ones, are raised to it.
constexpr double kMinimumInterval = 0.0001;
}

Timer::Timer(double interval, bool repeats, QObject *context, bool hasContext, Handler handler)
    : interval_(std::max(interval, kMinimumInterval)),
      repeats_(repeats),
      hasContext_(hasContext),
      context_(context),
      handler_(std::move(handler)),
      scheduler_(TimerScheduler::current())
{
}

Timer::~Timer()
{
    TimerScheduler::Id id = 0;
    {
        std::lock_guard lock(mutex_);
        id = pendingId_;
        pendingId_ = 0;
    }
    if (id)
        scheduler_->cancel(id);
}

TimerPtr Timer::scheduledTimer(double interval, bool repeats, Handler handler)
{
    TimerPtr timer(new Timer(interval, repeats, nullptr, false, std::move(handler)));
    {
        std::lock_guard lock(timer->mutex_);
        // The timer owns a reference to itself, so a caller may drop the returned pointer and it
        // keeps firing until invalidated.
        timer->selfHold_ = timer;
    }
    timer->arm(timer->scheduler_->now() + timer->interval_);
    return timer;
}

TimerPtr Timer::scheduledTimer(double interval, bool repeats, QObject *context, Handler handler)
{
    TimerPtr timer(new Timer(interval, repeats, context, true, std::move(handler)));
    {
        std::lock_guard lock(timer->mutex_);
        timer->selfHold_ = timer;
    }
    if (context) {
        std::weak_ptr<Timer> weak = timer;
        // The timer is held weakly, so the connection does not keep it alive. Destroying the
        // context invalidates it.
        QObject::connect(context, &QObject::destroyed, [weak] {
            if (auto t = weak.lock())
                t->invalidate();
        });
    }
    timer->arm(timer->scheduler_->now() + timer->interval_);
    return timer;
}

TimerPtr Timer::scheduledTimer(double interval, bool repeats, std::function<void()> handler)
{
    return scheduledTimer(interval, repeats, Handler([handler = std::move(handler)](Timer &) {
                              if (handler)
                                  handler();
                          }));
}

void Timer::arm(double due)
{
    std::lock_guard lock(mutex_);
    if (!valid_)
        return;
    if (pendingId_)
        scheduler_->cancel(pendingId_);
    due_ = due;
    // Each callback carries the generation it was armed with, so a callback already queued when
    // the timer was re-armed or invalidated finds a mismatch and does nothing.
    const quint64 generation = ++generation_;
    std::weak_ptr<Timer> weak = weak_from_this();
    pendingId_ = scheduler_->schedule(due - scheduler_->now(), [weak, generation] {
        if (auto t = weak.lock())
            t->onFire(generation);
    });
}

void Timer::onFire(quint64 generation)
{
    TimerPtr keepAlive = shared_from_this();
    {
        std::lock_guard lock(mutex_);
        if (!valid_ || generation != generation_)
            return;
        pendingId_ = 0;
    }
    // The context was given but has since been destroyed, so the timer invalidates instead of
    // firing.
    if (hasContext_ && context_.isNull()) {
        invalidate();
        return;
    }
    if (repeats_) {
        double next;
        {
            std::lock_guard lock(mutex_);
            next = due_ + interval_;
        }
        const double now = scheduler_->now();
        // Missed dates are skipped to the next one after now. For example, with due 10, interval 2
        // and now 15.5, next is 12, floor(3.5/2)+1 = 2 intervals are added, and the timer re-arms
        // for 16.
        if (next <= now) // skip fire dates missed while the main thread was busy
            next += (std::floor((now - next) / interval_) + 1.0) * interval_;
        // Re-arming before the handler lets the handler call invalidate() or restart() and have
        // that win.
        arm(next);
    }
    if (handler_)
        handler_(*this);
    if (!repeats_)
        invalidate();
}

void Timer::invalidate()
{
    TimerScheduler::Id id = 0;
    TimerPtr hold;
    {
        std::lock_guard lock(mutex_);
        if (!valid_)
            return;
        valid_ = false;
        due_ = -1.0;
        id = pendingId_;
        pendingId_ = 0;
        ++generation_;
        // Taking selfHold_ out under the lock lets the last reference be released only after the
        // lock and the cancel are done.
        hold = std::move(selfHold_);
    }
    if (id)
        scheduler_->cancel(id);
    // `hold` may be the last reference; it goes at the end of this scope, after the timer's
    // own work is done.
}

void Timer::restart()
{
    arm(scheduler_->now() + interval_);
}

bool Timer::isValid() const
{
    std::lock_guard lock(mutex_);
    return valid_;
}

// A manual fire does not move the schedule; a non-repeating timer is invalidated afterwards.
void Timer::fire()
{
    if (!isValid())
        return;
    TimerPtr keepAlive = shared_from_this();
    if (handler_)
        handler_(*this);
    if (!repeats_)
        invalidate();
}

double Timer::fireDate() const
{
    std::lock_guard lock(mutex_);
    return valid_ ? due_ : -1.0;
}

} // namespace platform
