/*
 * Answers the stored device identifier, or makes, stores and flushes a new random UUID when the
 * stored value is empty or does not parse as a non-null UUID; a function-wide mutex serializes the
 * read and the write.
 */
#include "core/account/KVDeviceIdentifier.h"

#include "platform/foundation/UserDefaults.h"

#include <QUuid>

#include <mutex>

QString KVDeviceIdentifier::identifier(platform::UserDefaults *defaults)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    platform::UserDefaults &store = defaults ? *defaults : platform::UserDefaults::standard();
    const QString stored = store.stringForKey(kDefaultsKey);
    if (!stored.isEmpty() && !QUuid::fromString(stored).isNull())
        return stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    store.setString(made, kDefaultsKey);
    store.synchronize();
    return made;
}
