#pragma once

#include "core/account/KVKeychainBackend.h"

// The account store's keychain on the desktop's own keychain (the Secret Service), through
// platform::Keychain. The application installs it at start-up:
//     kvKeychainWrapper::setBackend(std::make_shared<KVSystemKeychain>());
class KVSystemKeychain : public KVKeychainBackend
{
public:
    Result readPassword(const QString &service, const QString &account) override;
    Result writePassword(const QString &service, const QString &account, const QString &password) override;
    Result deletePassword(const QString &service, const QString &account) override;
};
