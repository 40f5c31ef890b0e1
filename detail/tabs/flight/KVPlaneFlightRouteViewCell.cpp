/*
 * Stacks three full-width fields, the distance and the departure and arrival terminals, 18 apart.
 * setData hands the values to the base in that order.
 */
#include "detail/tabs/flight/KVPlaneFlightRouteViewCell.h"

KVPlaneFlightRouteViewCell::KVPlaneFlightRouteViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("ExtraRouteViewCell"), parent)
{
    addFields({{QStringLiteral("Distance"), 0, 1, 4, true},
               {QStringLiteral("Departure Terminal"), 0, 1, 22, true},
               {QStringLiteral("Arrival Terminal"), 0, 1, 40, true}});
}

void KVPlaneFlightRouteViewCell::setData(const QVariantList &values)
{
    KVDetailTableViewCell::setData(values);
    fillValues(values);
}
