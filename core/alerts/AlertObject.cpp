/*
 * Turns the alert service's JSON into AlertObject values and derives the texts an alert list row
 * shows. Every field is kept as text: alertFieldText accepts either a string or a number. The
 * numeric reads (typeCode, boundNumber) are done later on that text, so a value that fails to
 * parse changes only how the row is shown. detailText combines typeText with isAnywhere.
 */
#include "core/alerts/AlertObject.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace {

// A text, or a number's shortest text; nullopt for anything else.
std::optional<QString> alertFieldText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // 'g' with 17 significant digits keeps a double's full precision and drops trailing zeros: 7
    // becomes "7" and 51.5 becomes "51.5".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return std::nullopt;
}

std::optional<double> boundNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Rejects text that is not a number and also any non-finite result, so either counts as a
    // missing bound.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<AlertObject> AlertObject::fromJson(const QJsonObject &alert, bool *complete)
{
    const auto id = alertFieldText(alert.value(QLatin1String("alertid")));
    // An id made only of spaces is refused as well; a numeric id such as 42 is kept as "42".
    if (!id || id->trimmed().isEmpty())
        return std::nullopt;
    AlertObject object;
    object.alertid = *id;
    bool readable = true;
    // Pairs each JSON key with the member it fills, so all six keys are read by the same loop.
    const struct {
        const char *key;
        QString AlertObject::*field;
    } fields[] = {
        {"alerttype", &AlertObject::alerttype}, {"alertvalue", &AlertObject::alertvalue},
        {"maxlat", &AlertObject::maxlat},       {"maxlon", &AlertObject::maxlon},
        {"minlat", &AlertObject::minlat},       {"minlon", &AlertObject::minlon},
    };
    for (const auto &f : fields) {
        const auto text = alertFieldText(alert.value(QLatin1String(f.key)));
        // Once any key fails, readable stays false; the failed field is still set to an empty
        // text.
        readable = readable && text.has_value();
        object.*(f.field) = text.value_or(QString());
    }
    if (complete)
        *complete = readable && object.typeCode() >= 0;
    return object;
}

QList<AlertObject> AlertObject::listFromReply(const QJsonDocument &reply, int *skipped, int *incomplete)
{
    QList<AlertObject> alerts;
    int dropped = 0;
    int partial = 0;
    const QJsonValue entries = reply.object().value(QLatin1String("alerts"));
    if (entries.isArray()) {
        for (const QJsonValue &entry : entries.toArray()) {
            // An entry that is not an object, or that has no "alert" object, gives a non-object
            // value and is counted as skipped, like an alert without an id.
            const QJsonValue alert = entry.toObject().value(QLatin1String("alert"));
            bool complete = false;
            const auto object = alert.isObject() ? fromJson(alert.toObject(), &complete) : std::nullopt;
            if (!object) {
                ++dropped;
                continue;
            }
            alerts.append(*object);
            // Only kept alerts can be counted as incomplete; skipped entries are never counted
            // twice.
            partial += complete ? 0 : 1;
        }
    }
    if (skipped)
        *skipped = dropped;
    if (incomplete)
        *incomplete = partial;
    return alerts;
}

int AlertObject::typeCode() const
{
    bool ok = false;
    const int code = alerttype.trimmed().toInt(&ok);
    // " 3 " gives 3, while "3.0" gives -1 because toInt rejects it.
    return ok ? code : -1;
}

bool AlertObject::isAnywhere() const
{
    const auto north = boundNumber(maxlat);
    const auto east = boundNumber(maxlon);
    const auto south = boundNumber(minlat);
    const auto west = boundNumber(minlon);
    // With any bound unreadable, no area can be drawn, so the alert is shown as anywhere.
    if (!north || !east || !south || !west)
        return true;
    // Only a latitude bound marks the anywhere choice: an area across the antimeridian or round
    // the whole world has an east or west edge at 180 or -180 and keeps its area.
    return *north == 180.0 || *south == -180.0;
}

QString AlertObject::valueText() const
{
    // A value of only spaces also shows "N/A", but a non-blank value is shown untrimmed.
    return alertvalue.trimmed().isEmpty() ? platform::localized(QStringLiteral("N/A")) : alertvalue;
}

QString AlertObject::typeText(int code)
{
    switch (code) {
    case 0: return platform::localized(QStringLiteral("Aircraft registration alert"));
    case 1: return platform::localized(QStringLiteral("Flight number alert"));
    case 2: return platform::localized(QStringLiteral("ADSHex code alert"));
    case 3: return platform::localized(QStringLiteral("Squawk alert"));
    case 4: return platform::localized(QStringLiteral("Aircraft Type alert"));
    case 5: return platform::localized(QStringLiteral("Airline alert"));
    // Codes outside 0..5, including the -1 from typeCode, give an empty text.
    default: return QString();
    }
}

QString AlertObject::detailText() const
{
    const QString type = typeText(typeCode());
    if (isAnywhere())
        return type;
    // Example: type code 3 with an area gives "Squawk alert - location specific" before
    // translation.
    return platform::format(platform::localized(QStringLiteral("%@ - location specific")), type);
}
