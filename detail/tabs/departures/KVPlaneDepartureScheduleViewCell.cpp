#include "detail/tabs/departures/KVPlaneDepartureScheduleViewCell.h"

#include "core/lookup/KVFlightDataManager.h"
#include "platform/foundation/Localization.h"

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
    const QVariant eta = statusPair.value(1);
    // Only a clock text is read; a number or anything else shows "N/A".
    if (eta.typeId() == QMetaType::QString && eta.toString().toInt() != 0) {
        if (const auto text = KVFlightDataManager::sharedInstance().formattedHHMMTimeWithValue(eta.toString()))
            return *text;
    }
    return platform::localized(QStringLiteral("N/A"));
}

void KVPlaneDepartureScheduleViewCell::setData(const QVariantList &values)
{
    fillValues({values.value(0), values.value(1), estimatedArrivalText(values.value(2).toList()), values.value(3)});
}
