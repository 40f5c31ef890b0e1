#pragma once

#include <QString>
#include <QVariantMap>

// The push-device client: keeps the device's push token and what the last push named.
//
// Main thread only.
class APNSManager
{
public:
    static inline const QString kDeviceTokenKey = QStringLiteral("kvDeviceToken");

    static APNSManager &sharedInstance();

    // A manager of its own (tests); the application uses sharedInstance(). Reads the stored
    // token from the user defaults.
    APNSManager();
    APNSManager(const APNSManager &) = delete;
    APNSManager &operator=(const APNSManager &) = delete;

    // The device's push token as lower-case hexadecimal digits; empty until one is known.
    QString storedDeviceToken() const { return m_storedDeviceToken; }
    void setStoredDeviceToken(const QString &token) { m_storedDeviceToken = token; }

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
    QVariantMap m_lastCustom;
    bool m_needsLoading = false;
};
