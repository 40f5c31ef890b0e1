#include "platform/foundation/HttpResult.h"

#include "platform/foundation/UrlUtil.h"

namespace platform {

QString HttpResult::errorTextForLog() const
{
    if (!url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty())
        return errorText;
    QString text = errorText;
    const QString shown = addressForLog(url);
    // The forms in which the network stack writes an address into its messages.
    for (const QString &written : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()})
        text.replace(written, shown);
    return text;
}

} // namespace platform
