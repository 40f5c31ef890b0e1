/*
 * Adapts the platform keychain to the account store's backend interface. Each of the three
 * operations hands its service, account and, for writes, password straight to platform::Keychain.
 * The answer then goes through one conversion, so callers only ever see KVKeychainBackend results.
 */
#include "ui/KVSystemKeychain.h"

#include "platform/services/Keychain.h"

namespace {

// Each platform status maps to the backend status of the same name. The password and error text
// are copied over whatever the status is, so a failed read still carries the platform's error
// text.
KVKeychainBackend::Result fromPlatform(const platform::Keychain::Result &result)
{
    KVKeychainBackend::Result out;
    switch (result.status) {
    case platform::Keychain::Status::Ok: out.status = KVKeychainBackend::Status::Ok; break;
    case platform::Keychain::Status::NotFound: out.status = KVKeychainBackend::Status::NotFound; break;
    case platform::Keychain::Status::AccessDenied: out.status = KVKeychainBackend::Status::AccessDenied; break;
    case platform::Keychain::Status::NoBackend: out.status = KVKeychainBackend::Status::NoBackend; break;
    case platform::Keychain::Status::OtherError: out.status = KVKeychainBackend::Status::OtherError; break;
    }
    out.password = result.password;
    out.errorText = result.errorText;
    return out;
}

} // namespace

KVKeychainBackend::Result KVSystemKeychain::readPassword(const QString &service, const QString &account)
{
    return fromPlatform(platform::Keychain::readPassword(service, account));
}

KVKeychainBackend::Result KVSystemKeychain::writePassword(const QString &service, const QString &account,
                                                          const QString &password)
{
    return fromPlatform(platform::Keychain::writePassword(service, account, password));
}

// Deleting goes through the same conversion, so a missing entry comes back as NotFound rather than
// as a separate result kind.
KVKeychainBackend::Result KVSystemKeychain::deletePassword(const QString &service, const QString &account)
{
    return fromPlatform(platform::Keychain::deletePassword(service, account));
}
