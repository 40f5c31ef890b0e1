#include "platform/foundation/HttpClient.h"

#include "platform/foundation/UrlUtil.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

namespace platform {

namespace {

QUrl withTrailingSlash(QUrl url)
{
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
        url.setPath(path);
    }
    return url;
}

} // namespace

HttpClient::HttpClient(const QUrl &baseUrl)
{
    if (isAllowedWebUrl(baseUrl) && !baseUrl.hasQuery() && !baseUrl.hasFragment())
        m_baseUrl = withTrailingSlash(baseUrl);
    else
        m_baseError = QStringLiteral("The service address is not an http or https base address.");
}

HttpClient::HttpClient(Service service)
    : HttpClient(ServiceAddresses::baseUrl(service))
{
    if (!m_baseError.isEmpty() && ServiceAddresses::baseUrl(service).isEmpty())
        m_baseError = QStringLiteral("No address is configured for the service %1.")
                          .arg(ServiceAddresses::serviceName(service));
}

QUrl HttpClient::baseUrl() const
{
    return m_baseUrl;
}

void HttpClient::setTimeout(std::chrono::milliseconds timeout)
{
    m_timeout = timeout.count() > 0 ? timeout : HttpRequest::kDefaultTimeout;
}

std::chrono::milliseconds HttpClient::timeout() const
{
    return m_timeout;
}

void HttpClient::setDefaultHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    m_headers.append({name, value});
}

QUrl HttpClient::urlForPath(const QString &path) const
{
    // A scheme-relative path ("//host/x") would leave the service's host: refused.
    if (path.startsWith(QLatin1String("//")))
        return {};
    // The path keeps the caller's percent-encoding; characters that may not stand in a URL
    // (spaces, non-ASCII) are encoded on the way.
    const QUrl relative(path, QUrl::TolerantMode);
    if (!relative.isValid())
        return {};
    if (!relative.isRelative())
        return isAllowedWebUrl(relative) ? relative : QUrl();
    if (m_baseUrl.isEmpty())
        return {};
    const QUrl resolved = m_baseUrl.resolved(relative);
    return isAllowedWebUrl(resolved) ? resolved : QUrl();
}

HttpRequest HttpClient::makeRequest(HttpMethod method, const QString &path) const
{
    HttpRequest request;
    request.method = method;
    request.timeout = m_timeout;
    request.headers = m_headers;
    request.url = urlForPath(path);
    if (request.url.isEmpty()) {
        request.urlError = !m_baseError.isEmpty()
            ? m_baseError
            : QStringLiteral("The path does not make an http or https address.");
    }
    return request;
}

HttpRequest HttpClient::get(const QString &path) const
{
    return makeRequest(HttpMethod::Get, path);
}

HttpRequest HttpClient::post(const QString &path) const
{
    // The query travels in the path; the empty body is still labelled as a form so that the
    // network stack does not have to guess its type.
    HttpRequest request = makeRequest(HttpMethod::Post, path);
    request.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
    return request;
}

HttpRequest HttpClient::postForm(const QString &path, const HttpFormFields &fields) const
{
    HttpRequest request = makeRequest(HttpMethod::Post, path);
    request.body = queryString(fields).toUtf8();
    request.contentType = QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8");
    return request;
}

std::shared_ptr<HttpOperation> HttpClient::operation(const HttpRequest &request, HttpReplyKind kind,
                                                     HttpCompletion completion) const
{
    return HttpOperation::create(request, kind, std::move(completion));
}

std::shared_ptr<HttpOperation> HttpClient::start(const HttpRequest &request, HttpReplyKind kind,
                                                 HttpCompletion completion) const
{
    std::shared_ptr<HttpOperation> op = operation(request, kind, std::move(completion));
    op->start();
    return op;
}

QNetworkAccessManager &HttpClient::networkAccessManager()
{
    // One manager per thread that sends requests; operations send theirs on the main thread, so
    // in practice there is one. The main thread's manager belongs to the application object and
    // goes with it; another thread's goes when the thread ends.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        static QPointer<QNetworkAccessManager> mainManager;
        if (!mainManager)
            mainManager = new QNetworkAccessManager(app);
        return *mainManager;
    }
    thread_local std::unique_ptr<QNetworkAccessManager> threadManager;
    if (!threadManager)
        threadManager = std::make_unique<QNetworkAccessManager>();
    return *threadManager;
}

} // namespace platform
