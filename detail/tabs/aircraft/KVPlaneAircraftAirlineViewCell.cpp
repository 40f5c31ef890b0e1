/*
 * Two fields share one line, Airline across the left 60% and Owner across the rest, and fillValues
 * fills them in that order from the values list.
 */
#include "detail/tabs/aircraft/KVPlaneAircraftAirlineViewCell.h"

KVPlaneAircraftAirlineViewCell::KVPlaneAircraftAirlineViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("AirlineViewCell"), parent)
{
    addFields({{QStringLiteral("Airline"), 0, 0.6, 6, false},
               {QStringLiteral("Owner"), 0.6, 0.4, 6, false}});
}

void KVPlaneAircraftAirlineViewCell::setData(const QVariantList &values)
{
    fillValues(values);
}
