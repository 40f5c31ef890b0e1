/*
 * Formats a request as its method name, a space, and its address in the form addressForLog()
 * gives, for log lines.
 */
#include "platform/foundation/HttpRequest.h"

#include "platform/foundation/UrlUtil.h"

namespace platform {

QString requestForLog(const HttpRequest &request)
{
    const QString method = request.method == HttpMethod::Post ? QStringLiteral("POST") : QStringLiteral("GET");
    return method + QLatin1Char(' ') + addressForLog(request.url);
}

} // namespace platform
