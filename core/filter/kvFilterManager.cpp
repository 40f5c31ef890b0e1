/*
 * Keeps the aircraft filter's switch and eight optional texts in one mutex-guarded Values record.
 * A table pairing each defaults key with a member pointer drives both loadSettings() and
 * saveSettings(), so the two use the same keys in the same order. Loading builds a whole new
 * record before taking the lock and swapping it in. Saving works on a snapshot taken through
 * values(), so no lock is held while the defaults are written. Every generated accessor takes the
 * lock for one whole-value read or write.
 */
#include "core/filter/kvFilterManager.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

namespace {

using Text = kvFilterManager::Text;
using Values = kvFilterManager::Values;

// Pairs a defaults key with a pointer to a Values member, so one loop can read or write any of the
// texts without naming it.
struct TextField {
    const char *key;
    Text Values::*member;
};

// Load and save order: airline, minimum height, maximum height, minimum speed, maximum speed,
// squawk, type, route.
constexpr TextField kFields[] = {
    {"kvAirlineFilter", &Values::airline},
    {"kvMinHeight", &Values::minHeight},
    {"kvMaxHeight", &Values::maxHeight},
    {"kvMinSpeed", &Values::minSpeed},
    {"kvMaxSpeed", &Values::maxSpeed},
    {"kvSquawkFilter", &Values::squawk},
    {"kvTypeFilter", &Values::type},
    {"kvRouteFilter", &Values::route},
};

// A stored string comes back as it is and a stored number as its string form. Anything else,
// including a missing key, gives nullopt, so the text loads as absent rather than empty.
Text textOf(const QVariant &stored)
{
    if (platform::variantIsString(stored))
        return stored.toString();
    if (platform::variantIsNumber(stored))
        return platform::stringValueOfVariant(stored);
    return std::nullopt;
}

} // namespace

kvFilterManager &kvFilterManager::sharedInstance()
{
    // A function-local static is built once, on first use, and C++ makes that first construction
    // thread-safe.
    static kvFilterManager instance;
    return instance;
}

kvFilterManager::kvFilterManager() = default;

void kvFilterManager::loadSettings()
{
    const auto &defaults = platform::UserDefaults::standard();
    // The record is filled before the lock is taken, so readers are never blocked while the
    // defaults are read.
    Values loaded;
    for (const TextField &field : kFields)
        loaded.*field.member = textOf(defaults.objectForKey(QString::fromLatin1(field.key)));

    std::lock_guard lock(m_lock);
    // The switch lives only in memory, so the current value is carried over and a load never turns
    // the filter on or off.
    loaded.filterSet = m_values.filterSet;
    m_values = std::move(loaded);
}

void kvFilterManager::saveSettings()
{
    // One consistent snapshot is taken under the lock; each key below is then written from it with
    // the lock released.
    const Values current = values();
    auto &defaults = platform::UserDefaults::standard();
    for (const TextField &field : kFields) {
        const QString key = QString::fromLatin1(field.key);
        const Text &text = current.*field.member;
        if (text) // an empty text is kept as one, whether or not it is a null QString
            defaults.setString(text->isNull() ? QStringLiteral("") : *text, key);
        else
            defaults.removeObjectForKey(key);
    }
    // Runs once, after all eight keys have been set or removed.
    defaults.synchronize();
}

bool kvFilterManager::isKvFilterSet() const
{
    std::lock_guard lock(m_lock);
    return m_values.filterSet;
}

void kvFilterManager::setKvFilterSet(bool on)
{
    std::lock_guard lock(m_lock);
    m_values.filterSet = on;
}

kvFilterManager::Values kvFilterManager::values() const
{
    std::lock_guard lock(m_lock);
    return m_values;
}

// Each getter returns a copy taken under the lock, and each setter replaces the whole optional, so
// a reader sees either the old text or the new one.
#define KV_FILTER_TEXT(getter, setter, member)                                                     \
    kvFilterManager::Text kvFilterManager::getter() const                                          \
    {                                                                                              \
        std::lock_guard lock(m_lock);                                                              \
        return m_values.member;                                                                    \
    }                                                                                              \
    void kvFilterManager::setter(const Text &text)                                                 \
    {                                                                                              \
        std::lock_guard lock(m_lock);                                                              \
        m_values.member = text;                                                                    \
    }

KV_FILTER_TEXT(kvMinHeight, setKvMinHeight, minHeight)
KV_FILTER_TEXT(kvMaxHeight, setKvMaxHeight, maxHeight)
KV_FILTER_TEXT(kvMinSpeed, setKvMinSpeed, minSpeed)
KV_FILTER_TEXT(kvMaxSpeed, setKvMaxSpeed, maxSpeed)
KV_FILTER_TEXT(kvSquawkFilter, setKvSquawkFilter, squawk)
KV_FILTER_TEXT(kvTypeFilter, setKvTypeFilter, type)
KV_FILTER_TEXT(kvAirlineFilter, setKvAirlineFilter, airline)
KV_FILTER_TEXT(kvRouteFilter, setKvRouteFilter, route)

#undef KV_FILTER_TEXT
