/*
 * Routes push payloads, opened addresses and window activation between the platform's sources and
 * one ApplicationDelegate. Payloads from the push relay (connected at construction) and from
 * SingleInstance hand-overs both reach receiveRemoteNotification(). That method calls the delegate
 * at once while the application is active; otherwise it posts a desktop notification, and opening
 * it calls the delegate and then activate(). Every delegate call goes through delegate(), which
 * answers null for a destroyed QObject delegate, so calls that run later never reach a dead
 * object. Here only registerForRemoteNotificationTypes() starts the relay.
 */
#include "platform/services/Application.h"

#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PushAlertText.h"
#include "platform/services/ApplicationDelegate.h"
#include "platform/services/PushDeviceToken.h"
#include "platform/services/SingleInstance.h"

#include <QCoreApplication>
#include <QWidget>

namespace platform {

Application &Application::sharedInstance()
{
    static Application *application = new Application(); // lives until the process ends
    return *application;
}

Application::Application(QObject *parent) : QObject(parent)
{
    connect(&m_relay, &PushRelayClient::payloadReceived, this, &Application::receiveRemoteNotification);
}

Application::~Application() = default;

ApplicationDelegate *Application::delegate() const
{
    // A QObject delegate is tracked by a QPointer. Once that object is destroyed, the pointer
    // reads null while m_delegate still holds the old address, so the flag says the raw pointer
    // must not be used.
    if (!m_delegate || (m_delegateIsObject && !m_delegateObject))
        return nullptr;
    return m_delegate;
}

void Application::setDelegate(ApplicationDelegate *delegate)
{
    m_delegate = delegate;
    // dynamic_cast gives null for a delegate that is not a QObject; such a delegate is returned
    // for as long as it is set.
    auto *object = dynamic_cast<QObject *>(delegate);
    m_delegateObject = object;
    m_delegateIsObject = object != nullptr;
}

void Application::registerForRemoteNotificationTypes(int types)
{
    m_types = types;
    QString error;
    const QByteArray token = PushDeviceToken::deviceToken(QString(), &error);
    // An empty token means none could be had: the relay is not started and the delegate hears of
    // the failure instead. The relay is keyed by the token's hex text.
    if (!token.isEmpty())
        m_relay.start(QString::fromLatin1(token.toHex()));
    // The token reaches the delegate later, as the platform's answer does.
    QMetaObject::invokeMethod(
        this,
        [this, token, error] {
            // The delegate is looked up only when the queued call runs, so the delegate set at
            // that moment is the one told.
            ApplicationDelegate *target = delegate();
            if (!target)
                return;
            if (token.isEmpty())
                target->didFailToRegisterForRemoteNotificationsWithError(error);
            else
                target->didRegisterForRemoteNotificationsWithDeviceToken(token);
        },
        Qt::QueuedConnection);
}

void Application::unregisterForRemoteNotifications()
{
    // Only the relay stops; the delegate is not told, and payloads handed over by a later start
    // still arrive through listen().
    m_types = RemoteNotificationTypeNone;
    m_relay.stop();
}

QString Application::alertText(const QVariantMap &payload)
{
    const QVariant aps = payload.value(QStringLiteral("aps"));
    if (aps.typeId() != QMetaType::QVariantMap)
        return QString();
    const QVariant alert = aps.toMap().value(QStringLiteral("alert"));
    if (alert.typeId() == QMetaType::QString)
        return alert.toString();
    if (const std::optional<QString> text = PushAlertText::localizedText(alert))
        return *text;
    // The alert is neither text nor localizable, so its "body" is used. An alert that is not a map
    // gives an empty map here, and the result is empty.
    const QVariant body = alert.toMap().value(QStringLiteral("body"));
    return body.typeId() == QMetaType::QString ? body.toString() : QString();
}

void Application::receiveRemoteNotification(const QVariantMap &payload)
{
    if (AppLifecycle::sharedInstance().applicationState() == AppLifecycle::State::Active) {
        if (ApplicationDelegate *target = delegate())
            target->didReceiveRemoteNotification(payload);
        return;
    }
    const QString text = alertText(payload);
    if (text.isEmpty()) {
        log(QStringLiteral("A push without alert text arrived in the background; nothing is shown"));
        return;
    }
    // The notification can be opened after this object is gone; the guarded pointer makes the
    // callback do nothing then.
    QPointer<Application> self(this);
    notifier().notify(QCoreApplication::applicationName(), text, [self, payload] {
        if (!self)
            return;
        // Opened from its notification: the application hears of the payload before it is
        // active again, as when a notification is opened on the phone.
        if (ApplicationDelegate *target = self->delegate())
            target->didReceiveRemoteNotification(payload);
        self->activate();
    });
}

bool Application::openURL(const QUrl &url)
{
    // The window comes forward even when no delegate takes the address; with no delegate the
    // answer is false.
    activate();
    ApplicationDelegate *target = delegate();
    return target && target->handleOpenURL(url);
}

void Application::activate()
{
    auto *window = qobject_cast<QWidget *>(AppLifecycle::sharedInstance().attachedWindow());
    if (!window)
        return;
    // A minimized window needs showNormal() to be restored; show() alone leaves it minimized.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void Application::listen(SingleInstance &instance)
{
    connect(&instance, &SingleInstance::activationRequested, this, &Application::activate);
    // The delegate's answer is dropped, since a hand-over has nobody to report it to.
    connect(&instance, &SingleInstance::urlReceived, this, [this](const QUrl &url) {
        if (ApplicationDelegate *target = delegate())
            target->handleOpenURL(url);
    });
    connect(&instance, &SingleInstance::payloadReceived, this, &Application::receiveRemoteNotification);
}

DesktopNotifier &Application::notifier()
{
    // A set notifier is held by a QPointer, so once it is destroyed the own notifier, made on
    // first need, takes over.
    if (m_notifier)
        return *m_notifier;
    if (!m_ownNotifier)
        m_ownNotifier = std::make_unique<DesktopNotifier>();
    return *m_ownNotifier;
}

} // namespace platform
