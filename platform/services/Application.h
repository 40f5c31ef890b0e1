#pragma once

#include "platform/services/DesktopNotifier.h"
#include "platform/services/PushRelayClient.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <memory>

namespace platform {

class ApplicationDelegate;
class SingleInstance;

// The application object's push and address duties, as the phone platform has them:
//
// - registerForRemoteNotificationTypes() gives the delegate the device's token (a stand-in:
//   PushDeviceToken) and starts collecting the device's payloads from the push relay.
// - A payload that arrives (from the relay, or handed over by a second start) reaches the
//   delegate's didReceiveRemoteNotification() at once while the application is active. In the
//   background (or inactive) a desktop notification shows the payload's alert text instead;
//   when the user opens it, the payload reaches the delegate (the application not active yet)
//   and then the window comes forward. A payload with no alert text shows nothing in the
//   background.
// - openURL() brings the window forward and hands the address to the delegate.
//
// The window is the one attached to AppLifecycle. Main thread only.
class Application : public QObject
{
    Q_OBJECT
public:
    enum RemoteNotificationType {
        RemoteNotificationTypeNone = 0,
        RemoteNotificationTypeBadge = 1 << 0,
        RemoteNotificationTypeSound = 1 << 1,
        RemoteNotificationTypeAlert = 1 << 2,
    };

    static Application &sharedInstance();

    // An application object of its own (tests); the program uses sharedInstance().
    explicit Application(QObject *parent = nullptr);
    ~Application() override;

    // Not owned; a delegate that is also a QObject is not called once it has been destroyed.
    ApplicationDelegate *delegate() const;
    void setDelegate(ApplicationDelegate *delegate);

    void registerForRemoteNotificationTypes(int types);
    void unregisterForRemoteNotifications();
    int enabledRemoteNotificationTypes() const { return m_types; }

    void receiveRemoteNotification(const QVariantMap &payload);
    bool openURL(const QUrl &url);
    // Brings the window forward (shown, raised, given the focus).
    void activate();

    // Takes the hand-overs of later starts: addresses are opened, payloads received.
    void listen(SingleInstance &instance);

    // The text a notification shows for a payload: the "aps" alert as plain text, or its
    // "loc-key" filled with its "loc-args" (PushAlertText); empty when there is none.
    static QString alertText(const QVariantMap &payload);

    PushRelayClient &relay() { return m_relay; }
    // The notifier for the background (not owned); null: one on the session bus, made on
    // first use.
    void setNotifier(DesktopNotifier *notifier) { m_notifier = notifier; }
    DesktopNotifier &notifier();

private:
    ApplicationDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    int m_types = RemoteNotificationTypeNone;
    PushRelayClient m_relay;
    QPointer<DesktopNotifier> m_notifier;
    std::unique_ptr<DesktopNotifier> m_ownNotifier;
};

} // namespace platform
