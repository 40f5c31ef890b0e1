/*
 * Lays out the airline and flight number fields side by side at 60% and 40% of the width, then
 * fills them in list order.
 */
#include "detail/tabs/departures/KVPlaneDepartureGeneralViewCell.h"

KVPlaneDepartureGeneralViewCell::KVPlaneDepartureGeneralViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("GeneralViewCell"), parent)
{
    addFields({{QStringLiteral("Airline"), 0, 0.6, 7, false},
               {QStringLiteral("Flight No"), 0.6, 0.4, 7, false}});
}

void KVPlaneDepartureGeneralViewCell::setData(const QVariantList &values)
{
    fillValues(values);
}
