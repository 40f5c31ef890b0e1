#pragma once
// Measures main-thread availability from a second thread: every 5 ms it posts a stamped event to
// the main thread, and each event, when it runs, records when it was posted and how long it
// waited. A long wait is a stall of the main thread.
#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class MainThreadWatchdog
{
public:
    using Clock = std::chrono::steady_clock;
    struct Sample
    {
        Clock::time_point posted;
        double ms; // how long the event waited for the main thread
    };

    explicit MainThreadWatchdog(QObject *context) : m_context(context) {}
    ~MainThreadWatchdog() { stop(); }
    MainThreadWatchdog(const MainThreadWatchdog &) = delete;
    MainThreadWatchdog &operator=(const MainThreadWatchdog &) = delete;

    void start()
    {
        m_running = true;
        m_thread = std::thread([this] {
            while (m_running) {
                const auto posted = Clock::now();
                QMetaObject::invokeMethod(m_context, [this, posted] {
                    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
                    std::lock_guard lock(m_mutex);
                    m_samples.push_back({posted, ms});
                }, Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }

    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::vector<Sample> samples() const
    {
        std::lock_guard lock(m_mutex);
        return m_samples;
    }

private:
    QObject *m_context;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Sample> m_samples;
};
