/*
 * A single full-width squawk field; setData hands its values to fillValues as they arrive.
 */
#include "detail/tabs/overview/KVPlaneOverviewSquawkViewCell.h"

KVPlaneOverviewSquawkViewCell::KVPlaneOverviewSquawkViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("SquawkViewCell"), parent)
{
    addFields({{QStringLiteral("Squawk"), 0, 1, 6, true}});
}

void KVPlaneOverviewSquawkViewCell::setData(const QVariantList &values)
{
    fillValues(values);
}
