#pragma once

#include "core/account/kvKeychainWrapper.h"
#include "platform/foundation/HttpResult.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class APNSManager;

namespace platform {
class OperationQueue;
class UserDefaults;
}

// The client of the maker's account service and the keeper of the signed-in account: the
// e-mail address in the user defaults ("kvIDEmail", its presence means signed in) and the
// password in the keychain (service "kvID", account = the e-mail address).
//
//     kvAuthManager::sharedInstance().performRequest(
//         {{"action", "login"}, {"email", email}, {"password", password}},
//         [](const platform::HttpResult &) { ... },          // 200..299
//         [](const platform::HttpResult &reply) { ... });    // anything else
//
// - Every request is a form POST to "auth/api/v1.php" below the account service's address,
//   carrying the caller's fields and then the device facts (a device key replaces a caller's
//   field of the same name). Credentials travel only over https, or over http to a loopback
//   address (the simulator); any other address fails at once (HttpError::InvalidUrl) without
//   sending anything.
// - Handlers run on the main thread. Neither the form nor the reply body is logged.
//
// Main thread only.
class kvAuthManager
{
public:
    using Fields = QList<QPair<QString, QString>>;
    using Handler = std::function<void(const platform::HttpResult &)>;

    static inline const QString kEmailKey = QStringLiteral("kvIDEmail");
    static inline const QString kServiceName = QStringLiteral("kvID");
    static inline const QString kRequestPath = QStringLiteral("auth/api/v1.php");
    // The longest "response" text of a reply that is shown to the user.
    static constexpr int kMaxResponseLength = 300;
    // The largest reply read: the service answers a line of JSON.
    static constexpr qint64 kMaxReplySize = 64 * 1024;

    static kvAuthManager &sharedInstance();

    // A manager of its own (tests): device facts from `push` and settings in `defaults`
    // (null: the shared instances).
    explicit kvAuthManager(APNSManager *push = nullptr, platform::UserDefaults *defaults = nullptr);
    ~kvAuthManager();
    kvAuthManager(const kvAuthManager &) = delete;
    kvAuthManager &operator=(const kvAuthManager &) = delete;

    // Sends one account request on networkOperationQueue() and returns at once.
    void performRequest(const Fields &fields, Handler success, Handler failure);

    // The device facts sent with every request: "uuid", "model", "push_token", "bundle_id",
    // "device_version", "app_version", "language", "country"; a fact that is not known is left
    // out.
    QVariantMap deviceInfo() const;
    // The form a request sends: the caller's fields, then the device facts (a device key
    // replaces a caller's field of the same name).
    Fields requestForm(const Fields &fields) const;

    // Stores the account of `credentials` ("email", "password"; an empty value counts as
    // missing): the password in the keychain (replacing a stored one), then "kvIDEmail". A
    // previously stored account of another e-mail address is deleted from the keychain first.
    // A keychain failure removes "kvIDEmail", answers false and, when asked, hands back the
    // keychain's error.
    bool storeUserCredentials(const QVariantMap &credentials,
                              std::optional<kvKeychainWrapper::Error> *error = nullptr);
    // Deletes the keychain item of the stored e-mail and, whatever the deletion's outcome, the
    // e-mail.
    void removeStoredCredentials();
    // The stored e-mail, or a null text.
    QString storedEmail() const;
    // An e-mail is stored.
    bool hasValidStoredCredentials() const;
    // An e-mail is stored and the keychain gives a password for it.
    bool hasStoredCredentials() const;

    std::shared_ptr<platform::OperationQueue> networkOperationQueue() const { return m_queue; }

    // The request's address, or an empty address (with the reason) when credentials may not go
    // there: neither https nor http to a loopback host.
    static QUrl requestUrl(QString *whyNot = nullptr);

    // The server refused the request (an answer with a 4xx status), as opposed to a transport
    // failure or a fault of the server.
    static bool isRefusal(const platform::HttpResult &reply);
    // The "response" text of a failed reply's JSON object, as plain text, trimmed and cut at
    // kMaxResponseLength; empty when there is none.
    static QString responseMessage(const platform::HttpResult &reply);

private:
    platform::UserDefaults &defaults() const;

    APNSManager *m_push;
    platform::UserDefaults *m_defaults;
    std::shared_ptr<platform::OperationQueue> m_queue;
};
