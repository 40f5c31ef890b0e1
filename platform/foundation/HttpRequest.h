#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>

namespace platform {

enum class HttpMethod { Get, Post };

// How an operation reads its reply body.
enum class HttpReplyKind {
    Json,  // a JSON object or array; anything else is a failure
    Text,  // text in the reply's charset (UTF-8 when none is given)
    Data,  // the raw bytes
};

// One HTTP request, ready to be made into an operation (HttpClient builds these).
struct HttpRequest {
    // The platform's default time-out: the request fails when nothing is sent or received for
    // this long.
    static constexpr std::chrono::milliseconds kDefaultTimeout{60000};

    HttpMethod method = HttpMethod::Get;
    // An absolute http or https address. An empty or refused address makes the operation fail
    // at once with urlError.
    QUrl url;
    QByteArray body;
    QByteArray contentType; // empty: no Content-Type header
    QList<QPair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds timeout = kDefaultTimeout;
    // Why url is empty, when the client refused the path.
    QString urlError;
};

// The request as log lines show it: the method and addressForLog() of its address ("POST
// http://127.0.0.1:8787/APPAPI/planeUpdateFAA.php"), never its query or body.
QString requestForLog(const HttpRequest &request);

} // namespace platform
