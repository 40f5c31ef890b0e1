/*
 * Declares the departures terminals cell, whose fixed row height of 46 is read by the table
 * controller.
 */
#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// The departure and arrival terminals.
class KVPlaneDepartureTerminalViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 46;

    explicit KVPlaneDepartureTerminalViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
