/*
 * A two-by-two grid of half-width fields: Aircraft and Manufacturer at top 3, and Aircraft Model
 * and No of Engines at top 35. fillValues fills them in that order.
 */
#include "detail/tabs/aircraft/KVPlaneAircraftGeneralViewCell.h"

KVPlaneAircraftGeneralViewCell::KVPlaneAircraftGeneralViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("GeneralViewCell"), parent)
{
    addFields({{QStringLiteral("Aircraft"), 0, 0.5, 3, false},
               {QStringLiteral("Manufacturer"), 0.5, 0.5, 3, false},
               {QStringLiteral("Aircraft Model"), 0, 0.5, 35, false},
               {QStringLiteral("No of Engines"), 0.5, 0.5, 35, false}});
}

void KVPlaneAircraftGeneralViewCell::setData(const QVariantList &values)
{
    fillValues(values);
}
