#include "platform/foundation/HttpOperation.h"

#include "platform/foundation/DispatchExecutor.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkActivity.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UrlUtil.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <optional>

namespace platform {

namespace {

// The most that a reply holds unread before its network thread waits, in bytes.
constexpr qint64 kReadBufferSize = 1024 * 1024;

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs `task` later on the main thread's event loop, whatever executor a test has installed on
// the main queue (the hand-over is visible to ThreadSanitizer).
void queueOnMainThread(std::function<void()> task)
{
    if (!QCoreApplication::instance())
        return; // without an application nothing can run any more
    postToMainThread(std::move(task));
}

bool isUnreachable(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

QString decodeText(const QByteArray &body, const QByteArray &contentType)
{
    // charset parameter of the Content-Type, if any.
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.toLower().startsWith("charset=")) {
            QByteArray name = trimmed.mid(8).trimmed();
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            QStringDecoder decoder(name.constData());
            if (decoder.isValid())
                return decoder.decode(body);
            break;
        }
    }
    return QString::fromUtf8(body);
}

} // namespace

struct HttpOperation::State {
    HttpRequest request;
    HttpReplyKind kind;
    HttpCompletion completion;

    mutable QMutex mutex;
    HttpResult result; // guarded by mutex

    // Main thread only.
    QPointer<QNetworkReply> reply;
    QTimer *timer = nullptr;
    bool counted = false;  // counted in NetworkActivity
    bool timedOut = false; // aborted by the time-out
    qint64 bodyLimit = 0;      // the largest body read
    QByteArray received;       // the body as read so far
    qint64 overLimitSize = -1; // aborted because the body announced or reached this size
    bool ended = false;
    std::shared_ptr<HttpOperation> keepAlive; // from start to end
};

std::shared_ptr<HttpOperation> HttpOperation::create(HttpRequest request, HttpReplyKind kind,
                                                     HttpCompletion completion)
{
    return std::shared_ptr<HttpOperation>(
        new HttpOperation(std::move(request), kind, std::move(completion)));
}

HttpOperation::HttpOperation(HttpRequest request, HttpReplyKind kind, HttpCompletion completion)
    : d(std::make_unique<State>())
{
    d->request = std::move(request);
    d->kind = kind;
    d->completion = std::move(completion);
}

HttpOperation::~HttpOperation()
{
    // Normally the operation has ended (it keeps itself alive until then). The reply and the
    // timer belong to the main thread and are released there.
    if (d->timer)
        d->timer->deleteLater();
    if (d->reply) {
        d->reply->disconnect();
        d->reply->abort();
        d->reply->deleteLater();
    }
}

const HttpRequest &HttpOperation::request() const
{
    return d->request;
}

HttpReplyKind HttpOperation::replyKind() const
{
    return d->kind;
}

HttpResult HttpOperation::result() const
{
    QMutexLocker lock(&d->mutex);
    return d->result;
}

std::shared_ptr<HttpOperation> HttpOperation::self()
{
    return std::static_pointer_cast<HttpOperation>(shared_from_this());
}

