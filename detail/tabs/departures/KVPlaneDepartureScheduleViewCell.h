#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// Scheduled departure and arrival times, the estimated time of arrival and the arrival day.
class KVPlaneDepartureScheduleViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 87;

    explicit KVPlaneDepartureScheduleViewCell(QWidget *parent = nullptr);

    // [departure time, arrival time, status pair, arrival day]
    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
    // The estimated arrival of a status pair: its clock time (a text or a whole number of 2 to 4
    // digits, hours 0-23 and minutes 0-59) as hours and minutes, else "N/A".
    static QString estimatedArrivalText(const QVariantList &statusPair);
};
