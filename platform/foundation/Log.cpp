/*
 * Backs the logging helpers: a "korvane" category that passes info and higher by default, an
 * escaper that keeps outside text on one visible line, and two sinks that write a finished line at
 * info or warning level. log() and logWarning() send each argument through logArgument(), which
 * escapes only text arguments before format() fills them in.
 */
#include "platform/foundation/Log.h"

namespace platform {

Q_LOGGING_CATEGORY(korvaneLogCategory, "korvane", QtInfoMsg)

const QLoggingCategory &korvaneLog()
{
    return korvaneLogCategory();
}

QString escapedForLog(QStringView value)
{
    const auto needsEscape = [](char16_t c) {
        // Escaped: C0 controls, DEL, C1 controls 0x80-0x9f, the Unicode line and paragraph
        // separators, and backslash. Everything else, surrogates included, is kept.
        return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029 || c == u'\\';
    };
    // Fast path: find the first character that needs escaping; if there is none, the value is
    // returned as it is with no rebuild.
    qsizetype first = 0;
    while (first < value.size() && !needsEscape(value[first].unicode()))
        ++first;
    if (first == value.size())
        return value.toString();

    QString out;
    out.reserve(value.size() + 8);
    out.append(value.left(first));
    for (qsizetype i = first; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (!needsEscape(c)) {
            out.append(QChar(c));
            continue;
        }
        switch (c) {
        case u'\\':
            out.append(QLatin1String("\\\\"));
            break;
        case u'\n':
            out.append(QLatin1String("\\n"));
            break;
        case u'\r':
            out.append(QLatin1String("\\r"));
            break;
        case u'\t':
            out.append(QLatin1String("\\t"));
            break;
        default:
            if (c < 0x100)
                out.append(QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0')));
            else
                out.append(QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0')));
            break;
        }
    }
    return out;
}

FormatArg logArgument(const FormatArg &argument)
{
    if (argument.kind() != FormatArg::Kind::Text)
        return argument;
    // A Text argument is rebuilt from its escaped description; any other kind is returned
    // unchanged.
    return FormatArg(escapedForLog(argument.description()));
}

void logText(const QString &line)
{
    // noquote() keeps QDebug from adding quotes and escaping the line a second time.
    qCInfo(korvaneLogCategory).noquote() << line;
}

void logWarningText(const QString &line)
{
    qCWarning(korvaneLogCategory).noquote() << line;
}

} // namespace platform
