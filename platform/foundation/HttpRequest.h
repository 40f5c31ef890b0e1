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

// The largest reply body an operation reads when its request names no limit of its own, by
// reply kind. A service's documents are far smaller: JSON replies (paths, metadata, lists) are
// kilobytes, a photo a few megabytes. A reply that needs more (the whole-world feed) sets its
// own limit.
constexpr qint64 defaultMaxBodySize(HttpReplyKind kind)
{
    constexpr qint64 MB = 1024 * 1024;
    switch (kind) {
    case HttpReplyKind::Json:
        return 8 * MB;
    case HttpReplyKind::Text:
        return 2 * MB;
    case HttpReplyKind::Data: // photos and drawings too (decoded with ImageReply)
        return 16 * MB;
    }
    return 8 * MB;
}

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
    // The largest reply body to read, in bytes; 0 for defaultMaxBodySize() of the reply kind.
    // A reply that announces or delivers more is aborted at once and fails with
    // HttpError::TooLarge (and a log line); nothing past the limit is kept.
    qint64 maxBodySize = 0;
    // Whether the request counts in NetworkActivity while it is out (the activity indicator).
    // Off for background requests the user did not ask for and that wait by design, such as
    // the push relay's long poll.
    bool showsActivity = true;
    // Why url is empty, when the client refused the path.
    QString urlError;
};

} // namespace platform
