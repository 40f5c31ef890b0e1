#pragma once

#include "platform/foundation/HttpResult.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <memory>

namespace platform {

class HttpOperation;

// Collects this device's push payloads from the push relay (ServiceAddresses'
// Service::Push address) with a long poll: GET "__feedsim/push/poll?token=TOKEN&wait=S",
// answered with a JSON array of payloads as soon as one is queued, or an empty array after S
// seconds. Each payload that is a JSON object is announced by payloadReceived(), in the order
// the relay gives them; other entries are skipped. Then the next poll goes out.
//
// The polls do not show the network activity indicator: they wait by design.
//
// When the relay cannot be reached or answers with an error, the client waits and tries again,
// doubling the pause from minimumRetry() up to maximumRetry(); the first failure of a run of
// failures is logged (without the address, which holds the token).
//
// Main thread only.
class PushRelayClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultWaitSeconds = 25;
    static inline const QString kPollPath = QStringLiteral("__feedsim/push/poll");

    explicit PushRelayClient(QObject *parent = nullptr);
    ~PushRelayClient() override;

    // Polls for the token (lower-case hexadecimal digits); a running poll for another token is
    // stopped first.
    void start(const QString &token);
    void stop();
    bool isRunning() const { return !m_token.isEmpty(); }

    // How long the relay may hold a poll (seconds, 0..25).
    void setWaitSeconds(int seconds);
    int waitSeconds() const { return m_waitSeconds; }
    // The pauses after failures (and after an empty reply), in milliseconds.
    void setRetryDelays(int minimumMs, int maximumMs);
    int minimumRetry() const { return m_minimumRetryMs; }
    int maximumRetry() const { return m_maximumRetryMs; }

    // Polls answered so far (successful or not).
    int pollCount() const { return m_polls; }

signals:
    void payloadReceived(const QVariantMap &payload);

private:
    void poll();
    void handleReply(const HttpResult &result);
    void scheduleNext(int delayMs);

    QString m_token;
    int m_waitSeconds = kDefaultWaitSeconds;
    int m_minimumRetryMs = 1000;
    int m_maximumRetryMs = 60000;
    int m_retryMs = 0; // the pause after the next failure; 0 before the first
    int m_polls = 0;
    bool m_failing = false;
    QTimer m_timer;
    std::shared_ptr<HttpOperation> m_operation;
};

} // namespace platform
