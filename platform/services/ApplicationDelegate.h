#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace platform {

// What the platform tells the application about push notifications and opened addresses
// (through platform::Application), on the main thread.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;

    // An address of the application's scheme was opened; answers whether it was taken.
    virtual bool handleOpenURL(const QUrl &url) = 0;
    // The device's push token, after registerForRemoteNotificationTypes().
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &deviceToken) = 0;
    virtual void didFailToRegisterForRemoteNotificationsWithError(const QString &error) = 0;
    // A push payload arrived while the application runs: in front, or opened by the user from
    // its notification while the application was in the background.
    virtual void didReceiveRemoteNotification(const QVariantMap &payload) = 0;
};

} // namespace platform
