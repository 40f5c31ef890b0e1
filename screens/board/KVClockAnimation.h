#pragma once

#include "platform/foundation/Timer.h"
#include "platform/foundation/TimerScheduler.h"

#include <QEasingCurve>
#include <QObject>

#include <functional>
#include <memory>

// A value animation on the timer scheduler's clock (not on wall time), so that what it draws at
// any moment follows from the scheduler's time alone: the board's turning halves and its swap.
// It ticks about 60 times a second and always lands its last tick exactly on its end time.
class KVClockAnimation : public QObject
{
    Q_OBJECT
public:
    using Step = std::function<void(double value)>;
    using Done = std::function<void()>;
    static constexpr double kTick = 1.0 / 60.0;

    // Runs from `from` to `to` over `duration` seconds, starting at `startTime` on the current
    // scheduler's clock (a start in the past is caught up with at the first tick, which comes as
    // soon as the scheduler runs). `step` gets every value; `done` runs after the last. Deletes itself when it ends
    // or is stopped; `context` ends it without `done`.
    static KVClockAnimation *start(double from, double to, double duration, const QEasingCurve &curve,
                                   double startTime, QObject *context, Step step, Done done);
    // The current scheduler's time.
    static double now();

    double endTime() const { return m_start + m_duration; }
    // Stops without calling `done`.
    void stop();

private:
    KVClockAnimation(QObject *context) : QObject(context) {}
    void tick();
    void scheduleTick(double wait);

    std::shared_ptr<platform::TimerScheduler> m_scheduler;
    double m_from = 0, m_to = 0, m_duration = 0, m_start = 0;
    QEasingCurve m_curve;
    Step m_step;
    Done m_done;
    platform::TimerPtr m_timer;
    bool m_stopped = false;
};
