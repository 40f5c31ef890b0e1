/*
 * Sends notifications over D-Bus to the freedesktop notification service. The first notify() call
 * asks the service for its capabilities. Notifications made while that answer is out wait in
 * m_waiting and are sent once it arrives. If there is no bus, or the service does not answer, each
 * notification is logged instead. Notifications that offer an action store their handler by the
 * service's id. The ActionInvoked and NotificationClosed signals, connected in the constructor,
 * run or drop that handler. Either way, delivered() is emitted once per notification, with the
 * service's id, or 0 when it was logged.
 */
#include "platform/services/DesktopNotifier.h"

#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace platform {

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    if (m_bus.isConnected()) {
        // The old string-based connect is needed because these are D-Bus signals matched by
        // service, path, interface and name, not Qt signals.
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(actionInvoked(uint, QString)));
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(notificationClosed(uint, uint)));
    }
}

DesktopNotifier::~DesktopNotifier()
{
    if (m_bus.isConnected()) {
        // Disconnects with the same arguments as the constructor, so the bus stops delivering
        // signals to this object before it is destroyed.
        m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                         SLOT(actionInvoked(uint, QString)));
        m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                         SLOT(notificationClosed(uint, uint)));
    }
}

void DesktopNotifier::notify(const QString &title, const QString &body, std::function<void()> activated)
{
    Pending notification{title, body, std::move(activated)};
    if (!m_bus.isConnected()) {
        logInstead(notification, QStringLiteral("no session bus"));
        return;
    }
    if (m_capabilities) {
        send(notification);
        return;
    }
    // The service's capabilities decide how the body is written and whether it offers
    // actions; they are asked once, and notifications made meanwhile wait for the answer.
    m_waiting.push_back(std::move(notification));
    // Only one capabilities request is ever out at a time. Later notify() calls just queue behind
    // it.
    if (m_askingCapabilities)
        return;
    m_askingCapabilities = true;
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        // The flag is cleared before the reply is looked at, so a failed request lets the next
        // notify() ask again.
        m_askingCapabilities = false;
        const QDBusPendingReply<QStringList> reply = *call;
        if (reply.isError()) {
            // No service: every waiting notification goes to the log, and later ones ask again.
            std::deque<Pending> waiting;
            // Swapping first means a notify() called from a delivered() handler during this loop
            // goes into a fresh queue instead of the one being walked.
            waiting.swap(m_waiting);
            for (const Pending &n : waiting)
                logInstead(n, QStringLiteral("no notification service"));
            return;
        }
        capabilitiesArrived(reply.value());
    });
}

void DesktopNotifier::capabilitiesArrived(const QStringList &capabilities)
{
    // The capabilities are stored before the queue is sent, so a notify() made from a handler
    // during these sends goes straight to send().
    m_capabilities = capabilities;
    std::deque<Pending> waiting;
    waiting.swap(m_waiting);
    for (const Pending &n : waiting)
        send(n);
}

void DesktopNotifier::send(const Pending &notification)
{
    const bool markup = m_capabilities->contains(QStringLiteral("body-markup"));
    // A handler is offered as an action only if the service supports actions. Otherwise the
    // notification is shown without one and the handler is never kept.
    const bool actions = m_capabilities->contains(QStringLiteral("actions")) && notification.activated;
    QStringList actionList;
    if (actions)
        actionList << QStringLiteral("default") << localized(QStringLiteral("View"));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // These follow the Notify signature: application name, replaces id 0 (a new notification), no
    // icon, summary, body, action key and label pairs, no hints, and timeout -1 (the service's
    // default).
    call << QCoreApplication::applicationName() << uint(0) << QString() << notification.title
         << (markup ? notification.body.toHtmlEscaped() : notification.body) << actionList << QVariantMap()
         << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notification, actions](QDBusPendingCallWatcher *pending) {
                pending->deleteLater();
                const QDBusPendingReply<uint> reply = *pending;
                if (reply.isError()) {
                    logInstead(notification, QStringLiteral("the notification service refused it"));
                    return;
                }
                const uint id = reply.value();
                ++m_shown;
                if (actions) {
                    m_actions.insert(id, notification.activated);
                    m_actionOrder.push_back(id);
                    // Handlers are evicted first in, first out. When the 33rd handler is stored,
                    // the oldest one's handler is dropped, so clicking that notification does
                    // nothing.
                    while (int(m_actionOrder.size()) > kMaxPendingActions) {
                        m_actions.remove(m_actionOrder.front());
                        m_actionOrder.pop_front();
                    }
                }
                emit delivered(id);
            });
}

void DesktopNotifier::logInstead(const Pending &notification, const QString &why)
{
    ++m_logged;
    log(QStringLiteral("Notification (%@): %@: %@"), why, notification.title, notification.body);
    // Logged notifications report id 0, which the service never uses as a notification id.
    emit delivered(0);
}

void DesktopNotifier::actionInvoked(uint id, const QString &actionKey)
{
    if (actionKey != QLatin1String("default"))
        return;
    // take() removes the handler before it runs, so it runs at most once. An unknown id yields an
    // empty function, which is not called.
    const auto handler = m_actions.take(id);
    std::erase(m_actionOrder, id);
    if (handler)
        handler();
}

void DesktopNotifier::notificationClosed(uint id, uint)
{
    // Some services close a notification right after its action was invoked; the handler
    // has run by then.
    m_actions.remove(id);
    std::erase(m_actionOrder, id);
}

} // namespace platform
