/*
 * Declares the single-row cell for live speed and altitude, whose fixed row height the table reads
 * through height().
 */
#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// The live speed (with knots) and altitude.
class KVPlaneFlightSpeedViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 30;

    explicit KVPlaneFlightSpeedViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
