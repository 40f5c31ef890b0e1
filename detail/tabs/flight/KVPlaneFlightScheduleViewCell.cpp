/*
 * Shows six fields in three rows of two. setData expands five incoming values into six: the status
 * pair becomes both the status text and the estimated arrival text, and the status is coloured by
 * its code.
 */
#include "detail/tabs/flight/KVPlaneFlightScheduleViewCell.h"

#include "core/lookup/KVFlightDataManager.h"
#include "detail/cells/KVDetailValueLabel.h"
#include "detail/tabs/departures/KVPlaneDepartureScheduleViewCell.h"

KVPlaneFlightScheduleViewCell::KVPlaneFlightScheduleViewCell(QWidget *parent)
    : KVDetailTableViewCell(QStringLiteral("ScheduleViewCell"), parent)
{
    addFields({{QStringLiteral("Scheduled Departure Time"), 0, 0.5, 6, false},
               {QStringLiteral("Scheduled Arrival Time"), 0.5, 0.5, 6, false},
               {QStringLiteral("Flight Status"), 0, 0.5, 46, false},
               {QStringLiteral("Estimated Time of Arrival"), 0.5, 0.5, 46, false},
               {QStringLiteral("Scheduled Arrival Day"), 0, 0.5, 86, false},
               {QStringLiteral("Scheduled Elapsed Journey Time"), 0.5, 0.5, 86, false}});
}

void KVPlaneFlightScheduleViewCell::setData(const QVariantList &values)
{
    KVDetailTableViewCell::setData(values);
    // Index 2 is the status list. A missing or non-list value gives an empty list, which makes the
    // code a null QVariant for both the text and the colour lookups.
    const QVariantList status = values.value(2).toList();
    const QVariant code = status.value(0);
    const KVFlightDataManager &lookups = KVFlightDataManager::sharedInstance();
    // Incoming values 3 and 4 move to the ArrivalDay and ElapsedTime fields, one place later.
    fillValues({values.value(0), values.value(1), lookups.formattedFlightStatus(code),
                KVPlaneDepartureScheduleViewCell::estimatedArrivalText(status), values.value(3), values.value(4)});
    valueLabels()[Status]->setTextColor(lookups.colorForFlightStatus(code));
}
