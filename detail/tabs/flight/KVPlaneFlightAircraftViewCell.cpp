/*
 * Lays out the aircraft, manufacturer and model fields at 25%, 30% and 45% of the width. Values go
 * to the base setData before the fields are filled in order.
 */
#include "detail/tabs/flight/KVPlaneFlightAircraftViewCell.h"

KVPlaneFlightAircraftViewCell::KVPlaneFlightAircraftViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("AircraftViewCell"), parent)
{
    addFields({{QStringLiteral("Aircraft"), 0, 0.25, 6, false},
               {QStringLiteral("Manufacturer"), 0.25, 0.3, 6, false},
               {QStringLiteral("Aircraft Model"), 0.55, 0.45, 6, false}});
}

void KVPlaneFlightAircraftViewCell::setData(const QVariantList &values)
{
    KVDetailTableViewCell::setData(values);
    fillValues(values);
}
