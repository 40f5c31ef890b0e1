#pragma once

#include "platform/foundation/Format.h"

#include <QLoggingCategory>
#include <QString>

namespace platform {

// The application's log category, "korvane".
const QLoggingCategory &korvaneLog();

// Writes one line to the Qt log under the "korvane" category: the format filled by
// platform::format() (so outside text in an argument is never read as a directive) at info
// level, or at warning level for logWarning(). Never pass a password, token or key.
void logText(const QString &line);
void logWarningText(const QString &line);

template <typename... Args>
void log(const QString &fmt, const Args &...args)
{
    if constexpr (sizeof...(Args) == 0)
        logText(format(fmt));
    else
        logText(format(fmt, args...));
}

template <typename... Args>
void logWarning(const QString &fmt, const Args &...args)
{
    if constexpr (sizeof...(Args) == 0)
        logWarningText(format(fmt));
    else
        logWarningText(format(fmt, args...));
}

} // namespace platform
