/*
 * Runs at most one alert list request at a time. fetch cancels any earlier request, builds a form
 * POST with HttpClient, keeps the operation in m_pending and then starts it; the completion parses
 * the JSON with AlertObject::listFromReply. m_pending serves both as the handle used to cancel and
 * as the isFetching flag, so the completion clears it before calling back.
 */
#include "core/alerts/AlertListClient.h"

#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"

AlertListClient::AlertListClient() = default;

// The callback captures this, so cancelling here keeps it from running after the client is gone.
AlertListClient::~AlertListClient() { cancel(); }

void AlertListClient::fetch(const QString &deviceToken, Completion done, Failure failed)
{
    // Cancelled even for an empty token, so an earlier request cannot report after the empty list
    // has been delivered.
    cancel();
    if (deviceToken.isEmpty()) {
        platform::log(QStringLiteral("Alert list not requested: no device token"));
        if (done)
            done({});
        return;
    }
    platform::HttpClient client(platform::Service::AppApi);
    const platform::HttpRequest request = client.postForm(kListPath, {{QStringLiteral("devicetoken"), deviceToken}});
    m_pending = client.operation(request, platform::HttpReplyKind::Json,
                                 [this, done = std::move(done), failed = std::move(failed)](
                                     const platform::HttpResult &result) {
                                     // Copies that outlive the operation.
                                     const Completion finish = done;
                                     const Failure fail = failed;
                                     // Cleared before calling back, so isFetching is false inside
                                     // the callbacks, and a callback that calls fetch again does
                                     // not cancel its own finished request.
                                     m_pending.reset();
                                     if (!result.success) {
                                         platform::log(QStringLiteral("Alert list request failed, list kept: %@"),
                                                       result.errorText);
                                         if (fail)
                                             fail();
                                         return;
                                     }
                                     // listFromReply counts entries dropped for lack of an id
                                     // apart from those kept with unreadable values; only these
                                     // counts are logged, never entry contents.
                                     int skipped = 0;
                                     int incomplete = 0;
                                     const QList<AlertObject> alerts =
                                         AlertObject::listFromReply(result.json, &skipped, &incomplete);
                                     if (skipped > 0)
                                         platform::log(QStringLiteral("Skipped %@ alert list entries without an alert id"),
                                                       skipped);
                                     if (incomplete > 0)
                                         platform::log(QStringLiteral("Kept %@ alert list entries with values that "
                                                                      "cannot be read"),
                                                       incomplete);
                                     if (finish)
                                         finish(alerts);
                                 });
    // Started only after m_pending is assigned, so the completion finds the operation it is meant
    // to reset.
    m_pending->start();
}

bool AlertListClient::isFetching() const { return m_pending != nullptr; }

void AlertListClient::cancel()
{
    // Resetting after cancel drops this client's reference; the captured callbacks are not
    // invoked.
    if (m_pending) {
        m_pending->cancel();
        m_pending.reset();
    }
}
