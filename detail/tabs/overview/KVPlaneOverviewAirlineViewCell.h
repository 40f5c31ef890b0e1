/*
 * Declares the two-field airline cell with its fixed height of 46, which height() returns for the
 * table's row-height callback.
 */
#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// The airline and its radio callsign.
class KVPlaneOverviewAirlineViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 46;

    explicit KVPlaneOverviewAirlineViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
