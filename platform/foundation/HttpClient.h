#pragma once

#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/HttpRequest.h"
#include "platform/foundation/HttpResult.h"
#include "platform/foundation/ServiceAddresses.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace platform {

using HttpFormFields = QList<QPair<QString, QString>>;

// The HTTP client: requests relative to a base address, made into operations whose completion
// runs on the main thread.
//
//     platform::HttpClient client(platform::Service::AppApi);
//     auto op = client.operation(client.post("/APPAPI/planeUpdateFAA.php?routetype=ICAO&FAA=1&ts=0"),
//                                platform::HttpReplyKind::Json,
//                                [](const platform::HttpResult &r) { ... });
//     queue.addOperation(op);   // or op->start()
//
// Paths resolve against the base address like relative links: "APNS/x.php" below the base's
// path, "/APPAPI/x.php" from the host's root. The caller percent-encodes every value it puts in
// a path's query (percentEncodeQueryValue(), queryString()); the client keeps the path's
// encoding as given. A path that is itself an absolute address is used only when it is http or
// https. A client may be released as soon as its operations are made: operations do not refer
// to it.
class HttpClient {
public:
    explicit HttpClient(const QUrl &baseUrl);
    explicit HttpClient(Service service); // ServiceAddresses::baseUrl(service)

    QUrl baseUrl() const;

    // The time-out of the requests this client builds (default HttpRequest::kDefaultTimeout).
    void setTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds timeout() const;

    // A header sent with every request this client builds.
    void setDefaultHeader(const QByteArray &name, const QByteArray &value);

    // The absolute address of a path; empty when the base or the result is not http/https.
    QUrl urlForPath(const QString &path) const;

    // GET path.
    HttpRequest get(const QString &path) const;
    // POST with the whole query in the path and an empty body.
    HttpRequest post(const QString &path) const;
    // POST with an application/x-www-form-urlencoded body (UTF-8) of the fields in their order,
    // every key and value percent-encoded.
    HttpRequest postForm(const QString &path, const HttpFormFields &fields) const;

    // An operation for the request, not started.
    std::shared_ptr<HttpOperation> operation(const HttpRequest &request, HttpReplyKind kind,
                                             HttpCompletion completion) const;
    // The same, started at once.
    std::shared_ptr<HttpOperation> start(const HttpRequest &request, HttpReplyKind kind,
                                         HttpCompletion completion) const;

    // The main thread's network access manager that every operation uses.
    static QNetworkAccessManager &networkAccessManager();

private:
    HttpRequest makeRequest(HttpMethod method, const QString &path) const;

    QUrl m_baseUrl;
    QString m_baseError;
    std::chrono::milliseconds m_timeout = HttpRequest::kDefaultTimeout;
    QList<QPair<QByteArray, QByteArray>> m_headers;
};

} // namespace platform
