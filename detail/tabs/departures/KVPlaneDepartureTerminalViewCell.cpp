/*
 * Lays out the departure and arrival terminal fields as the two halves of one row, then fills them
 * in list order.
 */
#include "detail/tabs/departures/KVPlaneDepartureTerminalViewCell.h"

KVPlaneDepartureTerminalViewCell::KVPlaneDepartureTerminalViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("DepartureViewCell"), parent)
{
    addFields({{QStringLiteral("Departure Terminal"), 0, 0.5, 6, false},
               {QStringLiteral("Arrival Terminal"), 0.5, 0.5, 6, false}});
}

void KVPlaneDepartureTerminalViewCell::setData(const QVariantList &values)
{
    fillValues(values);
}
