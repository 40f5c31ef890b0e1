/*
 * A single full-width last-updated field; setData hands its values to fillValues as they arrive.
 */
#include "detail/tabs/overview/KVPlaneOverviewUpdatedViewCell.h"

KVPlaneOverviewUpdatedViewCell::KVPlaneOverviewUpdatedViewCell(QWidget *parent) : KVDetailTableViewCell(QStringLiteral("UpdatedViewCell"), parent)
{
    addFields({{QStringLiteral("Last Updated"), 0, 1, 6, true}});
}

void KVPlaneOverviewUpdatedViewCell::setData(const QVariantList &values)
{
    fillValues(values);
}
