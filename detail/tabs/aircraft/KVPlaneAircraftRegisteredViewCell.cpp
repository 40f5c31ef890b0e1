/*
 * The registration date runs across the left 40% and the home airfield across the remaining 60%.
 * Both sit on one line, and fillValues fills them in that order.
 */
#include "detail/tabs/aircraft/KVPlaneAircraftRegisteredViewCell.h"

KVPlaneAircraftRegisteredViewCell::KVPlaneAircraftRegisteredViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("RegisteredViewCell"), parent)
{
    addFields({{QStringLiteral("Registration Date"), 0, 0.4, 6, false},
               {QStringLiteral("Airfield Based"), 0.4, 0.6, 6, false}});
}

void KVPlaneAircraftRegisteredViewCell::setData(const QVariantList &values)
{
    fillValues(values);
}
