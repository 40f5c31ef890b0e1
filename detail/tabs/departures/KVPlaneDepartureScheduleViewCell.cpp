/*
 * Lays out four schedule fields in two rows of two and fills them from a four-item list. The third
 * item, a status pair, is turned into a formatted estimated arrival time, or into "N/A".
 */
#include "detail/tabs/departures/KVPlaneDepartureScheduleViewCell.h"

#include "core/lookup/KVFlightDataManager.h"
#include "platform/foundation/Localization.h"

#include <QRegularExpression>

#include <cmath>

KVPlaneDepartureScheduleViewCell::KVPlaneDepartureScheduleViewCell(QWidget *parent)
    : KVDetailTableViewCell(QStringLiteral("ScheduleViewCell"), parent)
{
    addFields({{QStringLiteral("Scheduled Departure Time"), 0, 0.5, 6, false},
               {QStringLiteral("Scheduled Arrival Time"), 0.5, 0.5, 6, false},
               {QStringLiteral("Estimated Time of Arrival"), 0, 0.5, 46, false},
               {QStringLiteral("Scheduled Arrival Day"), 0.5, 0.5, 46, false}});
}

QString KVPlaneDepartureScheduleViewCell::estimatedArrivalText(const QVariantList &statusPair)
{
    // The estimate is the pair's second item. A missing item gives an invalid variant, which ends
    // in "N/A".
    const QVariant eta = statusPair.value(1);
    // A clock text ("1435", "930") or a whole number (1435) of hours and minutes; 0, anything
    // else, or a time that is no clock time (hours above 23, minutes above 59) shows "N/A".
    QString clock;
    switch (eta.typeId()) {
    case QMetaType::QString:
        clock = eta.toString();
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        const double value = eta.toDouble();
        // Numbers must be finite whole values from 0 to below 10000. For example, 1435.0 becomes
        // "1435", while 14.5 or -5 leave the clock empty.
        if (std::isfinite(value) && value >= 0 && value < 10000 && value == std::floor(value))
            clock = QString::number(int(value));
        break;
    }
    default:
        break;
    }
    // The pattern needs 2 to 4 digits, so "5" is rejected but "930" passes. The toInt() test also
    // rejects "00" and "0000".
    static const QRegularExpression digits(QStringLiteral("^[0-9]{2,4}$"));
    if (clock.toInt() != 0 && digits.match(clock).hasMatch()) {
        const int value = clock.toInt();
        // For example, 930 splits into 9 hours and 30 minutes and passes. 2460 fails on its hours
        // (24) and 1275 fails on its minutes (75).
        if (value / 100 <= 23 && value % 100 <= 59) {
            // If the formatter yields nothing, the method falls through to "N/A".
            if (const auto text = KVFlightDataManager::sharedInstance().formattedHHMMTimeWithValue(clock))
                return *text;
        }
    }
    return platform::localized(QStringLiteral("N/A"));
}

void KVPlaneDepartureScheduleViewCell::setData(const QVariantList &values)
{
    // Only the third value is transformed. Missing items become invalid variants, so a short list
    // still fills all four fields.
    fillValues({values.value(0), values.value(1), estimatedArrivalText(values.value(2).toList()), values.value(3)});
}
