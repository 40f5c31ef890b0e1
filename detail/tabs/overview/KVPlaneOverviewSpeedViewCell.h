/*
 * Declares the speed, altitude and course cell, whose fixed height of 48 the table reads through
 * height().
 */
#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// Speed, altitude and course.
class KVPlaneOverviewSpeedViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 48;

    explicit KVPlaneOverviewSpeedViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
