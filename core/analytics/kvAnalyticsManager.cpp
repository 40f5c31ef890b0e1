/*
 * Records analytics events in memory and in the log. Once startAnalytics has found both an
 * application key and a service address, each event is also posted to the analytics service, one
 * request per event. Events logged before startAnalytics are kept but not sent.
 */
#include "core/analytics/kvAnalyticsManager.h"

#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/ServiceKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

kvAnalyticsManager &kvAnalyticsManager::sharedInstance()
{
    static kvAnalyticsManager instance;
    return instance;
}

void kvAnalyticsManager::startAnalytics()
{
    m_started = true;
    // m_sending is decided only here, so a key that appears later has no effect until
    // startAnalytics runs again.
    m_sending = !platform::ServiceKeys::analyticsKey().isEmpty()
        && !platform::ServiceAddresses::baseUrl(platform::Service::Analytics).isEmpty();
    platform::log(m_sending ? QStringLiteral("Analytics started: events go to %@")
                            : QStringLiteral("Analytics started without an application key: events are only logged (%@)"),
                  platform::ServiceAddresses::baseUrl(platform::Service::Analytics).toString());
}

void kvAnalyticsManager::logEventWithName(const QString &name, int count)
{
    // Appended whether or not the event is sent, so m_events grows by one entry on every call.
    m_events.append({name, count});
    platform::log(QStringLiteral("Analytics event: %@ (%i)"), name, count);
    if (m_sending)
        send(name, count);
}

void kvAnalyticsManager::send(const QString &name, int count)
{
    // Example: ("launch", 1) posts events=[{"key":"launch","count":1}] as compact JSON next to
    // app_key.
    const QJsonArray events{QJsonObject{{QStringLiteral("key"), name}, {QStringLiteral("count"), count}}};
    platform::HttpClient client(platform::Service::Analytics);
    const platform::HttpFormFields fields{
        {QStringLiteral("app_key"), platform::ServiceKeys::analyticsKey()},
        {QStringLiteral("events"), QString::fromUtf8(QJsonDocument(events).toJson(QJsonDocument::Compact))},
    };
    client.start(client.postForm(QStringLiteral("i"), fields), platform::HttpReplyKind::Data,
                 [name](const platform::HttpResult &result) {
                     if (!result.success)
                         platform::log(QStringLiteral("Analytics: event %@ not sent: %@"), name, result.errorText);
                 });
}
