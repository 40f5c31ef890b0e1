/*
 * Declares the single-field last-updated cell, 30 high, the same height as the squawk and general
 * rows.
 */
#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// The time of the last position report.
class KVPlaneOverviewUpdatedViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 30;

    explicit KVPlaneOverviewUpdatedViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
