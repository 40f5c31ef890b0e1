#pragma once

#include "core/account/KVKeychainBackend.h"

#include <QString>

#include <memory>
#include <optional>

// The small keychain store of the account manager: generic-password items found by user name
// and service name. Every call is synchronous on the calling thread (the main thread) and may
// hand back an error:
//   domain "kvErrorDomain"; code -2000 a missing (empty) argument; code -1999 an item that
//   exists but whose password cannot be read; any other code is the keychain's own status
//   (kItemNotFound, kAccessDenied, kNotAvailable, kInternalError).
// Without an installed backend every call fails with kNotAvailable.
class kvKeychainWrapper
{
public:
    static inline const QString kErrorDomain = QStringLiteral("kvErrorDomain");
    static constexpr int kMissingArgument = -2000;
    static constexpr int kUnreadableItem = -1999;
    // The keychain's own statuses.
    static constexpr int kItemNotFound = -25300;
    static constexpr int kAccessDenied = -25293;
    static constexpr int kNotAvailable = -25291;
    static constexpr int kInternalError = -26276;

    struct Error {
        QString domain = kErrorDomain;
        int code = 0;
        QString message; // the keychain's words, for the user; never a password
    };

    static void setBackend(std::shared_ptr<KVKeychainBackend> backend);
    static std::shared_ptr<KVKeychainBackend> backend();

    // The password, or nullopt. No item: nullopt and no error.
    static std::optional<QString> getPasswordForUsername(const QString &username, const QString &serviceName,
                                                         std::optional<Error> *error = nullptr);
    // Stores the password; an equal stored password, or any stored password when
    // `updateExisting` is false, is left as it is.
    static bool storeUsername(const QString &username, const QString &password, const QString &serviceName,
                              bool updateExisting, std::optional<Error> *error = nullptr);
    static bool deleteItemForUsername(const QString &username, const QString &serviceName,
                                      std::optional<Error> *error = nullptr);

    // The keychain's status as an error code (0 for Ok).
    static int statusCode(KVKeychainBackend::Status status);
};
