#pragma once

#include "platform/foundation/TimerScheduler.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class Timer;
using TimerPtr = std::shared_ptr<Timer>;

// NSTimer: a one-shot or repeating timer that fires on the main thread (the main run loop).
//
// A scheduled timer keeps itself alive until it is invalidated (a one-shot timer: until it has
// fired), like a timer held by its run loop; the caller's pointer is only for invalidate().
// A repeating timer keeps its schedule: the next fire date is the previous one plus the interval
// (fire dates missed while the main thread was busy are skipped, not replayed).
//
// The handler is called with the timer. Create, fire and invalidate timers on the main thread
// (invalidate is also safe from other threads).
class Timer : public std::enable_shared_from_this<Timer>
{
public:
    using Handler = std::function<void(Timer &)>;

    // scheduledTimerWithTimeInterval:repeats: on the current scheduler. Intervals below 0.0001 s
    // are raised to 0.0001 s (as NSTimer does).
    static TimerPtr scheduledTimer(double interval, bool repeats, Handler handler);
    // The same, tied to `context`: once `context` is destroyed the timer never fires again and
    // invalidates itself.
    static TimerPtr scheduledTimer(double interval, bool repeats, QObject *context, Handler handler);
    // Convenience for handlers that ignore the timer.
    static TimerPtr scheduledTimer(double interval, bool repeats, std::function<void()> handler);

    ~Timer();
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    // Stops the timer for good; it never fires again. Safe to call more than once and from the
    // handler.
    void invalidate();
    bool isValid() const;
    // Pushes the next fire date of a valid timer to timeInterval() seconds from now: a one-shot
    // timer that has not fired yet fires that much later, once. Does nothing once invalid.
    void restart();
    // Runs the handler now (tests, or a caller that wants the tick at once). A one-shot timer is
    // invalidated by it; a repeating timer keeps its schedule. Does nothing once invalid.
    void fire();

    double timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }
    // Scheduler time (TimerScheduler::now) of the next fire; negative once invalid.
    double fireDate() const;

private:
    Timer(double interval, bool repeats, QObject *context, bool hasContext, Handler handler);
    void arm(double due);
    void onFire(quint64 generation);

    const double interval_;
    const bool repeats_;
    const bool hasContext_;
    QPointer<QObject> context_;
    Handler handler_;
    std::shared_ptr<TimerScheduler> scheduler_;

    mutable std::mutex mutex_;
    bool valid_ = true;
    double due_ = -1.0;
    TimerScheduler::Id pendingId_ = 0;
    quint64 generation_ = 0;
    std::shared_ptr<Timer> selfHold_; // keeps a scheduled timer alive until invalidated
};

} // namespace platform
