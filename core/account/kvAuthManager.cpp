/*
 * Sends account requests as POST forms to the account service and keeps the one signed-in account:
 * its e-mail in the user defaults, its password in the keychain. Each request merges the caller's
 * fields with the device's details, is refused before sending unless the URL is https or plain
 * http to a loopback host, and runs as an operation on the manager's own queue. Reply helpers
 * classify client refusals and pull a short readable message from a JSON body.
 */
#include "core/account/kvAuthManager.h"

#include "core/account/KVDeviceIdentifier.h"
#include "core/push/APNSManager.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/UserDefaults.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

// Built once, on first call; C++ makes this initialization thread-safe.
kvAuthManager &kvAuthManager::sharedInstance()
{
    static kvAuthManager instance;
    return instance;
}

// A null `push` or `defaults` means the shared APNSManager or the standard user defaults are used,
// looked up at each call.
kvAuthManager::kvAuthManager(APNSManager *push, platform::UserDefaults *defaults)
    : m_push(push), m_defaults(defaults), m_queue(platform::OperationQueue::create(QStringLiteral("kvAuthManager")))
{
}

kvAuthManager::~kvAuthManager()
{
    // Pending request operations are cancelled with the manager, which owns the queue they run on.
    m_queue->cancelAllOperations();
}

platform::UserDefaults &kvAuthManager::defaults() const
{
    return m_defaults ? *m_defaults : platform::UserDefaults::standard();
}

QUrl kvAuthManager::requestUrl(QString *whyNot)
{
    const QUrl base = platform::ServiceAddresses::baseUrl(platform::Service::Account);
    const QUrl url = base.resolved(QUrl(kRequestPath));
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https")
                        || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
    if (!url.isValid() || url.host().isEmpty() || !secure) {
        if (whyNot)
            *whyNot = QStringLiteral("Account requests are sent only over https.");
        return {};
    }
    return url;
}

// Empty values are left out rather than sent blank: with no stored push token there is no
// "push_token" key at all.
QVariantMap kvAuthManager::deviceInfo() const
{
    QVariantMap info;
    const auto put = [&info](const char *key, const QString &value) {
        if (!value.isEmpty())
            info.insert(QString::fromLatin1(key), value);
    };
    put("uuid", KVDeviceIdentifier::identifier(&defaults()));
    put("model", platform::DeviceInfo::hardwareModel());
    put("push_token", (m_push ? *m_push : APNSManager::sharedInstance()).storedDeviceToken());
    put("bundle_id", platform::DeviceInfo::bundleIdentifier());
    put("device_version", platform::DeviceInfo::systemVersion());
    put("app_version", platform::DeviceInfo::bundleShortVersion());
    put("language", platform::DeviceInfo::preferredLanguage());
    put("country", platform::DeviceInfo::localeIdentifier());
    return info;
}

// A caller field whose key matches a device key is dropped, so device values win and no key is
// sent twice. Caller fields keep their order, and device fields follow in the map's sorted key
// order.
kvAuthManager::Fields kvAuthManager::requestForm(const Fields &fields) const
{
    const QVariantMap device = deviceInfo();
    Fields form;
    for (const auto &field : fields)
        if (!device.contains(field.first))
            form.append(field);
    for (auto it = device.cbegin(); it != device.cend(); ++it)
        form.append({it.key(), it.value().toString()});
    return form;
}

void kvAuthManager::performRequest(const Fields &fields, Handler success, Handler failure)
{
    QString whyNot;
    const QUrl url = requestUrl(&whyNot);
    // An empty URL is the refusal signal from requestUrl().
    if (url.isEmpty()) {
        platform::logWarning(QStringLiteral("Account request not sent: the account service is neither https nor loopback"));
        platform::HttpResult refused;
        refused.error = platform::HttpError::InvalidUrl;
        refused.errorText = whyNot;
        // The refusal reaches `failure` later on the main queue, never synchronously inside this
        // call.
        platform::DispatchQueue::main()->async([failure, refused] {
            if (failure)
                failure(refused);
        });
        return;
    }

    const Fields form = requestForm(fields);
    const platform::HttpClient client(platform::Service::Account);
    platform::HttpRequest request = client.postForm(kRequestPath, form);
    // Caps the reply body the client will accept.
    request.maxBodySize = kMaxReplySize;
    // `result.success` picks the handler; either handler may be null, and then that outcome is
    // dropped.
    auto operation = client.operation(request, platform::HttpReplyKind::Data,
                                      [success, failure](const platform::HttpResult &result) {
                                          if (result.success) {
                                              if (success)
                                                  success(result);
                                          } else if (failure) {
                                              failure(result);
                                          }
                                      });
    m_queue->addOperation(operation);
}

