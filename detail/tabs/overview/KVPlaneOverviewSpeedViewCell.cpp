/*
 * Speed, altitude and course side by side, starting at 0, 0.48 and 0.78 with shares 0.48, 0.3 and
 * 0.22, together the whole width; setData passes its list to fillValues.
 */
#include "detail/tabs/overview/KVPlaneOverviewSpeedViewCell.h"

KVPlaneOverviewSpeedViewCell::KVPlaneOverviewSpeedViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("SpeedViewCell"), parent)
{
    addFields({{QStringLiteral("Speed"), 0, 0.48, 7, false},
               {QStringLiteral("Altitude"), 0.48, 0.3, 7, false},
               {QStringLiteral("Course"), 0.78, 0.22, 7, false}});
}

void KVPlaneOverviewSpeedViewCell::setData(const QVariantList &values)
{
    fillValues(values);
}
