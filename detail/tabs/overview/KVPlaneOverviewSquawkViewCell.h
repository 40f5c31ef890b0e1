/*
 * Declares the single-field squawk cell and its fixed height of 30, which height() returns.
 */
#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// The squawk code.
class KVPlaneOverviewSquawkViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 30;

    explicit KVPlaneOverviewSquawkViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
