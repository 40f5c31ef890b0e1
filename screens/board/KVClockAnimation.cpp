/*
 * Animates a value from `from` to `to` over `duration` seconds, measured from startTime on the
 * current TimerScheduler's clock. step gets each eased value, and done is called once at the end.
 * Each tick arms the next single-shot timer, kTick apart or sooner so it lands on the end. stop
 * cancels the timer, drops both callbacks and deletes the object.
 */
#include "screens/board/KVClockAnimation.h"

#include <QPointer>

#include <algorithm>

KVClockAnimation *KVClockAnimation::start(double from, double to, double duration, const QEasingCurve &curve,
                                          double startTime, QObject *context, Step step, Done done)
{
    auto *animation = new KVClockAnimation(context);
    animation->m_scheduler = platform::TimerScheduler::current();
    animation->m_from = from;
    animation->m_to = to;
    // A negative duration becomes 0, so the first tick jumps straight to `to`.
    animation->m_duration = std::max(0.0, duration);
    animation->m_start = startTime;
    animation->m_curve = curve;
    animation->m_step = std::move(step);
    animation->m_done = std::move(done);
    // The first tick is scheduled with no wait; a startTime in the past makes it begin partway
    // through.
    animation->scheduleTick(0.0);
    return animation;
}

double KVClockAnimation::now()
{
    return platform::TimerScheduler::current()->now();
}

void KVClockAnimation::stop()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    m_stopped = true;
    m_step = {};
    m_done = {};
    deleteLater();
}

void KVClockAnimation::tick()
{
    const double elapsed = m_scheduler->now() - m_start;
    // A tick scheduled for the end time may come a rounding error early.
    const double progress = m_duration > 0 && elapsed < m_duration - 1e-9 ? std::clamp(elapsed / m_duration, 0.0, 1.0)
                                                                          : 1.0;
    // step may stop or delete the animation, so the QPointer and m_stopped are checked afterwards.
    QPointer<KVClockAnimation> self(this);
    // step is copied first, so it stays valid even if stop() clears m_step while it runs.
    if (const Step step = m_step)
        step(m_from + (m_to - m_from) * m_curve.valueForProgress(progress));
    if (!self || m_stopped)
        return;
    if (progress >= 1.0) {
        // done is moved out before stop() clears m_done, and it is called last.
        Done done = std::move(m_done);
        stop();
        if (done)
            done();
        return;
    }
    // The next tick, or the end itself when it comes sooner.
    scheduleTick(std::min(kTick, endTime() - m_scheduler->now()));
}

void KVClockAnimation::scheduleTick(double wait)
{
    QPointer<KVClockAnimation> self(this);
    // The timer holds only a QPointer, so a tick after deletion does nothing.
    m_timer = platform::Timer::scheduledTimer(wait, false, this, [self](platform::Timer &) {
        if (self)
            self->tick();
    });
}
