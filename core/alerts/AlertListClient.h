#pragma once

#include "core/alerts/AlertObject.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace platform {
class HttpOperation;
}

// Fetches the alerts a device has registered with the push alert service: a form POST of
// "devicetoken" to "/APNS/get_user_alerts.php" on the app API service, a JSON reply.
//
// - No token, no request: the list of a device without a token is empty.
// - A failed request (transport, error status, a reply that is not JSON) is logged and the
//   completion is not called, so the caller keeps what it shows; `failed`, when given, is told
//   instead.
// - Entries without an alert id are skipped; entries with values that cannot be read are kept
//   with those values empty (see AlertObject::listFromReply). Both are logged, as counts.
// - A newer fetch replaces the one running; destroying the client drops the request, so the
//   completion never reaches a closed screen. The token is never logged.
//
// Main thread only.
class AlertListClient
{
public:
    static inline const QString kListPath = QStringLiteral("/APNS/get_user_alerts.php");

    using Completion = std::function<void(const QList<AlertObject> &alerts)>;
    using Failure = std::function<void()>;

    AlertListClient();
    ~AlertListClient();
    AlertListClient(const AlertListClient &) = delete;
    AlertListClient &operator=(const AlertListClient &) = delete;

    // Fetches the alerts of `deviceToken`; `done` gets them on the main thread (at once, with no
    // alerts, when the token is empty), or `failed` is called when the request fails.
    void fetch(const QString &deviceToken, Completion done, Failure failed = {});
    // Whether a request is running.
    bool isFetching() const;
    // Drops the running request; its completion is not called.
    void cancel();

private:
    std::shared_ptr<platform::HttpOperation> m_pending;
};
