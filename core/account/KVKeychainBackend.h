#pragma once

#include <QString>

// Where the keychain store keeps its items: the desktop's keychain in the application (installed
// at start-up by the layer that knows it), or a stand-in of a test. Each call is synchronous and
// answers the keychain's outcome; passwords are never logged.
class KVKeychainBackend
{
public:
    enum class Status {
        Ok,
        NotFound,
        AccessDenied, // the keychain is locked or refused
        NoBackend,    // no keychain is running
        OtherError,
    };

    struct Result {
        Status status = Status::OtherError;
        QString password;  // when status is Ok
        QString errorText; // the keychain's own message, for anything but Ok and NotFound
    };

    virtual ~KVKeychainBackend() = default;
    virtual Result readPassword(const QString &service, const QString &account) = 0;
    virtual Result writePassword(const QString &service, const QString &account, const QString &password) = 0;
    virtual Result deletePassword(const QString &service, const QString &account) = 0;
};
