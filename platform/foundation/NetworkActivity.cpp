#include "platform/foundation/NetworkActivity.h"

namespace platform {

NetworkActivity &NetworkActivity::sharedInstance()
{
    static NetworkActivity *instance = new NetworkActivity(); // lives until the process ends
    return *instance;
}

void NetworkActivity::setEnabled(bool enabled)
{
    m_enabled.store(enabled);
    update();
}

bool NetworkActivity::isEnabled() const
{
    return m_enabled.load();
}

void NetworkActivity::increment()
{
    m_count.fetch_add(1);
    update();
}

void NetworkActivity::decrement()
{
    int current = m_count.load();
    while (current > 0 && !m_count.compare_exchange_weak(current, current - 1)) {
    }
    update();
}

int NetworkActivity::count() const
{
    return m_count.load();
}

bool NetworkActivity::isActive() const
{
    return m_enabled.load() && m_count.load() > 0;
}

void NetworkActivity::update()
{
    // The signal is emitted under the (recursive) lock so that listeners see the switches in the
    // order they happened, also when several threads count at once.
    std::lock_guard lock(m_mutex);
    const bool active = isActive();
    if (active == m_lastActive)
        return;
    m_lastActive = active;
    emit changed(active);
}

} // namespace platform
