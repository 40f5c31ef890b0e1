/*
 * The airline runs across the left 55% and its callsign across the remaining 45%, both on one line
 * at top 7. fillValues fills them in that order.
 */
#include "detail/tabs/airline/KVPlaneAirlineGeneralViewCell.h"

KVPlaneAirlineGeneralViewCell::KVPlaneAirlineGeneralViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("GeneralViewCell"), parent)
{
    addFields({{QStringLiteral("Airline"), 0, 0.55, 7, false},
               {QStringLiteral("Airline Callsign"), 0.55, 0.45, 7, false}});
}

void KVPlaneAirlineGeneralViewCell::setData(const QVariantList &values)
{
    fillValues(values);
}
