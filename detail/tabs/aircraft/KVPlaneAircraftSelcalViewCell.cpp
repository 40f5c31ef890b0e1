/*
 * One full-width field for the SELCAL code, which fillValues fills from the first value.
 */
#include "detail/tabs/aircraft/KVPlaneAircraftSelcalViewCell.h"

KVPlaneAircraftSelcalViewCell::KVPlaneAircraftSelcalViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("SelcalViewCell"), parent)
{
    addFields({{QStringLiteral("Selcal Code"), 0, 1, 6, true}});
}

void KVPlaneAircraftSelcalViewCell::setData(const QVariantList &values)
{
    fillValues(values);
}
