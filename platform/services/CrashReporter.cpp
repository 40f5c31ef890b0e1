/*
 * Holds process-wide objects for crash reporting, the rating prompt and map key registration. Each
 * of the first two exists as one function-local static that callers reach through
 * sharedInstance(). These classes only record what they are given and answer questions about it.
 * The key check is a pure function of the key's text.
 */
#include "platform/services/CrashReporter.h"

#include "platform/foundation/Log.h"

#include <algorithm>

namespace platform {

CrashReporter &CrashReporter::sharedInstance()
{
    static CrashReporter instance;
    return instance;
}

// Either identifier may be empty. isConfigured() needs at least one of them to be non-empty.
void CrashReporter::configure(const QString &betaIdentifier, const QString &liveIdentifier)
{
    m_betaIdentifier = betaIdentifier;
    m_liveIdentifier = liveIdentifier;
}

void CrashReporter::start()
{
    m_started = true;
    // Only whether identifiers are set is logged, never their values.
    log(isConfigured() ? QStringLiteral("Crash reporter started")
                       : QStringLiteral("Crash reporter started without identifiers: reports stay local"));
}

QString CrashReporter::activeIdentifier() const
{
    // Without a delegate callback the beta identifier is used.
    const bool live = m_delegate.shouldUseLiveIdentifier ? m_delegate.shouldUseLiveIdentifier() : false;
    return live ? m_liveIdentifier : m_betaIdentifier;
}

RatePrompt &RatePrompt::sharedInstance()
{
    static RatePrompt instance;
    return instance;
}

// The flag is ignored; only the count changes.
void RatePrompt::appLaunched(bool)
{
    ++m_launches;
}

void RatePrompt::appEnteredForeground(bool)
{
    ++m_foregrounds;
}

bool MapServices::provideAPIKey(const QString &key)
{
    // The length is checked first, so an empty or wrong-length key is refused before its
    // characters are looked at. Only ASCII letters, digits, '-' and '_' pass.
    if (key.size() != kAPIKeyLength)
        return false;
    return std::all_of(key.begin(), key.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
    });
}

} // namespace platform
