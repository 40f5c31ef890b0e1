#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QUrl>

namespace platform {

// Why an operation failed.
enum class HttpError {
    None,            // success
    InvalidUrl,      // the request had no usable http/https address
    HostUnreachable, // the host could not be found or refused the connection
    TimedOut,        // nothing was sent or received for the request's time-out
    HttpStatus,      // the server answered with a status outside 200..299
    Truncated,       // the connection ended before the whole body had arrived
    InvalidContent,  // the body is not JSON as the reply kind expects, or not an image (ImageReply)
    TooLarge,        // the body is larger than the request's limit; reading stopped there
    Network,         // any other transport failure (TLS, protocol, reset, ...)
};

// What the completion of an HTTP operation receives (always on the main thread).
struct HttpResult {
    bool success = false;
    HttpError error = HttpError::None;
    // The HTTP status code, also on failures with a reply (404, 503, ...); 0 without a reply.
    int statusCode = 0;
    // A readable description of the failure ("The request timed out.", "Expected status code
    // in (200-299), got 503", ...); empty on success.
    QString errorText;
    QUrl url;
    // The body as received; also kept on failures (an error page, a partial body), except a
    // body over the request's limit, which is dropped.
    QByteArray body;
    QByteArray contentType;

    // Json replies: the document and whether the body parsed as a JSON object or array.
    QJsonDocument json;
    bool jsonParsed = false;
    // Text replies: the decoded body.
    QString text;

    // The body as text (UTF-8) whatever the reply kind; useful for error pages.
    QString bodyText() const { return QString::fromUtf8(body); }
};

} // namespace platform
