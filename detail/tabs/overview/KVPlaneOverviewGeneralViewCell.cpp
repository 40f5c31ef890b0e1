#include "detail/tabs/overview/KVPlaneOverviewGeneralViewCell.h"

KVPlaneOverviewGeneralViewCell::KVPlaneOverviewGeneralViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("GeneralViewCell"), parent)
{
    addFields({{QStringLiteral("Flight No"), 0, 0.32, 6, true},
               {QStringLiteral("Callsign"), 0.32, 0.38, 6, true},
               {QStringLiteral("Reg"), 0.7, 0.3, 6, true}});
}

void KVPlaneOverviewGeneralViewCell::setData(const QVariantList &values)
{
    fillValues(values);
}
