#pragma once

#include <QString>

#include <optional>

namespace platform {

// The system keychain (the Secret Service on the desktop), reached synchronously: each call
// waits for the keychain's answer while the calling thread's events keep running.
// Passwords are never logged.
class Keychain
{
public:
    enum class Status {
        Ok,
        NotFound,
        AccessDenied,   // the keychain refused (locked, or the user said no)
        NoBackend,      // no keychain service is running
        OtherError,
    };

    struct Result {
        Status status = Status::OtherError;
        QString password;      // the password read, when status is Ok
        QString errorText;     // the keychain's own message, for anything but Ok and NotFound
        bool ok() const { return status == Status::Ok; }
    };

    static Result readPassword(const QString &service, const QString &account);
    static Result writePassword(const QString &service, const QString &account, const QString &password);
    static Result deletePassword(const QString &service, const QString &account);
};

} // namespace platform
