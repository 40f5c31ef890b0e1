#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// The scheduled times, the flight status in its colour, the estimated arrival, the arrival day
// and the scheduled journey time.
class KVPlaneFlightScheduleViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 125;
    enum Field { Departure, Arrival, Status, EstimatedArrival, ArrivalDay, ElapsedTime };

    explicit KVPlaneFlightScheduleViewCell(QWidget *parent = nullptr);

    // [departure time, arrival time, status pair, arrival day, elapsed journey time]
    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
