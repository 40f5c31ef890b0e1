/*
 * Keeps the device's push token in memory and in the user defaults, and posts the register and
 * change requests to the app API without waiting for the replies.
 */
#include "core/push/APNSManager.h"

#include "core/push/APNSRequest.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

APNSManager &APNSManager::sharedInstance()
{
    static APNSManager *manager = new APNSManager(); // lives until the process ends
    return *manager;
}

APNSManager::APNSManager()
    : m_storedDeviceToken(platform::UserDefaults::standard().stringForKey(kDeviceTokenKey))
{
}

QString APNSManager::tokenText(const QByteArray &deviceToken)
{
    // Example: the bytes 0xAB 0x01 give "ab01"; an empty array gives empty text.
    return QString::fromLatin1(deviceToken.toHex());
}

void APNSManager::registerDeviceWithServer(const QByteArray &deviceToken)
{
    const QString token = tokenText(deviceToken);
    // Returning here leaves the stored token and the user defaults untouched.
    if (token.isEmpty()) {
        platform::logWarning(QStringLiteral("Push registration skipped: the platform gave an empty device token"));
        return;
    }
    // Runs before the store below, which overwrites the old token the change request needs; the
    // first token ever (nothing stored) sends no change request.
    if (!m_storedDeviceToken.isEmpty() && m_storedDeviceToken != token)
        changeDeviceToken(token, m_storedDeviceToken);

    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setString(token, kDeviceTokenKey);
    defaults.synchronize();
    m_storedDeviceToken = token;

    // Sent on every delivery, even for an unchanged token, with no completion, so its outcome is
    // only logged by APNSRequest.
    APNSRequest::send(platform::Service::AppApi, kRegisterPath,
                      {{QStringLiteral("cmd"), QStringLiteral("reg")},
                       {QStringLiteral("token"), token},
                       {QStringLiteral("name"), platform::DeviceInfo::bundleIdentifier()},
                       {QStringLiteral("appversion"), platform::DeviceInfo::bundleShortVersion()},
                       {QStringLiteral("deviceversion"), platform::DeviceInfo::systemVersion()}});
}

void APNSManager::changeDeviceToken(const QString &newToken, const QString &oldToken)
{
    APNSRequest::send(platform::Service::AppApi, kChangePath,
                      {{QStringLiteral("cmd"), QStringLiteral("change")},
                       {QStringLiteral("oldtoken"), oldToken},
                       {QStringLiteral("newtoken"), newToken},
                       {QStringLiteral("name"), platform::DeviceInfo::bundleIdentifier()}});
}
