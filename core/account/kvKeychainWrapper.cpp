/*
 * Implements the static keychain calls on one process-wide backend that can be swapped at run
 * time. Each call copies the backend pointer under a mutex, and when none is installed it acts as
 * if the backend answered NoBackend. Reads, writes and deletes all report through an optional
 * Error slot: a success clears it, and a failure fills it with a code from statusCode or one of
 * the wrapper's own codes plus a plain message, while the backend's raw text reaches only the log.
 * storeUsername builds on the read and delete calls, so it reads first and may delete an
 * unreadable item before it writes.
 */
#include "core/account/kvKeychainWrapper.h"

#include "platform/foundation/Log.h"


#include <mutex>

namespace {

// The mutex guards only the swapping and copying of the shared pointer. Backend calls run outside
// it on the caller's copy, so a setBackend during a call does not destroy the backend that call is
// using.
std::mutex g_backendMutex;
std::shared_ptr<KVKeychainBackend> g_backend;

// Writes only when the caller passed a slot; a null pointer means the caller does not want the
// error.
void setError(std::optional<kvKeychainWrapper::Error> *error, int code, const QString &message)
{
    if (error)
        *error = kvKeychainWrapper::Error{kvKeychainWrapper::kErrorDomain, code, message};
}

// A plain sentence for the user; the keychain's own words (a D-Bus error name and its text on
// the desktop) go to the log only.
QString keychainMessage(const KVKeychainBackend::Result &result)
{
    if (!result.errorText.isEmpty())
        platform::log(QStringLiteral("Keychain error (%i): %@"), kvKeychainWrapper::statusCode(result.status),
                      result.errorText);
    // NotFound and OtherError both fall to the default sentence; only AccessDenied and NoBackend
    // get their own.
    switch (result.status) {
    case KVKeychainBackend::Status::AccessDenied:
        return QStringLiteral("The keychain is locked or refused access.");
    case KVKeychainBackend::Status::NoBackend:
        return QStringLiteral("The system keychain is not available.");
    default:
        return QStringLiteral("The keychain could not complete the request.");
    }
}

// Stands in for a backend answer when none is installed, so every caller goes through the same
// status handling and reports kNotAvailable.
KVKeychainBackend::Result noBackend()
{
    return {KVKeychainBackend::Status::NoBackend, {}, {}};
}

// A write or delete: YES when the keychain says Ok, else its error.
bool keychainAnswer(const KVKeychainBackend::Result &result, std::optional<kvKeychainWrapper::Error> *error)
{
    // A success resets an error that was filled earlier, so a reused slot does not keep a stale
    // failure.
    if (result.status == KVKeychainBackend::Status::Ok) {
        if (error)
            error->reset();
        return true;
    }
    setError(error, kvKeychainWrapper::statusCode(result.status), keychainMessage(result));
    return false;
}

} // namespace

void kvKeychainWrapper::setBackend(std::shared_ptr<KVKeychainBackend> backend)
{
    std::lock_guard lock(g_backendMutex);
    g_backend = std::move(backend);
}

std::shared_ptr<KVKeychainBackend> kvKeychainWrapper::backend()
{
    std::lock_guard lock(g_backendMutex);
    return g_backend;
}

int kvKeychainWrapper::statusCode(KVKeychainBackend::Status status)
{
    switch (status) {
    case KVKeychainBackend::Status::Ok: return 0;
    case KVKeychainBackend::Status::NotFound: return kItemNotFound;
    case KVKeychainBackend::Status::AccessDenied: return kAccessDenied;
    case KVKeychainBackend::Status::NoBackend: return kNotAvailable;
    case KVKeychainBackend::Status::OtherError: return kInternalError;
    }
    // Reached only for a value outside the enumeration, which is reported as kInternalError.
    return kInternalError;
}

std::optional<QString> kvKeychainWrapper::getPasswordForUsername(const QString &username, const QString &serviceName,
                                                                 std::optional<Error> *error)
{
    if (username.isEmpty() || serviceName.isEmpty()) {
        setError(error, kMissingArgument, QStringLiteral("A user name and a service name are needed."));
        return std::nullopt;
    }
    // Cleared up front so that the NotFound branch, which sets no error, leaves the slot empty: a
    // missing item is not a failure.
    if (error)
        error->reset();
    const auto store = backend();
    const KVKeychainBackend::Result result = store ? store->readPassword(serviceName, username) : noBackend();
    switch (result.status) {
    case KVKeychainBackend::Status::NotFound:
        return std::nullopt;
    case KVKeychainBackend::Status::Ok:
        // An Ok item with an empty password is reported as kUnreadableItem, which storeUsername
        // answers by deleting and rewriting the item.
        if (result.password.isEmpty()) { // an item without data
            setError(error, kUnreadableItem, QStringLiteral("The stored password cannot be read."));
            return std::nullopt;
        }
        return result.password;
    default:
        setError(error, statusCode(result.status), keychainMessage(result));
        return std::nullopt;
    }
}

bool kvKeychainWrapper::storeUsername(const QString &username, const QString &password, const QString &serviceName,
                                      bool updateExisting, std::optional<Error> *error)
{
    if (username.isEmpty() || password.isEmpty() || serviceName.isEmpty()) {
        setError(error, kMissingArgument, QStringLiteral("A user name, a password and a service name are needed."));
        return false;
    }
    std::optional<Error> readError;
    const std::optional<QString> existing = getPasswordForUsername(username, serviceName, &readError);
    // Only kUnreadableItem is recovered, by deleting the item; any other read failure, such as
    // kAccessDenied, is handed back and nothing is written. After that delete, existing is
    // nullopt, so the write below goes ahead.
    if (readError) {
        if (readError->code != kUnreadableItem) {
            if (error)
                *error = readError;
            return false;
        }
        // An item that cannot be read is replaced.
        if (!deleteItemForUsername(username, serviceName, error))
            return false;
    }
    // Example: with "a" stored, storing "a" returns true without a write; storing "b" with
    // updateExisting false also returns true and keeps "a"; storing "b" with updateExisting true
    // writes "b".
    if (existing && (*existing == password || !updateExisting)) {
        if (error)
            error->reset();
        return true;
    }
    const auto store = backend();
    return keychainAnswer(store ? store->writePassword(serviceName, username, password) : noBackend(), error);
}

bool kvKeychainWrapper::deleteItemForUsername(const QString &username, const QString &serviceName,
                                              std::optional<Error> *error)
{
    // Deleting an item that does not exist fails with kItemNotFound, because keychainAnswer treats
    // any status but Ok as a failure.
    if (username.isEmpty() || serviceName.isEmpty()) {
        setError(error, kMissingArgument, QStringLiteral("A user name and a service name are needed."));
        return false;
    }
    const auto store = backend();
    return keychainAnswer(store ? store->deletePassword(serviceName, username) : noBackend(), error);
}
