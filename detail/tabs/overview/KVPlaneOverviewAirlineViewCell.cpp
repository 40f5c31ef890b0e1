/*
 * Two fields on one line, the airline over the left 0.55 of the width and its callsign over the
 * remaining 0.45; setData passes its list to fillValues unchanged.
 */
#include "detail/tabs/overview/KVPlaneOverviewAirlineViewCell.h"

KVPlaneOverviewAirlineViewCell::KVPlaneOverviewAirlineViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("AirlineViewCell"), parent)
{
    addFields({{QStringLiteral("Airline"), 0, 0.55, 6, false},
               {QStringLiteral("Airline Callsign"), 0.55, 0.45, 6, false}});
}

void KVPlaneOverviewAirlineViewCell::setData(const QVariantList &values)
{
    fillValues(values);
}
