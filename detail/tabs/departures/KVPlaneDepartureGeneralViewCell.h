/*
 * Declares the departures airline and flight number cell, whose fixed row height of 50 is read by
 * the table controller.
 */
#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// The airline and the flight number.
class KVPlaneDepartureGeneralViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 50;

    explicit KVPlaneDepartureGeneralViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
