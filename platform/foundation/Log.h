#pragma once

#include "platform/foundation/Format.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringView>

namespace platform {

// The application's log category, "korvane".
const QLoggingCategory &korvaneLog();

// A value from outside (a hex code, an address, a server's text, a file's key) made safe to
// put into a log line: control characters become visible escapes (\n, \r, \t, \x1b, \u2028 for
// the Unicode line and paragraph separators) and a backslash is doubled, so such a value can
// never start a line of its own or pass for an escape of ours. Everything else is kept as is.
QString escapedForLog(QStringView value);

// Writes one line to the Qt log under the "korvane" category: the format filled by
// platform::format() (so outside text in an argument is never read as a directive) at info
// level, or at warning level for logWarning(). Every text argument goes through
// escapedForLog(), so an argument never breaks the line. Never pass a password, token or key.
void logText(const QString &line);
void logWarningText(const QString &line);

// A format argument as log() inserts it: text escaped, numbers unchanged.
FormatArg logArgument(const FormatArg &argument);

template <typename... Args>
void log(const QString &fmt, const Args &...args)
{
    if constexpr (sizeof...(Args) == 0)
        logText(format(fmt));
    else
        logText(format(fmt, QList<FormatArg>{logArgument(FormatArg(args))...}));
}

template <typename... Args>
void logWarning(const QString &fmt, const Args &...args)
{
    if constexpr (sizeof...(Args) == 0)
        logWarningText(format(fmt));
    else
        logWarningText(format(fmt, QList<FormatArg>{logArgument(FormatArg(args))...}));
}

} // namespace platform
