/*
 * Three fields on one line, starting at 0, 0.37 and 0.72 with shares 0.37, 0.35 and 0.28, which
 * together fill the width; setData passes values straight to fillValues.
 */
#include "detail/tabs/overview/KVPlaneOverviewGeneralViewCell.h"

KVPlaneOverviewGeneralViewCell::KVPlaneOverviewGeneralViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("GeneralViewCell"), parent)
{
    addFields({{QStringLiteral("Flight No"), 0, 0.37, 6, true},
               {QStringLiteral("Callsign"), 0.37, 0.35, 6, true},
               {QStringLiteral("Reg"), 0.72, 0.28, 6, true}});
}

void KVPlaneOverviewGeneralViewCell::setData(const QVariantList &values)
{
    fillValues(values);
}
