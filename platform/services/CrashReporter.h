#pragma once

#include <QString>

#include <functional>

namespace platform {

// Stand-in for the crash-report service's client: it keeps what it was configured with and
// answers the questions it would ask its delegate. Identifiers are settings and never logged.
class CrashReporter
{
public:
    struct Delegate {
        std::function<QString()> userEmail;      // the e-mail address reports go under
        std::function<bool()> shouldUseLiveIdentifier;
    };

    static CrashReporter &sharedInstance();

    void configure(const QString &betaIdentifier, const QString &liveIdentifier);
    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }
    // 0 disabled, 1 ask the user, 2 send automatically.
    void setCrashReportStatus(int status) { m_status = status; }
    void start();

    bool isStarted() const { return m_started; }
    int crashReportStatus() const { return m_status; }
    bool isConfigured() const { return !m_betaIdentifier.isEmpty() || !m_liveIdentifier.isEmpty(); }
    // The identifier reports go under, as the delegate chooses.
    QString activeIdentifier() const;
    QString userEmail() const { return m_delegate.userEmail ? m_delegate.userEmail() : QString(); }

private:
    CrashReporter() = default;

    QString m_betaIdentifier;
    QString m_liveIdentifier;
    Delegate m_delegate;
    int m_status = 0;
    bool m_started = false;
};

// Stand-in for the rate-the-app prompt: it counts the launches and foreground returns it is told of.
class RatePrompt
{
public:
    static RatePrompt &sharedInstance();
    void appLaunched(bool canPromptForRating);
    void appEnteredForeground(bool canPromptForRating);
    int launches() const { return m_launches; }
    int foregroundReturns() const { return m_foregrounds; }

private:
    RatePrompt() = default;
    int m_launches = 0;
    int m_foregrounds = 0;
};

// Stand-in for the second map engine's service registration. The service issues keys of
// kAPIKeyLength letters, digits, '-' and '_'; it accepts such a key and refuses anything else
// (an empty key included).
class MapServices
{
public:
    static constexpr int kAPIKeyLength = 39;
    static bool provideAPIKey(const QString &key);
};

} // namespace platform
