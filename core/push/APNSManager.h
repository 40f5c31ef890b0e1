#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// The push-device client: registers the device's push token with the push alert service, tells
// the service when the token changes, keeps the token for every later request (alerts,
// accounts) and holds what the last push named.
//
// Requests go to the app API service's configured address and are not waited for; a failure
// is only logged ("fail! ..."), and the registration is sent again at the next launch. The
// token is never written to the log.
//
// Main thread only.
class APNSManager
{
public:
    static inline const QString kDeviceTokenKey = QStringLiteral("kvDeviceToken");

    static inline const QString kRegisterPath = QStringLiteral("APNS/apns_new_device.php");
    static inline const QString kChangePath = QStringLiteral("APNS/apns_change_device.php");

    static APNSManager &sharedInstance();

    // A manager of its own (tests); the application uses sharedInstance(). Reads the stored
    // token from the user defaults.
    APNSManager();
    APNSManager(const APNSManager &) = delete;
    APNSManager &operator=(const APNSManager &) = delete;

    // The token bytes as lower-case hexadecimal digits, two per byte, no separators.
    static QString tokenText(const QByteArray &deviceToken);

    // The platform delivered the device's token: a token that differs from the stored one is
    // first announced with changeDeviceToken(); then the token is stored (user default
    // "kvDeviceToken", written to disk) and the register request is sent, every time, also
    // when the token has not changed. An empty token is ignored.
    void registerDeviceWithServer(const QByteArray &deviceToken);

    // Sends the change request: "cmd" = "change", "oldtoken", "newtoken", "name".
    void changeDeviceToken(const QString &newToken, const QString &oldToken);

    // The device's push token as lower-case hexadecimal digits; empty until one is known.
    QString storedDeviceToken() const { return m_storedDeviceToken; }
    void setStoredDeviceToken(const QString &token) { m_storedDeviceToken = token; }

    // Kept for the service's record; nothing reads them.
    QString aNewDeviceToken() const { return m_aNewDeviceToken; }
    void setANewDeviceToken(const QString &token) { m_aNewDeviceToken = token; }
    QVariantMap lastAircraft() const { return m_lastAircraft; }
    void setLastAircraft(const QVariantMap &aircraft) { m_lastAircraft = aircraft; }

    // The "aps" dictionary of the last push that named an aircraft (the map screens show its
    // text).
    QVariantMap lastCustom() const { return m_lastCustom; }
    void setLastCustom(const QVariantMap &custom) { m_lastCustom = custom; }

    // Set when a push arrives while the application is in front; the map screens test and
    // clear it.
    bool needsLoading() const { return m_needsLoading; }
    void setNeedsLoading(bool needsLoading) { m_needsLoading = needsLoading; }

private:
    QString m_storedDeviceToken;
    QString m_aNewDeviceToken;
    QVariantMap m_lastAircraft;
    QVariantMap m_lastCustom;
    bool m_needsLoading = false;
};
