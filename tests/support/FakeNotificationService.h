#pragma once

// A desktop notification service for tests: a private D-Bus daemon with a stand-in for
// org.freedesktop.Notifications on it, which records what it is asked to show and can play the
// user's part (opening or closing a notification).

#include "platform/services/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace korvane::test {

// A D-Bus daemon of its own for one test, so that no test depends on (or disturbs) the session
// bus of the machine.
class PrivateBus
{
public:
    PrivateBus()
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        m_daemon.start();
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        for (const QString &name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }

    // A new connection to the daemon under a name of its own.
    QDBusConnection connect(const QString &name)
    {
        m_connections.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// The notification service on a bus: answers GetCapabilities with `capabilities` and Notify
// with increasing ids, keeping every notification it was asked to show.
class FakeNotificationService : public QDBusVirtualObject
{
public:
    struct Shown {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
    };

    FakeNotificationService(QDBusConnection bus, QStringList capabilities)
        : m_bus(bus), m_capabilities(std::move(capabilities))
    {
        m_registered = m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this)
                       && m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    bool isRegistered() const { return m_registered; }
    const std::vector<Shown> &shown() const { return m_shown; }

    // The user opens the notification (the default action) or closes it.
    void invokeDefaultAction(uint id) { emitSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")}); }
    void close(uint id) { emitSignal(QStringLiteral("NotificationClosed"), {id, uint(2)}); }

    QString introspect(const QString &) const override { return QString(); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant(m_capabilities)));
            return true;
        }
        if (message.member() == QLatin1String("Notify")) {
            const QList<QVariant> args = message.arguments();
            Shown shown;
            shown.id = ++m_lastId;
            shown.appName = args.value(0).toString();
            shown.summary = args.value(3).toString();
            shown.body = args.value(4).toString();
            shown.actions = args.value(5).toStringList();
            m_shown.push_back(shown);
            connection.send(message.createReply(QVariant(shown.id)));
            return true;
        }
        return false;
    }

private:
    void emitSignal(const QString &name, const QList<QVariant> &args)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"), name);
        signal.setArguments(args);
        m_bus.send(signal);
    }

    QDBusConnection m_bus;
    QStringList m_capabilities;
    bool m_registered = false;
    uint m_lastId = 0;
    std::vector<Shown> m_shown;
};

// A private bus with a notification service that offers actions, and a notifier talking to it.
struct NotificationDesk {
    PrivateBus bus;
    FakeNotificationService service{bus.connect(QStringLiteral("service")),
                                    {QStringLiteral("actions"), QStringLiteral("body")}};
    platform::DesktopNotifier notifier{bus.connect(QStringLiteral("client"))};

    bool isReady() const { return bus.isRunning() && service.isRegistered(); }
};

} // namespace korvane::test
