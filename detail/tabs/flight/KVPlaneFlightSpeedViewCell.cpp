/*
 * Places the speed and altitude fields side by side in one row; setData hands both values to the
 * base unchanged.
 */
#include "detail/tabs/flight/KVPlaneFlightSpeedViewCell.h"

KVPlaneFlightSpeedViewCell::KVPlaneFlightSpeedViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("SpeedViewCell"), parent)
{
    addFields({{QStringLiteral("Speed"), 0, 0.55, 6, true},
               {QStringLiteral("Altitude"), 0.55, 0.45, 6, true}});
}

void KVPlaneFlightSpeedViewCell::setData(const QVariantList &values)
{
    KVDetailTableViewCell::setData(values);
    fillValues(values);
}
