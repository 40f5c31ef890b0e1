/*
 * Builds the display text of a push alert dictionary. It looks up the "loc-key" text in the
 * localization table and passes the result to platform::format() with a list of plain-text
 * arguments built from "loc-args".
 */
#include "platform/foundation/PushAlertText.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"

#include <QVariantList>
#include <QVariantMap>

namespace platform {

std::optional<QString> PushAlertText::localizedText(const QVariant &alert, int maxArguments)
{
    // Only map and hash variants count as a dictionary; any other payload shape yields nullopt.
    if (alert.typeId() != QMetaType::QVariantMap && alert.typeId() != QMetaType::QVariantHash)
        return std::nullopt;
    const QVariantMap dict = alert.toMap();
    const QVariant key = dict.value(QStringLiteral("loc-key"));
    if (key.typeId() != QMetaType::QString)
        return std::nullopt;

    QList<FormatArg> args;
    const QVariant argsValue = dict.value(QStringLiteral("loc-args"));
    if (argsValue.typeId() == QMetaType::QVariantList || argsValue.typeId() == QMetaType::QStringList) {
        const QVariantList list = argsValue.toList();
        for (const QVariant &v : list) {
            // The cap is checked before appending, so with maxArguments 2 and three args only the
            // first two are used. With 0, no arguments are used.
            if (maxArguments >= 0 && args.size() == maxArguments)
                break;
            switch (v.typeId()) {
            case QMetaType::QString:
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::Double:
                // Numbers keep their place as their plain text.
                args.append(FormatArg(v.toString()));
                break;
            // Booleans, nested lists, maps and every other type become an empty argument. For
            // example, ["A", true, 3] gives "A", "", "3", so later placeholders keep their
            // positions.
            default:
                args.append(FormatArg(QString()));
                break;
            }
        }
    }
    return format(localized(key.toString()), args);
}

} // namespace platform
