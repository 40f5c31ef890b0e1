#include "platform/foundation/Log.h"

namespace platform {

Q_LOGGING_CATEGORY(korvaneLogCategory, "korvane", QtInfoMsg)

const QLoggingCategory &korvaneLog()
{
    return korvaneLogCategory();
}

void logText(const QString &line)
{
    qCInfo(korvaneLogCategory).noquote() << line;
}

void logWarningText(const QString &line)
{
    qCWarning(korvaneLogCategory).noquote() << line;
}

} // namespace platform
