#include "platform/services/PushRelayClient.h"

#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UrlUtil.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace platform {

namespace {

// The failure as a fixed text: the result's own description may repeat the address.
QString failureText(const HttpResult &result)
{
    switch (result.error) {
    case HttpError::TimedOut:
        return QStringLiteral("timed out");
    case HttpError::HostUnreachable:
        return QStringLiteral("not reachable");
    case HttpError::HttpStatus:
        return QStringLiteral("status %1").arg(result.statusCode);
    case HttpError::InvalidContent:
        return QStringLiteral("not a JSON array");
    case HttpError::InvalidUrl:
        return QStringLiteral("no usable address");
    default:
        return QStringLiteral("transport failure");
    }
}

} // namespace

PushRelayClient::PushRelayClient(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PushRelayClient::poll);
}

PushRelayClient::~PushRelayClient()
{
    stop();
}

void PushRelayClient::start(const QString &token)
{
    stop();
    m_token = token;
    m_retryMs = 0;
    m_failing = false;
    poll();
}

void PushRelayClient::stop()
{
    m_token.clear();
    m_timer.stop();
    if (m_operation) {
        m_operation->cancel();
        m_operation.reset();
    }
}

void PushRelayClient::setWaitSeconds(int seconds)
{
    m_waitSeconds = std::clamp(seconds, 0, kDefaultWaitSeconds);
}

void PushRelayClient::setRetryDelays(int minimumMs, int maximumMs)
{
    m_minimumRetryMs = std::max(0, minimumMs);
    m_maximumRetryMs = std::max(m_minimumRetryMs, maximumMs);
}

void PushRelayClient::poll()
{
    if (m_token.isEmpty())
        return;
    HttpClient client(Service::Push);
    // The relay holds the poll for up to the wait; the time-out leaves room beyond it.
    client.setTimeout(std::chrono::seconds(m_waitSeconds + 15));
    const QString path = kPollPath + QLatin1Char('?')
        + queryString({{QStringLiteral("token"), m_token}, {QStringLiteral("wait"), QString::number(m_waitSeconds)}});
    HttpRequest request = client.get(path);
    // The poll waits by design; it is no activity the user should see.
    request.showsActivity = false;
    m_operation = client.start(request, HttpReplyKind::Json, [this](const HttpResult &result) { handleReply(result); });
}

void PushRelayClient::handleReply(const HttpResult &result)
{
    m_operation.reset();
    ++m_polls;
    if (!result.success || !result.json.isArray()) {
        if (!m_failing)
            logWarning(QStringLiteral("Push relay poll failed (%@); trying again"),
                       result.success ? QStringLiteral("not a JSON array") : failureText(result));
        m_failing = true;
        m_retryMs = m_retryMs == 0 ? m_minimumRetryMs : std::min(m_retryMs * 2, m_maximumRetryMs);
        scheduleNext(m_retryMs);
        return;
    }
    if (m_failing)
        log(QStringLiteral("Push relay reached again"));
    m_failing = false;
    m_retryMs = 0;

    const QJsonArray payloads = result.json.array();
    int skipped = 0;
    const QString token = m_token;
    for (const QJsonValue &value : payloads) {
        if (!value.isObject()) {
            ++skipped;
            continue;
        }
        emit payloadReceived(value.toObject().toVariantMap());
        if (m_token != token)
            return; // stopped or restarted by a receiver
    }
    if (skipped > 0)
        log(QStringLiteral("Push relay: %@ entries that are not payloads skipped"), skipped);
    // A reply without payloads may have come at once (a busy relay); a short pause keeps the
    // client from asking again in a tight loop.
    scheduleNext(payloads.isEmpty() ? m_minimumRetryMs : 0);
}

void PushRelayClient::scheduleNext(int delayMs)
{
    if (m_token.isEmpty())
        return;
    m_timer.start(delayMs);
}

} // namespace platform
