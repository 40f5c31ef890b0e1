#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

namespace platform {

// Shows desktop notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). Where there is no session bus, or no
// service answers on it, the notification is written to the log instead.
//
// The title and body are shown as plain text: where the service reads markup in bodies, the
// body is escaped. A notification made with an `activated` handler offers the default action
// (where the service has actions); the handler runs, once, on the main thread when the user
// opens the notification. Handlers of closed notifications are dropped; at most
// kMaxPendingActions are kept.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxPendingActions = 32;
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

    // Notifies over the given bus (the session bus by default).
    explicit DesktopNotifier(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~DesktopNotifier() override;

    void notify(const QString &title, const QString &body, std::function<void()> activated = {});

    // Notifications shown by the service so far, and those that went to the log (tests).
    int shownCount() const { return m_shown; }
    int loggedCount() const { return m_logged; }

signals:
    // A notification has been shown (id from the service) or logged (id 0).
    void delivered(uint id);

private slots:
    void actionInvoked(uint id, const QString &actionKey);
    void notificationClosed(uint id, uint reason);

private:
    struct Pending {
        QString title;
        QString body;
        std::function<void()> activated;
    };
    void send(const Pending &notification);
    void logInstead(const Pending &notification, const QString &why);
    void capabilitiesArrived(const QStringList &capabilities);

    QDBusConnection m_bus;
    std::optional<QStringList> m_capabilities; // asked once, before the first notification
    bool m_askingCapabilities = false;
    std::deque<Pending> m_waiting;             // notifications made while asking
    QHash<uint, std::function<void()>> m_actions;
    std::deque<uint> m_actionOrder;
    int m_shown = 0;
    int m_logged = 0;
};

} // namespace platform
