/*
 * Four quarter-width fields share one line: flight number, callsign, registration and hex code.
 * fillValues fills them in that order from setData's values.
 */
#include "detail/tabs/aircraft/KVPlaneAircraftFlightViewCell.h"

KVPlaneAircraftFlightViewCell::KVPlaneAircraftFlightViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("FlightViewCell"), parent)
{
    addFields({{QStringLiteral("Flight No"), 0, 0.25, 6, false},
               {QStringLiteral("Callsign"), 0.25, 0.25, 6, false},
               {QStringLiteral("Reg"), 0.5, 0.25, 6, false},
               {QStringLiteral("ADSHEX Code"), 0.75, 0.25, 6, false}});
}

void KVPlaneAircraftFlightViewCell::setData(const QVariantList &values)
{
    fillValues(values);
}
