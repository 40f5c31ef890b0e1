#include "core/push/KVPushAlertMessage.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"

#include <QVariantList>
#include <QVariantMap>

std::optional<QString> KVPushAlertMessage::message(const QVariant &alert)
{
    if (alert.typeId() != QMetaType::QVariantMap && alert.typeId() != QMetaType::QVariantHash)
        return std::nullopt;
    const QVariantMap dict = alert.toMap();
    const QVariant key = dict.value(QStringLiteral("loc-key"));
    if (key.typeId() != QMetaType::QString)
        return std::nullopt;

    QList<platform::FormatArg> args;
    const QVariant argsValue = dict.value(QStringLiteral("loc-args"));
    if (argsValue.typeId() == QMetaType::QVariantList || argsValue.typeId() == QMetaType::QStringList) {
        const QVariantList list = argsValue.toList();
        for (const QVariant &v : list) {
            if (args.size() == kMaxArguments)
                break;
            switch (v.typeId()) {
            case QMetaType::QString:
                args.append(platform::FormatArg(v.toString()));
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::Double:
                // Numbers keep their place as their plain text.
                args.append(platform::FormatArg(v.toString()));
                break;
            default:
                // Anything else keeps its place but adds no text.
                args.append(platform::FormatArg(QString()));
                break;
            }
        }
    }
    return platform::format(platform::localized(key.toString()), args);
}