void HttpOperation::waitUntilFinished()
{
    if (!onMainThread()) {
        Operation::waitUntilFinished();
        return;
    }
    while (!isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

void HttpOperation::main()
{
    std::shared_ptr<HttpOperation> me = self();
    if (onMainThread()) {
        d->keepAlive = me;
        startOnMainThread();
        return;
    }
    queueOnMainThread([me] {
        me->d->keepAlive = me;
        me->startOnMainThread();
    });
}

void HttpOperation::cancelled()
{
    // Always later on the main thread: the caller of cancel() may hold locks of its own, and the
    // completion is suppressed by the cancelled flag already.
    std::weak_ptr<HttpOperation> weak = std::static_pointer_cast<HttpOperation>(shared_from_this());
    queueOnMainThread([weak] {
        if (auto me = weak.lock())
            me->abortOnMainThread();
    });
}

void HttpOperation::startOnMainThread()
{
    if (d->ended)
        return;
    if (isCancelled()) {
        end();
        return;
    }

    const HttpRequest &request = d->request;
    if (!isAllowedWebUrl(request.url)) {
        HttpResult result;
        result.error = HttpError::InvalidUrl;
        result.url = request.url;
        result.errorText = !request.urlError.isEmpty()
            ? request.urlError
            : QStringLiteral("The request has no http or https address.");
        // Reported later, like every other outcome, never from inside start().
        std::shared_ptr<HttpOperation> me = self();
        queueOnMainThread([me, result] {
            if (!me->d->ended)
                me->deliver(result);
        });
        return;
    }

    QNetworkRequest networkRequest(request.url);
    for (const auto &header : request.headers)
        networkRequest.setRawHeader(header.first, header.second);
    if (!request.contentType.isEmpty())
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    // Never follow a redirect to a less safe address (https -> http) or another scheme.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkAccessManager &manager = HttpClient::networkAccessManager();
    QNetworkReply *reply = request.method == HttpMethod::Post
        ? manager.post(networkRequest, request.body)
        : manager.get(networkRequest);
    d->reply = reply;
    // The body is taken out of the reply as it arrives (readBody). A bounded read buffer makes
    // the network thread wait for that instead of reading ahead without limit, so no more than
    // the limit and one buffer's worth are ever held.
    d->bodyLimit = request.maxBodySize > 0 ? request.maxBodySize : defaultMaxBodySize(d->kind);
    reply->setReadBufferSize(std::min<qint64>(d->bodyLimit + 1, kReadBufferSize));

    if (request.showsActivity) {
        d->counted = true;
        NetworkActivity::sharedInstance().increment();
    }

    // The time-out counts from the last sign of life, like the platform's request time-out.
    d->timer = new QTimer();
    d->timer->setSingleShot(true);
    const auto timeout = request.timeout.count() > 0 ? request.timeout : HttpRequest::kDefaultTimeout;
    d->timer->setInterval(static_cast<int>(std::min<qint64>(timeout.count(), INT_MAX)));
    QTimer *timer = d->timer;
    std::weak_ptr<HttpOperation> weak = self();
    QObject::connect(timer, &QTimer::timeout, reply, [weak] {
        if (auto me = weak.lock()) {
            me->d->timedOut = true;
            if (me->d->reply)
                me->d->reply->abort();
        }
    });
    const auto touch = [timer] { timer->start(); };
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, touch);
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, touch);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, touch);
    const auto readBody = [weak] {
        if (auto me = weak.lock())
            me->readBody();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, readBody);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, readBody);
    QObject::connect(reply, &QNetworkReply::finished, reply, [weak] {
        if (auto me = weak.lock())
            me->replyFinished();
    });
    timer->start();
}

void HttpOperation::readBody()
{
    QNetworkReply *reply = d->reply;
    if (!reply || d->ended || d->overLimitSize >= 0)
        return;
    // What the server announced counts as much as what has arrived: a body announced too large
    // is not read at all.
    qint64 size = d->received.size() + reply->bytesAvailable();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid())
        size = std::max(size, announced.toLongLong());
    if (size <= d->bodyLimit) {
        if (d->received.isEmpty() && announced.isValid())
            d->received.reserve(qsizetype(announced.toLongLong()));
        d->received += reply->readAll();
        return;
    }
    d->overLimitSize = size;
    d->received = QByteArray();
    // The address without its query: a query may carry values that do not belong in a log.
    const QUrl where = reply->url().adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    logWarning(QStringLiteral("Reply from %@ not read: %@ bytes or more, over the limit of %@ bytes"),
               where.toString(), size, d->bodyLimit);
    // replyFinished() runs from abort() and reports the failure.
    reply->abort();
}

void HttpOperation::abortOnMainThread()
{
    if (d->ended)
        return;
    if (d->reply) {
        // replyFinished() runs from abort() and ends the operation without completion.
        d->reply->abort();
        return;
    }
    // Not sent yet (the start is still on its way to the main thread) or never started: the
    // start ends it. A started operation whose request was refused has ended already.
    if (isExecuting())
        end();
}

