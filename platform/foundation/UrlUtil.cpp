/*
 * Builds query strings from key/value pairs, checks that an outside address is an absolute http or
 * https URL with a host, and shortens an address for log lines. queryString encodes keys and
 * values with percentEncodeQueryValue, so both give the same encoding.
 */
#include "platform/foundation/UrlUtil.h"

namespace platform {

QString percentEncodeQueryValue(const QString &value)
{
    // QUrl::toPercentEncoding leaves exactly the unreserved characters of RFC 3986 as they are.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

bool isAllowedWebUrl(const QUrl &url)
{
    // isRelative() is true for an address without a scheme, so "example.org/x" is refused here.
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme();
    if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0
        && scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return false;
    return !url.host().isEmpty();
}

QString addressForLog(const QUrl &url)
{
    if (url.isEmpty())
        return QStringLiteral("(no address)");
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

QString queryString(const QList<QPair<QString, QString>> &pairs)
{
    QString out;
    for (const auto &pair : pairs) {
        if (!out.isEmpty())
            out += QLatin1Char('&');
        out += percentEncodeQueryValue(pair.first);
        out += QLatin1Char('=');
        out += percentEncodeQueryValue(pair.second);
    }
    return out;
}

} // namespace platform
