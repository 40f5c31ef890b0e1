#include "platform/services/SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

#include <atomic>

namespace platform {

void SessionBus::connectInBackground()
{
    static std::atomic_bool started = false;
    if (!QCoreApplication::instance() || started.exchange(true))
        return;
    // A thread of its own rather than the shared pool: the call may wait a long while on the bus
    // being started, and the pool's few threads load images meanwhile. The connection is kept by
    // Qt for the whole process; nothing waits for this thread, except an application that quits
    // before it has ended (the bus should not be opened while the process is going down), and
    // that for a few seconds at most.
    QThread *thread = QThread::create([] { QDBusConnection::sessionBus(); });
    thread->setObjectName(QStringLiteral("session bus"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread,
                     [guard = QPointer<QThread>(thread)] {
                         if (guard)
                             guard->wait(QDeadlineTimer(5000));
                     });
    thread->start();
}

} // namespace platform