void HttpOperation::replyFinished()
{
    QNetworkReply *reply = d->reply;
    if (!reply || d->ended)
        return;
    if (d->timer)
        d->timer->stop();

    if (isCancelled()) {
        end();
        return;
    }

    HttpResult result;
    result.url = reply->url();
    // A body over the limit is dropped, whatever part of it has arrived.
    if (d->overLimitSize < 0) {
        result.body = std::move(d->received);
        result.body += reply->readAll();
    }
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.statusCode = status.isValid() ? status.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();

    // The length the server announced, when the body was sent as is.
    std::optional<qint64> announced;
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    const QVariant lengthHeader = reply->header(QNetworkRequest::ContentLengthHeader);
    if (lengthHeader.isValid() && (encoding.isEmpty() || encoding == "identity"))
        announced = lengthHeader.toLongLong();

    if (d->overLimitSize >= 0) {
        result.error = HttpError::TooLarge;
        result.errorText = QStringLiteral("The reply is larger than the limit of %1 bytes (%2 bytes or more); "
                                          "reading stopped.")
                               .arg(d->bodyLimit)
                               .arg(d->overLimitSize);
    } else if (d->timedOut) {
        result.error = HttpError::TimedOut;
        result.errorText = QStringLiteral("The request timed out.");
    } else if (isUnreachable(error)) {
        result.error = HttpError::HostUnreachable;
        result.errorText = QStringLiteral("Could not connect to the server (%1).").arg(reply->errorString());
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kNetworkingRefreshFailNotification));
    } else if (result.statusCode != 0 && (result.statusCode < 200 || result.statusCode > 299)) {
        result.error = HttpError::HttpStatus;
        result.errorText = QStringLiteral("Expected status code in (200-299), got %1").arg(result.statusCode);
    } else if (result.statusCode != 0
               && ((announced && result.body.size() != *announced)
                   || error == QNetworkReply::RemoteHostClosedError)) {
        result.error = HttpError::Truncated;
        result.errorText = announced
            ? QStringLiteral("The connection closed before the whole reply arrived (%1 of %2 bytes).")
                  .arg(result.body.size())
                  .arg(*announced)
            : QStringLiteral("The connection closed before the whole reply arrived.");
    } else if (error != QNetworkReply::NoError) {
        result.error = HttpError::Network;
        result.errorText = error == QNetworkReply::RemoteHostClosedError
            ? QStringLiteral("The server closed the connection without a reply.")
            : reply->errorString();
    } else if (result.statusCode == 0) {
        result.error = HttpError::Network;
        result.errorText = QStringLiteral("The server sent no HTTP reply.");
    }

    if (result.error == HttpError::None) {
        switch (d->kind) {
        case HttpReplyKind::Json: {
            QJsonParseError parseError;
            result.json = QJsonDocument::fromJson(result.body, &parseError);
            result.jsonParsed = parseError.error == QJsonParseError::NoError
                && (result.json.isObject() || result.json.isArray());
            if (!result.jsonParsed) {
                result.json = QJsonDocument();
                result.error = HttpError::InvalidContent;
                result.errorText = result.body.isEmpty()
                    ? QStringLiteral("The reply is empty; JSON was expected.")
                    : QStringLiteral("The reply is not valid JSON (%1 at offset %2).")
                          .arg(parseError.errorString())
                          .arg(parseError.offset);
            }
            break;
        }
        case HttpReplyKind::Text:
            result.text = decodeText(result.body, result.contentType);
            break;
        case HttpReplyKind::Data:
            break;
        }
    } else if (d->kind == HttpReplyKind::Text) {
        result.text = decodeText(result.body, result.contentType);
    }
    result.success = result.error == HttpError::None;
    deliver(std::move(result));
}

void HttpOperation::deliver(HttpResult result)
{
    {
        QMutexLocker lock(&d->mutex);
        d->result = result;
    }
    // Released from the network before the completion runs, so that the activity count is
    // already down when the caller looks at it.
    if (d->counted) {
        d->counted = false;
        NetworkActivity::sharedInstance().decrement();
    }
    if (!isCancelled() && d->completion) {
        HttpCompletion completion = std::move(d->completion);
        d->completion = nullptr;
        completion(result);
    }
    end();
}

void HttpOperation::end()
{
    if (d->ended)
        return;
    d->ended = true;
    if (d->counted) {
        d->counted = false;
        NetworkActivity::sharedInstance().decrement();
    }
    if (d->timer) {
        d->timer->stop();
        d->timer->deleteLater();
        d->timer = nullptr;
    }
    if (d->reply) {
        QNetworkReply *reply = d->reply;
        d->reply = nullptr;
        reply->disconnect();
        reply->deleteLater();
    }
    d->completion = nullptr; // drops whatever the completion captured
    std::shared_ptr<HttpOperation> keepAlive = std::move(d->keepAlive);
    finish();
}

} // namespace platform
