/*
 * Shows the flight status as one field whose text and colour both come from lookups of the status
 * code in the shared flight data manager.
 */
#include "detail/cells/KVPlaneOverviewStatusViewCell.h"

#include "core/lookup/KVFlightDataManager.h"
#include "detail/cells/KVDetailValueLabel.h"

KVPlaneOverviewStatusViewCell::KVPlaneOverviewStatusViewCell(QWidget *parent)
    : KVDetailTableViewCell(QStringLiteral("StatusViewCell"), parent)
{
    addFields({{QStringLiteral("Flight Status"), 0, 1, 6, true}});
}

void KVPlaneOverviewStatusViewCell::setData(const QVariantList &values)
{
    // Only the first element of the status pair is read; a missing list or code passes an invalid
    // QVariant to both lookups.
    const QVariant code = values.value(0).toList().value(0);
    const KVFlightDataManager &lookups = KVFlightDataManager::sharedInstance();
    valueLabels()[0]->setTextColor(lookups.colorForFlightStatus(code));
    valueLabels()[0]->setText(lookups.formattedFlightStatus(code));
}