bool kvAuthManager::storeUserCredentials(const QVariantMap &credentials, std::optional<kvKeychainWrapper::Error> *error)
{
    const QVariant emailValue = credentials.value(QStringLiteral("email"));
    const QVariant passwordValue = credentials.value(QStringLiteral("password"));
    // Only QString variants count; a number or other type is treated as missing.
    const QString email = emailValue.typeId() == QMetaType::QString ? emailValue.toString() : QString();
    const QString password = passwordValue.typeId() == QMetaType::QString ? passwordValue.toString() : QString();
    if (email.isEmpty() || password.isEmpty()) {
        if (error)
            *error = kvKeychainWrapper::Error{kvKeychainWrapper::kErrorDomain, kvKeychainWrapper::kMissingArgument,
                                              QStringLiteral("An e-mail address and a password are needed.")};
        return false;
    }
    // One account at a time: the password of another stored account goes.
    const QString previous = storedEmail();
    // The old account's keychain item is deleted before the new one is written.
    if (!previous.isEmpty() && previous != email)
        kvKeychainWrapper::deleteItemForUsername(previous, kServiceName);

    auto &store = defaults();
    if (!kvKeychainWrapper::storeUsername(email, password, kServiceName, true, error)) {
        // If the keychain write fails, the stored e-mail is removed too, so no e-mail is left
        // naming an account without a password.
        store.removeObjectForKey(kEmailKey);
        store.synchronize();
        platform::logWarning(QStringLiteral("The account could not be stored in the keychain"));
        return false;
    }
    // The e-mail is recorded only after the keychain accepted the password.
    store.setString(email, kEmailKey);
    store.synchronize();
    return true;
}

void kvAuthManager::removeStoredCredentials()
{
    const QString email = storedEmail();
    if (email.isEmpty())
        return;
    kvKeychainWrapper::deleteItemForUsername(email, kServiceName);
    auto &store = defaults();
    store.removeObjectForKey(kEmailKey);
    store.synchronize();
}

QString kvAuthManager::storedEmail() const
{
    const QString email = defaults().stringForKey(kEmailKey);
    // An empty stored value becomes a null QString.
    return email.isEmpty() ? QString() : email;
}

bool kvAuthManager::hasValidStoredCredentials() const
{
    // Checks only the defaults; hasStoredCredentials() also asks the keychain for the password.
    return !storedEmail().isEmpty();
}

bool kvAuthManager::hasStoredCredentials() const
{
    const QString email = storedEmail();
    return !email.isEmpty() && kvKeychainWrapper::getPasswordForUsername(email, kServiceName).has_value();
}

bool kvAuthManager::isRefusal(const platform::HttpResult &reply)
{
    // Only HTTP status errors from 400 to 499 count; 5xx replies and transport errors do not.
    return reply.error == platform::HttpError::HttpStatus && reply.statusCode >= 400 && reply.statusCode <= 499;
}

QString kvAuthManager::responseMessage(const platform::HttpResult &reply)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonValue value = document.object().value(QStringLiteral("response"));
    if (!value.isString())
        return {};
    QString text = value.toString().simplified();
    // The cut keeps the whole text within kMaxResponseLength characters, ellipsis included: with a
    // limit of 200, a 250-character text becomes 199 characters plus the ellipsis.
    if (text.size() > kMaxResponseLength)
        text = text.left(kMaxResponseLength - 1) + QChar(0x2026);
    return text;
}
