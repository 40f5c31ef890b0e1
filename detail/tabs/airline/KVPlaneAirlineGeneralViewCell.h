/*
 * Declares the airline and callsign row with its fixed 50-point height, one point taller than the
 * 49-point one-line rows.
 */
#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// The airline and its radio callsign.
class KVPlaneAirlineGeneralViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 50;

    explicit KVPlaneAirlineGeneralViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
