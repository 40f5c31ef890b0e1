/*
 * Keeps the screen awake while the timer is disabled by holding a D-Bus inhibition with the
 * ScreenSaver service. setDisabled() is the only entry point. It calls inhibit(), which sends an
 * asynchronous Inhibit call and stores the returned cookie, or release(), which sends UnInhibit
 * with that cookie. m_pending covers the time while Inhibit is out, and the reply handler checks
 * m_disabled again when it arrives. A missing bus or service is logged only once, through
 * m_reportedMissing.
 */
#include "platform/services/IdleTimer.h"

#include "platform/foundation/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

IdleTimer &IdleTimer::sharedInstance()
{
    // The shared instance is never deleted, so its destructor never runs. Its inhibition, if any,
    // ends with the process's bus connection.
    static IdleTimer *timer = new IdleTimer(); // lives until the process ends
    return *timer;
}

IdleTimer::IdleTimer(QObject *parent)
    : QObject(parent)
{
}

IdleTimer::~IdleTimer()
{
    release();
}

void IdleTimer::setDisabled(bool disabled)
{
    // Repeating the current state neither sends a call nor emits disabledChanged.
    if (m_disabled == disabled)
        return;
    m_disabled = disabled;
    if (disabled)
        inhibit();
    else
        release();
    emit disabledChanged(disabled);
}

void IdleTimer::inhibit()
{
    // Prevents a second inhibition while one is held or requested. For example, true, false, true
    // while Inhibit is out sends only one call.
    if (m_cookie || m_pending)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (!m_reportedMissing)
            log(QStringLiteral("No session bus: the screen may still sleep while the map is shown"));
        m_reportedMissing = true;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << QStringLiteral("Showing live traffic");
    m_pending = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_pending = false;
        QDBusPendingReply<quint32> reply = *w;
        if (reply.isError()) {
            if (!m_reportedMissing)
                log(QStringLiteral("The screen saver could not be held off (%@)"), reply.error().name());
            m_reportedMissing = true;
            return;
        }
        // release() found no cookie while the call was out, so it did nothing. This reply is the
        // first point where the new cookie can be given back.
        m_cookie = reply.value();
        // Turned back on while the call was out: let the screen saver go at once.
        if (!m_disabled)
            release();
    });
}

void IdleTimer::release()
{
    if (!m_cookie)
        return;
    const quint32 cookie = m_cookie;
    // The cookie is cleared before the bus is checked, so inhibitCookie() reads 0 even when
    // UnInhibit cannot be sent.
    m_cookie = 0;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << cookie;
    // The UnInhibit reply is not watched; a failure to release is not reported.
    bus.asyncCall(call);
}

} // namespace platform
