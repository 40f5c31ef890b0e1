#pragma once

#include <QObject>

#include <atomic>
#include <mutex>

namespace platform {

// The process-wide count of running HTTP requests behind the network activity indicator.
// Every HTTP operation counts itself in when its request goes out and out when it ends
// (success, failure, time-out or cancel). The indicator is shown while the count is above zero
// and the indicator is enabled; changed() reports every switch of that state.
//
// increment() and decrement() may be called from any thread; changed() is emitted on the
// thread that caused the switch (connect with a queued or auto connection for widgets).
class NetworkActivity : public QObject {
    Q_OBJECT
public:
    static NetworkActivity &sharedInstance();

    // Disabled by default; the application enables it at start-up.
    void setEnabled(bool enabled);
    bool isEnabled() const;

    void increment();
    void decrement(); // never goes below zero

    int count() const;

    // enabled and count() > 0: the indicator should be visible.
    bool isActive() const;

signals:
    void changed(bool active);

private:
    NetworkActivity() = default;
    void update();

    std::atomic<int> m_count{0};
    std::atomic<bool> m_enabled{false};
    std::recursive_mutex m_mutex; // orders the switches of the visible state and their signals
    bool m_lastActive = false;    // guarded by m_mutex
};

} // namespace platform
