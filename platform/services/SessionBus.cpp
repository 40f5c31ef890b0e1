#include "platform/services/SessionBus.h"

#include <QDBusConnection>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace platform {

void SessionBus::connectInBackground()
{
    static std::atomic_bool started = false;
    if (started.exchange(true))
        return;
    // The connection is kept by Qt for the whole process; nothing waits for this task.
    (void)QtConcurrent::run([] { QDBusConnection::sessionBus(); });
}

} // namespace platform
