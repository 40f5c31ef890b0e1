#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// A push payload as the application reads it. Payloads come from outside (the push relay, a
// second start of the program), so every value is type-checked and what does not fit is
// skipped:
//   "aps"              a dictionary, or nothing
//   "custom"           a dictionary, or nothing (then none of the keys below is read)
//   "custom"/"adshex"  text of 1 to 8 hexadecimal digits: the aircraft that matched an alert
//   "custom"/"chart"   any value; its presence marks a chart message
//   "custom"/"message" plain text (no control characters but line breaks and tabs, no
//                      direction overrides, at most kMaxMessageLength characters): the chart
//                      message
class KVPushPayload
{
public:
    static constexpr qsizetype kMaxHexLength = 8;
    static constexpr qsizetype kMaxMessageLength = 2000;

    explicit KVPushPayload(const QVariantMap &payload);

    // The "aps" dictionary; empty when missing or not a dictionary.
    QVariantMap aps() const { return m_aps; }
    // "custom" was a dictionary.
    bool hasCustom() const { return m_hasCustom; }
    // The aircraft's hex code; empty when absent or not hex text.
    QString adsHex() const { return m_adsHex; }
    // "custom" holds "chart".
    bool isChartMessage() const { return m_isChart; }
    // The chart message: empty text when "message" is absent, nullopt when it is there but not
    // plain text (the chart message is then not shown).
    std::optional<QString> chartMessage() const { return m_message; }

    static bool isHexCode(const QString &text);
    static bool isPlainText(const QString &text);

private:
    QVariantMap m_aps;
    bool m_hasCustom = false;
    QString m_adsHex;
    bool m_isChart = false;
    std::optional<QString> m_message;
};
