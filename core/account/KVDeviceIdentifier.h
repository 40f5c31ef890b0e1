#pragma once

#include <QString>

namespace platform {
class UserDefaults;
}

// The device's own identifier: a random UUID made the first time it is asked for and kept in
// the user defaults ("kvDeviceIdentifier"), so every later request names the same device. A
// stored value that is not a UUID is replaced. Thread-safe.
class KVDeviceIdentifier
{
public:
    static inline const QString kDefaultsKey = QStringLiteral("kvDeviceIdentifier");

    // The identifier of `defaults` (null: the standard user defaults), lower case, no braces.
    static QString identifier(platform::UserDefaults *defaults = nullptr);
};
