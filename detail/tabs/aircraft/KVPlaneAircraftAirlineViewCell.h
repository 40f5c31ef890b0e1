/*
 * Declares the airline-and-owner row with its fixed 49-point height, the value the Aircraft tab's
 * height table uses for this row.
 */
#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// The airline and the owner.
class KVPlaneAircraftAirlineViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 49;

    explicit KVPlaneAircraftAirlineViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
