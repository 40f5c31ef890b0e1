/*
 * Reads a push payload in one pass in the constructor, copying only values whose type and content
 * pass the checks and logging any value that is present but refused. The static checks isHexCode()
 * and isPlainText() decide which custom texts are kept.
 */
#include "core/push/KVPushPayload.h"

#include "platform/foundation/Log.h"

namespace {

bool isDictionary(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash;
}

} // namespace

KVPushPayload::KVPushPayload(const QVariantMap &payload)
{
    const QVariant aps = payload.value(QStringLiteral("aps"));
    if (isDictionary(aps))
        m_aps = aps.toMap();

    const QVariant customValue = payload.value(QStringLiteral("custom"));
    // A missing or non-dictionary "custom" leaves every custom field at its default, with the
    // chart message at nullopt.
    if (!isDictionary(customValue)) {
        if (customValue.isValid())
            platform::log(QStringLiteral("Push payload: \"custom\" is not a dictionary; ignored"));
        return;
    }
    m_hasCustom = true;
    const QVariantMap custom = customValue.toMap();

    const QVariant hex = custom.value(QStringLiteral("adshex"));
    if (hex.typeId() == QMetaType::QString && isHexCode(hex.toString()))
        m_adsHex = hex.toString();
    else if (hex.isValid())
        platform::log(QStringLiteral("Push payload: \"adshex\" is not a hex code; ignored"));

    // Presence alone counts; the value is never read.
    m_isChart = custom.contains(QStringLiteral("chart"));
    const QVariant message = custom.value(QStringLiteral("message"));
    // Absent gives empty text, while refused text leaves nullopt, so callers can tell the two
    // apart.
    if (!message.isValid())
        m_message = QString();
    else if (message.typeId() == QMetaType::QString && isPlainText(message.toString()))
        m_message = message.toString();
    else
        platform::log(QStringLiteral("Push payload: \"message\" is not plain text; ignored"));
}

bool KVPushPayload::isHexCode(const QString &text)
{
    // Example: "7C6B2D" passes; "0x7C" fails on 'x', and nine digits fail on length.
    if (text.isEmpty() || text.size() > kMaxHexLength)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

bool KVPushPayload::isPlainText(const QString &text)
{
    // The length counts UTF-16 code units; empty text passes.
    if (text.size() > kMaxMessageLength)
        return false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            continue;
        // Control characters, and the direction overrides that could make the text read
        // otherwise than it is.
        const char16_t u = c.unicode();
        if (c.category() == QChar::Other_Control || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            return false;
    }
    return true;
}
